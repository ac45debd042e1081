/* RowChecks: the rows and the calls beside them (RowChecks.h). */
#include "programs/check/RowChecks.h"

#include "programs/cases/DoubleByteCodePages.h"
#include "programs/cases/LaunchCase.h"
#include "programs/cases/MessageTexts.h"
#include "programs/kit/ImportSlots.h"
#include "programs/check/Recorders.h"
#include "programs/kit/Report.h"
#include "programs/kit/Text.h"
#include "zeruviva.h"

/* How hard the loading is pushed. */
#define kLoadCycles 200
#define ZV_TEXT(n) #n
#define ZV_TEXT_OF(n) ZV_TEXT(n)

/* The longest one call of a row may take, in milliseconds. */
#define kSlowestCallBound 1500

static LaunchPDFFunction LaunchOf(HMODULE module) {
    return (LaunchPDFFunction)(void*)GetProcAddress(module, "LaunchPDF");
}

#if defined(__i386__)
/* Calls `launch` with `name`; `*left` gets the bytes the call left on the stack (a __stdcall
 * export takes its argument off, a __cdecl one leaves 4), and the stack is put right either
 * way, so that a wrong export shows in a line rather than a crash. */
int ZvCallCounted(LaunchPDFFunction launch, const char* name, int* left);
__asm__(
    ".text\n"
    ".globl _ZvCallCounted\n"
    "_ZvCallCounted:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  movl %esp, %esi\n"
    "  pushl 12(%ebp)\n"
    "  call *8(%ebp)\n"
    "  movl %esi, %ecx\n"
    "  subl %esp, %ecx\n"
    "  movl 16(%ebp), %edx\n"
    "  movl %ecx, (%edx)\n"
    "  movl %esi, %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");
static int g_leftOnStack;
#endif

/* One call of the export, as a host makes it. */
static int Call(LaunchPDFFunction launch, const char* name) {
#if defined(__i386__)
    int left = 0;
    const int result = ZvCallCounted(launch, name, &left);
    if (left != 0) g_leftOnStack = left;
    return result;
#else
    return launch(name);
#endif
}

void CheckLoadCycles(const char* dll) {
    int i, failures = 0;
    Text detail = {NULL, 0, 0};
    Text first = {NULL, 0, 0};
    Text what = {NULL, 0, 0};
    ReportRecord('S', "the load cycles");
    for (i = 0; i < kLoadCycles; ++i) {
        HMODULE module = LoadRecorded(dll, NULL);
        LaunchPDFFunction launch = module != NULL ? LaunchOf(module) : NULL;
        if (launch == NULL) {
            ++failures;
            if (module != NULL) FreeLibrary(module);
            continue;
        }
        ForgetCalls();
        /* A settings lookup that finds nothing: the missing-setting box, every cycle. */
        ReadSettingsFrom("zv-check-no-such-settings-file.ini");
        if (Call(launch, "guide.pdf") != 0 || g_calls.boxes != 1 || g_calls.shells != 0 ||
            !Same(g_calls.seen.text, ZV_EXPECTED_MISSING_SETTING) || !g_calls.seenWell) {
            if (failures++ == 0) {
                PutText(&first, "; the first: ");
                PutNumber(&first, (unsigned long)g_calls.boxes);
                PutText(&first, " boxes, ");
                PutNumber(&first, (unsigned long)g_calls.shells);
                PutText(&first, " requests, the last text \"");
                if (g_calls.seen.length < 300) PutText(&first, g_calls.seen.text);
                PutText(&first, "\", not the missing-setting box's");
                if (!g_calls.seenWell) PutText(&first, g_calls.wrongArguments.text);
            }
        }
        if (!FreeLibrary(module)) ++failures;
    }
    if (GetModuleHandleA("zeruviva.dll") != NULL) {
        PutText(&detail, "the DLL stayed loaded; ");
        ++failures;
    }
    PutNumber(&detail, (unsigned long)failures);
    PutText(&detail, " cycles failed");
    if (first.length > 0) PutText(&detail, first.text);
    PutNumber(&what, kLoadCycles);
    PutText(&what, " cycles of loading, a call that gets the missing-setting box, and unloading");
    Check(failures == 0, what.text, detail.text);
    Drop(&detail);
    Drop(&what);
    Drop(&first);
}

void CheckExport(HMODULE module) {
    const FARPROC byName = GetProcAddress(module, "LaunchPDF");
    const FARPROC first = GetProcAddress(module, MAKEINTRESOURCEA(ZERUVIVA_LAUNCHPDF_ORDINAL));
    const FARPROC second = GetProcAddress(module, MAKEINTRESOURCEA(ZERUVIVA_LAUNCHPDF_ORDINAL + 1));
    Check(byName != NULL && byName == first && second == NULL,
          "LaunchPDF is the export of ordinal 1, the only ordinal",
          byName == NULL    ? "no LaunchPDF"
          : byName != first ? "not ordinal 1"
          : second != NULL  ? "there is an ordinal 2"
                            : NULL);
}

