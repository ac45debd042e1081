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

/* How hard the loading and the threads are pushed. */
#define kLoadCycles 200
#define kThreads 16
#define kCallsPerThread 25

static LaunchPDFFunction LaunchOf(HMODULE module) {
    return (LaunchPDFFunction)(void*)GetProcAddress(module, "LaunchPDF");
}

void CheckLoadCycles(const char* dll) {
    int i, failures = 0;
    Text detail = {NULL, 0, 0};
    Text what = {NULL, 0, 0};
    for (i = 0; i < kLoadCycles; ++i) {
        HMODULE module = LoadRecorded(dll);
        LaunchPDFFunction launch = module != NULL ? LaunchOf(module) : NULL;
        if (launch == NULL) {
            ++failures;
            continue;
        }
        ForgetCalls();
        /* A settings lookup that finds nothing: the missing-setting box, every cycle. */
        ReadSettingsFrom("zv-check-no-such-settings-file.ini");
        if (launch("guide.pdf") != 0 || g_calls.boxes != 1 || g_calls.shells != 0 ||
            !Same(g_calls.seen.text, ZV_EXPECTED_MISSING_SETTING)) {
            ++failures;
        }
        if (!FreeLibrary(module)) ++failures;
    }
    if (GetModuleHandleA("zeruviva.dll") != NULL) {
        PutText(&detail, "the DLL stayed loaded; ");
        ++failures;
    }
    PutNumber(&detail, (unsigned long)failures);
    PutText(&detail, " cycles failed");
    PutNumber(&what, kLoadCycles);
    PutText(&what, " cycles of loading, a call that gets the missing-setting box, and unloading");
    Check(failures == 0, what.text, detail.text);
    Drop(&detail);
    Drop(&what);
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

/* The loader's calls for process attach and detach are seen in Wine's relay trace
 * (tests/wine/check-entry-point.sh); thread attach and detach can be made here as the loader
 * would make them while the module is loaded. */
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
        if (!g_calls.seenWell) PutText(detail, "; the request's other arguments are wrong");
        if (!g_calls.settingsWell) PutText(detail, "; the settings file asked for is not tavo.ini");
        if (result != 0) PutText(detail, "; LaunchPDF did not return 0");
    }
    ZvFree(path);
    Drop(&expected);
    return ok;
}

void CheckRows(HMODULE module, const ZvRowFixture* fixture) {
    LaunchPDFFunction launch = LaunchOf(module);
    size_t count = 0, i;
    const ZvLaunchCase* cases = ZvLaunchCases(&count);
    const unsigned here = ZvWindowsPlatforms(GetACP());
    /* The variable the rows' names hold, for the DLL's check of the shell's expansion. */
    SetEnvironmentVariableA(ZV_ROW_VARIABLE, ZV_ROW_VARIABLE_VALUE);
    for (i = 0; i < count; ++i) {
        const ZvLaunchCase* c = &cases[i];
        Text detail = {NULL, 0, 0};
        char* name;
        int result, held = 1;
        size_t call;
        if ((c->platforms & kNativeOnly) != 0) continue; /* the POSIX stand-in's own */
        if (!ZvRunsHere(c, here)) {
            Clear(&detail);
            PutText(&detail,
                    (c->platforms & kDoubleByte) != 0
                        ? "a row of the double-byte code pages" ZV_DOUBLE_BYTE_CODE_PAGE_NUMBERS
                          "; this process's is "
                        : "UTF-8 bytes, which are no text in this process's code page ");
            PutNumber(&detail, GetACP());
            Report(kSkipped, c->sentence, detail.text);
            Drop(&detail);
            continue;
        }
        if (ZvLayOutRow(fixture, c) == kNeedsDriveRoot) {
            Report(kSkipped, c->sentence,
                   "it opens a file in the root of the drive, which only --system makes");
            continue;
        }
        /* A sequence row's calls one after another, the settings file written anew before
         * each later one; the row holds if every call does. */
        for (call = 0; held && call < ZvCallsOf(c); ++call) {
            ZvLaunchCase now;
            ZvCallOf(c, call, &now);
            if (call > 0) ZvWriteRowSettings(fixture, now.settings);
            name =
                now.name != NULL ? ZvExpandOnHeap(now.name, Length(now.name), fixture->root) : NULL;
            ForgetCalls();
            result = launch(name);
            held = RowHeld(&now, fixture->root, result, &detail);
            if (!held && call > 0) {
                PutText(&detail, "; at call ");
                PutNumber(&detail, (unsigned)call + 1);
            }
            ZvFree(name);
        }
        Check(held, c->sentence, detail.text);
        ZvClearRow(fixture, c);
        Drop(&detail);
    }
}