typedef BOOL(WINAPI* EntryPoint)(HINSTANCE, DWORD, LPVOID);

/* The loader's own calls for process attach and detach are the binary gate's to see; thread
 * attach and detach can be made here as the loader would make them while the module is
 * loaded. */
void CheckEntryPoint(HMODULE module) {
    EntryPoint entry =
        (EntryPoint)(void*)((BYTE*)module + HeadersOf(module)->OptionalHeader.AddressOfEntryPoint);
    DWORD reason;
    int ok = 1;
    for (reason = DLL_THREAD_ATTACH; reason <= DLL_THREAD_DETACH; ++reason) {
        ok = ok && entry((HINSTANCE)module, reason, NULL) == TRUE;
    }
    Check(ok, "the module entry point answers 1 to thread attach and detach", NULL);
}

/* Whether the recorders saw what row `c` must come to; `detail` says what they saw. */
static int RowHeld(const ZvLaunchCase* c, const char* root, int result, Text* detail) {
    char* path = ZvExpandOnHeap(c->path, Length(c->path), root);
    Text expected = {NULL, 0, 0};
    int ok;
    if (c->outcome == kOpens) {
        ok = g_calls.shells == 1 && g_calls.boxes == 0 && Same(g_calls.seen.text, path);
        PutText(&expected, path);
    } else {
        if (c->outcome == kMissingSetting) {
            PutText(&expected, ZV_EXPECTED_MISSING_SETTING);
        } else {
            PutText(&expected, ZV_EXPECTED_MISSING_FILE_BEFORE);
            PutText(&expected, path);
            PutText(&expected, ZV_EXPECTED_MISSING_FILE_AFTER);
        }
        ok = g_calls.boxes == 1 && g_calls.shells == 0 && Same(g_calls.seen.text, expected.text);
    }
    ok = ok && result == 0 && g_calls.seenWell && g_calls.settingsAsked > 0 && g_calls.settingsWell;
    if (!ok) {
        PutText(detail, g_calls.shells > 0 ? "opened " : g_calls.boxes > 0 ? "box " : "nothing");
        if (g_calls.seen.length < 300) {
            PutText(detail, "\"");
            PutText(detail, g_calls.seen.text);
            PutText(detail, "\"");
        } else {
            PutText(detail, "(a long text that differs)");
        }
        if (!Same(g_calls.seen.text, expected.text) && expected.length < 300) {
            PutText(detail, ", not \"");
            PutText(detail, expected.text);
            PutText(detail, "\"");
        }
        if (g_calls.boxes + g_calls.shells > 1) PutText(detail, ", and more than one answer");
        if (!g_calls.seenWell) PutText(detail, g_calls.wrongArguments.text);
        if (!g_calls.settingsWell) PutText(detail, "; the settings file asked for is not tavo.ini");
        if (result != 0) PutText(detail, "; LaunchPDF did not return 0");
    }
    ZvFree(path);
    Drop(&expected);
    return ok;
}

/* The double-byte code pages the double-byte rows are spelled in. */
#define ZV_CODE_PAGE_OF(number, locale) number,
static const unsigned kDoubleBytePages[] = {ZV_DOUBLE_BYTE_CODE_PAGES(ZV_CODE_PAGE_OF)
                                                ZV_GIVEN_CODE_PAGES(ZV_CODE_PAGE_OF)};
#undef ZV_CODE_PAGE_OF

/* The times of the calls, for the line on the slowest. */
typedef struct {
    DWORD slowest, first;
    const char* slowestRow;
    int calls;
} CallTimes;

static int CallAtOnce(LaunchPDFFunction launch, const ZvLaunchCase* c, const char* root,
                      Text* detail);

/* Row `c` laid out, called and reported, as `sentence`. */
static void RunRow(LaunchPDFFunction launch, const ZvRowFixture* fixture, const ZvLaunchCase* c,
                   const char* sentence, CallTimes* times) {
    Text detail = {NULL, 0, 0};
    char* name;
    int result, held = 1;
    size_t call;
    DWORD began, took;
    if (ZvLayOutRow(fixture, c) == kNeedsDriveRoot) {
        Report(kSkipped, sentence,
               "it opens a file in the root of the drive, which only --system makes");
        return;
    }
    /* A sequence row's calls one after another, the settings file written anew before each
     * later one; the row holds if every call does. */
    ReportRecord('S', sentence);
    if (c->threads > 0) held = CallAtOnce(launch, c, fixture->root, &detail);
    for (call = 0; held && c->threads == 0 && call < ZvCallsOf(c); ++call) {
        ZvLaunchCase now;
        ZvCallOf(c, call, &now);
        if (call > 0) ZvWriteRowSettings(fixture, now.settings);
        name = now.name != NULL ? ZvExpandOnHeap(now.name, Length(now.name), fixture->root) : NULL;
        ForgetCalls();
        began = GetTickCount();
        result = Call(launch, name);
        took = GetTickCount() - began;
        /* The first call pays for what the system sets up once a process (the COM
         * apartment's machinery among it): it is said, not held to the bound. */
        if (times->calls++ == 0) {
            times->first = took;
        } else if (times->slowestRow == NULL || took > times->slowest) {
            times->slowest = took;
            times->slowestRow = c->sentence;
        }
        held = RowHeld(&now, fixture->root, result, &detail);
        if (!held && call > 0) {
            PutText(&detail, "; at call ");
            PutNumber(&detail, (unsigned)call + 1);
        }
        ZvFree(name);
    }
    Check(held, sentence, detail.text);
    ZvClearRow(fixture, c);
    Drop(&detail);
}

/* A double-byte row on a Windows whose code page is another: run in each double-byte code page,
 * which the DLL is given through its import slots (Recorders.h) and the fixture lays the row
 * out in. */
static void RunInDoubleBytePages(LaunchPDFFunction launch, const ZvRowFixture* fixture,
                                 const ZvLaunchCase* c, CallTimes* times) {
    size_t k;
    for (k = 0; k < sizeof kDoubleBytePages / sizeof kDoubleBytePages[0]; ++k) {
        const unsigned page = kDoubleBytePages[k];
        Text sentence = {NULL, 0, 0};
        CPINFO info;
        PutText(&sentence, c->sentence);
        PutText(&sentence, " (code page ");
        PutNumber(&sentence, page);
        PutText(&sentence, ", given to the DLL through its imports)");
        if (!GetCPInfo(page, &info) || info.MaxCharSize != 2) {
            Report(kSkipped, sentence.text, "this Windows has no table of that code page");
        } else if (ZvRunsHere(c, ZvWindowsPlatforms(page)) && ZvSpelledIn(c, page)) {
            ZvUseCodePage(page);
            ZvSpellIn(page);
            AnswerInCodePage(page);
            RunRow(launch, fixture, c, sentence.text, times);
            AnswerInCodePage(0);
            ZvSpellIn(GetACP());
            ZvUseCodePage(0);
        }
        Drop(&sentence);
    }
}

void CheckRows(HMODULE module, const ZvRowFixture* fixture) {
    LaunchPDFFunction launch = LaunchOf(module);
    size_t count = 0, i;
    const ZvLaunchCase* cases = ZvLaunchCases(&count);
    const unsigned here = ZvWindowsPlatforms(GetACP());
    CallTimes times = {0, 0, NULL, 0};
    DWORD slowest;
    const char* slowestRow;
    Text detail = {NULL, 0, 0};
    if (launch == NULL) return;
    /* The variable the rows' names hold, for the DLL's check of the shell's expansion. */
    SetEnvironmentVariableA(ZV_ROW_VARIABLE, ZV_ROW_VARIABLE_VALUE);
    ZvSpellIn(GetACP());
    for (i = 0; i < count; ++i) {
        const ZvLaunchCase* c = &cases[i];
        if ((c->platforms & kNativeOnly) != 0) continue; /* the POSIX stand-in's own */
        if (ZvRunsHere(c, here) && (c->platforms & kDoubleByte) != 0) {
            Text sentence = {NULL, 0, 0};
            PutText(&sentence, c->sentence);
            PutText(&sentence, " (code page ");
            PutNumber(&sentence, GetACP());
            PutText(&sentence, ", the system's own)");
            /* A row whose characters this code page has none of is no row of it. */
            if (ZvSpelledIn(c, GetACP())) RunRow(launch, fixture, c, sentence.text, &times);
            Drop(&sentence);
        } else if (ZvRunsHere(c, here)) {
            RunRow(launch, fixture, c, c->sentence, &times);
        } else if ((c->platforms & kDoubleByte) != 0) {
            RunInDoubleBytePages(launch, fixture, c, &times);
        } else {
            Clear(&detail);
            PutText(&detail, "UTF-8 bytes, which are no text in this process's code page ");
            PutNumber(&detail, GetACP());
            Report(kSkipped, c->sentence, detail.text);
        }
    }
    slowest = times.slowest;
    slowestRow = times.slowestRow;
    if (slowestRow != NULL) {
        Clear(&detail);
        PutNumber(&detail, slowest);
        PutText(&detail, " ms, in \"");
        PutText(&detail, slowestRow);
        PutText(&detail, "\"; the first call took ");
        PutNumber(&detail, times.first);
        PutText(&detail, " ms");
        Check(slowest <= kSlowestCallBound,
              "the slowest call of a row after the first takes at most " ZV_TEXT_OF(
                  kSlowestCallBound) " ms",
              detail.text);
    }
#if defined(__i386__)
    Clear(&detail);
    if (g_leftOnStack != 0) {
        PutText(&detail, "a call left ");
        PutNumber(&detail, (unsigned long)g_leftOnStack);
        PutText(&detail, " bytes on the stack: the export is not __stdcall (WINAPI)");
    }
    Check(g_leftOnStack == 0, "LaunchPDF takes its argument off the stack, as __stdcall does",
          detail.text);
#endif
    Drop(&detail);
}