static LaunchPDFFunction g_threadLaunch;

static DWORD WINAPI CallMany(LPVOID first) {
    int i;
    for (i = 0; i < kCallsPerThread; ++i) {
        const int opens = ((int)(INT_PTR)first + i) % 2 == 0;
        if (g_threadLaunch(opens ? "guide.pdf" : "absent.pdf") != 0) return 1;
    }
    return 0;
}

/* The recorders keep only the last text: each thread's answers are told apart by what they
 * count, and the last text is one of the two a call may get. */
void CheckThreads(HMODULE module, const ZvRowFixture* fixture) {
    HANDLE threads[kThreads];
    char* manuals = ZvJoin(fixture->root, "\\manuals", "");
    char* guide = ZvJoin(manuals, "\\guide.pdf", "");
    char* settings = ZvJoin("[help]\npdfs=", manuals, "\n");
    char* absent = ZvJoin(ZV_EXPECTED_MISSING_FILE_BEFORE, manuals,
                          "\\absent.pdf" ZV_EXPECTED_MISSING_FILE_AFTER);
    Text what = {NULL, 0, 0};
    Text detail = {NULL, 0, 0};
    int i, ok = 1;
    ZvRemoveTree(fixture->root);
    ZvMakeFile(guide);
    ZvWriteSettings(fixture->settings, settings);
    g_threadLaunch = LaunchOf(module);
    ForgetCalls();
    g_calls.expectedFile = guide;
    g_calls.expectedText = absent;
    for (i = 0; i < kThreads; ++i)
        threads[i] = CreateThread(NULL, 0, CallMany, (LPVOID)(INT_PTR)i, 0, NULL);
    WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
    for (i = 0; i < kThreads; ++i) {
        DWORD code = 1;
        GetExitCodeThread(threads[i], &code);
        ok = ok && code == 0;
        CloseHandle(threads[i]);
    }
    ok = ok && g_calls.shells == kThreads * kCallsPerThread / 2 &&
         g_calls.boxes == kThreads * kCallsPerThread / 2 && g_calls.wrong == 0;
    g_calls.expectedFile = g_calls.expectedText = NULL;
    PutNumber(&what, kThreads);
    PutText(&what, " threads calling ");
    PutNumber(&what, kCallsPerThread);
    PutText(&what, " times at once get ");
    PutNumber(&what, kThreads * kCallsPerThread / 2);
    PutText(&what, " opened manuals and as many missing-file boxes, and a 0 each");
    PutNumber(&detail, (unsigned long)g_calls.shells);
    PutText(&detail, " opened, ");
    PutNumber(&detail, (unsigned long)g_calls.boxes);
    PutText(&detail, " boxes, ");
    PutNumber(&detail, (unsigned long)g_calls.wrong);
    PutText(&detail, " of them wrong");
    Check(ok, what.text, detail.text);
    ZvFree(absent);
    Drop(&what);
    ZvRemoveSettings(fixture->settings);
    ZvFree(manuals);
    ZvFree(guide);
    ZvFree(settings);
    Drop(&detail);
}