static LaunchPDFFunction g_threadLaunch;
/* The names a threads row's calls pass, and how many there are. */
static char* g_threadNames[8];
static size_t g_threadCalls;

static DWORD WINAPI CallMany(LPVOID first) {
    size_t i;
    for (i = 0; i < ZV_CALLS_PER_THREAD; ++i) {
        const size_t call = ((size_t)(INT_PTR)first + i) % g_threadCalls;
        if (Call(g_threadLaunch, g_threadNames[call]) != 0) return 1;
    }
    return 0;
}

/* The text the box of call `c` holds, on the heap. */
static char* BoxOf(const ZvLaunchCase* c, const char* root) {
    char* path;
    char* text;
    if (c->outcome == kMissingSetting) return ZvJoin(ZV_EXPECTED_MISSING_SETTING, "", "");
    path = ZvExpandOnHeap(c->path, Length(c->path), root);
    text = ZvJoin(ZV_EXPECTED_MISSING_FILE_BEFORE, path, ZV_EXPECTED_MISSING_FILE_AFTER);
    ZvFree(path);
    return text;
}

/* A threads row, laid out: its threads at once. The recorders keep only the last text: each
 * thread's answers are told apart by what they count, and each text is held to the one a call
 * of its kind may get. */
static int CallAtOnce(LaunchPDFFunction launch, const ZvLaunchCase* c, const char* root,
                      Text* detail) {
    HANDLE threads[64];
    const unsigned count = c->threads < 64 ? c->threads : 64;
    unsigned long opens = 0, boxes = 0;
    char* file = NULL;
    char* box = NULL;
    size_t k;
    unsigned t;
    int ok = c->threads <= 64 && ZvCallsOf(c) <= sizeof g_threadNames / sizeof g_threadNames[0];
    if (!ok) {
        PutText(detail, "a threads row of more threads or calls than the check makes");
        return 0;
    }
    ForgetCalls();
    g_threadLaunch = launch;
    g_threadCalls = ZvCallsOf(c);
    for (k = 0; k < g_threadCalls; ++k) {
        ZvLaunchCase now;
        ZvCallOf(c, k, &now);
        g_threadNames[k] = ZvExpandOnHeap(now.name, Length(now.name), root);
        if (now.outcome == kOpens && file == NULL) {
            file = ZvExpandOnHeap(now.path, Length(now.path), root);
        } else if (now.outcome != kOpens && box == NULL) {
            box = BoxOf(&now, root);
        }
    }
    g_calls.expectedFile = file;
    g_calls.expectedText = box;
    for (t = 0; t < count; ++t) {
        for (k = 0; k < ZV_CALLS_PER_THREAD; ++k) {
            ZvLaunchCase now;
            ZvCallOf(c, (t + k) % g_threadCalls, &now);
            if (now.outcome == kOpens)
                ++opens;
            else
                ++boxes;
        }
    }
    for (t = 0; t < count; ++t)
        threads[t] = CreateThread(NULL, 0, CallMany, (LPVOID)(INT_PTR)t, 0, NULL);
    WaitForMultipleObjects(count, threads, TRUE, INFINITE);
    for (t = 0; t < count; ++t) {
        DWORD code = 1;
        GetExitCodeThread(threads[t], &code);
        ok = ok && code == 0;
        CloseHandle(threads[t]);
    }
    ok = ok && (unsigned long)g_calls.shells == opens && (unsigned long)g_calls.boxes == boxes &&
         g_calls.wrong == 0;
    if (!ok) {
        PutNumber(detail, (unsigned long)g_calls.shells);
        PutText(detail, " opened, ");
        PutNumber(detail, (unsigned long)g_calls.boxes);
        PutText(detail, " boxes, ");
        PutNumber(detail, (unsigned long)g_calls.wrong);
        PutText(detail, " of them wrong, not ");
        PutNumber(detail, opens);
        PutText(detail, " and ");
        PutNumber(detail, boxes);
        PutText(detail, " each with a 0");
    }
    ZvFree(file);
    ZvFree(box);
    g_calls.expectedFile = g_calls.expectedText = NULL;
    for (k = 0; k < g_threadCalls; ++k) ZvFree(g_threadNames[k]);
    return ok;
}
