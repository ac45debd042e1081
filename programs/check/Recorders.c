/* Recorders: the functions put into the DLL's import slots (Recorders.h). */
#include "programs/check/Recorders.h"

#include "programs/cases/MessageTexts.h"
#include "programs/check/CheckedHeap.h"
#include "programs/kit/ImportSlots.h"
#include "programs/kit/Report.h"
#include "programs/kit/RequestRecorders.h"
#include "zv-dll-own-imports.h"

Calls g_calls;

static void SeeBox(const SeenBox* box, void* context);
static HINSTANCE SeeShell(const SeenShell* shell, void* context);
static const char* g_settings;

void StartRecording(void) {
    InitializeCriticalSection(&g_calls.lock);
    RecordRequestsInto(SeeBox, SeeShell, NULL);
}

void ForgetCalls(void) {
    EnterCriticalSection(&g_calls.lock);
    g_calls.boxes = g_calls.shells = 0;
    g_calls.seenWell = 0;
    g_calls.settingsAsked = 0;
    g_calls.settingsWell = 1;
    g_calls.wrong = 0;
    Clear(&g_calls.seen);
    Clear(&g_calls.wrongArguments);
    LeaveCriticalSection(&g_calls.lock);
}

void ReadSettingsFrom(const char* path) { g_settings = path; }

static volatile ULONG_PTR* g_damaged;

/* The code page a row runs in when it is not this process's: every ANSI function of the DLL's
 * that reads text is answered as Windows answers it in that code page, through its UTF-16
 * function and that code page's table. 0: the system's own answers. */
static UINT g_codePage;

void AnswerInCodePage(unsigned codePage) { g_codePage = codePage; }

/* `text` as UTF-16 in the row's code page, on the process heap. */
static WCHAR* InRowPage(const char* text) {
    int n;
    WCHAR* wide;
    if (text == NULL) return NULL;
    n = MultiByteToWideChar(g_codePage, 0, text, -1, NULL, 0);
    wide = n > 0 ? (WCHAR*)HeapAlloc(GetProcessHeap(), 0, (SIZE_T)n * sizeof(WCHAR)) : NULL;
    if (wide != NULL) MultiByteToWideChar(g_codePage, 0, text, -1, wide, n);
    return wide;
}

/* `wide` in the row's code page into `out` (`room` bytes, NUL included); the bytes it takes
 * without the NUL, or, when they do not fit, the room they need with it. */
static DWORD OutOfRowPage(const WCHAR* wide, char* out, DWORD room, int* fits) {
    const int need = WideCharToMultiByte(g_codePage, 0, wide, -1, NULL, 0, NULL, NULL);
    *fits = need > 0 && (DWORD)need <= room;
    if (!*fits) return need > 0 ? (DWORD)need : 0;
    WideCharToMultiByte(g_codePage, 0, wide, -1, out, (int)room, NULL, NULL);
    return (DWORD)need - 1;
}

static BOOL WINAPI LeadByte(BYTE c) {
    return g_codePage != 0 ? IsDBCSLeadByteEx(g_codePage, c) : IsDBCSLeadByte(c);
}

static DWORD WINAPI FullPathName(LPCSTR path, DWORD size, LPSTR full, LPSTR* name) {
    WCHAR* wide;
    WCHAR* wideName = NULL;
    WCHAR answer[MAX_PATH * 4];
    DWORD n, bytes;
    int fits;
    if (g_codePage == 0) return GetFullPathNameA(path, size, full, name);
    wide = InRowPage(path);
    if (wide == NULL) return 0;
    n = GetFullPathNameW(wide, MAX_PATH * 4, answer, &wideName);
    HeapFree(GetProcessHeap(), 0, wide);
    if (n == 0 || n >= MAX_PATH * 4) return 0;
    bytes = OutOfRowPage(answer, full, size, &fits);
    if (fits && name != NULL) {
        *name = NULL;
        if (wideName != NULL) {
            const int before = WideCharToMultiByte(g_codePage, 0, answer, (int)(wideName - answer),
                                                   NULL, 0, NULL, NULL);
            *name = full + before;
        }
    }
    return bytes;
}

static int WINAPI Convert(UINT page, DWORD flags, LPCSTR text, int length, LPWSTR wide, int room) {
    if (g_codePage != 0 && (page == CP_ACP || page == CP_THREAD_ACP)) page = g_codePage;
    return MultiByteToWideChar(page, flags, text, length, wide, room);
}

/* The shell's expansion as Windows' ANSI form gives it in a double-byte code page: expanded
 * through UTF-16 into a block of `size` characters; while that is too small, the characters
 * it needs, with the NUL, which are fewer than its bytes; else the bytes it takes, with the
 * NUL, or, where they do not fit in `out`, the bytes it needs. */
static DWORD WINAPI Expand(LPCSTR text, LPSTR out, DWORD size) {
    WCHAR* wide;
    WCHAR* expanded;
    DWORD answer;
    int fits;
    if (g_codePage == 0) return ExpandEnvironmentStringsA(text, out, size);
    wide = InRowPage(text);
    if (wide == NULL) return 0;
    answer = ExpandEnvironmentStringsW(wide, NULL, 0);
    if (size == 0 || out == NULL || answer == 0 || answer > size) {
        HeapFree(GetProcessHeap(), 0, wide);
        return answer;
    }
    expanded = (WCHAR*)HeapAlloc(GetProcessHeap(), 0, (SIZE_T)answer * sizeof(WCHAR));
    if (expanded != NULL) {
        ExpandEnvironmentStringsW(wide, expanded, answer);
        answer = OutOfRowPage(expanded, out, size, &fits);
        if (fits) ++answer;
        HeapFree(GetProcessHeap(), 0, expanded);
    }
    HeapFree(GetProcessHeap(), 0, wide);
    return expanded != NULL ? answer : 0;
}

/* msvcrt's status query and its UTF-16 form, which fill one record. */
typedef int(__cdecl* StatusQuery)(const char*, void*);
typedef int(__cdecl* WideStatusQuery)(const WCHAR*, void*);
static StatusQuery g_status;

static int __cdecl Status(const char* path, void* record) {
#if defined(_WIN64)
    static const char kWide[] = "_wstat64";
#else
    static const char kWide[] = "_wstat";
#endif
    WideStatusQuery wideStatus =
        (WideStatusQuery)(void*)GetProcAddress(GetModuleHandleA("msvcrt.dll"), kWide);
    WCHAR* wide;
    int answer;
    if (g_codePage == 0 || wideStatus == NULL) return g_status(path, record);
    wide = InRowPage(path);
    if (wide == NULL) return -1;
    answer = wideStatus(wide, record);
    HeapFree(GetProcessHeap(), 0, wide);
    return answer;
}

void DamageAfterLookup(volatile ULONG_PTR* guard) { g_damaged = guard; }

/* What the request recorders saw, kept for the rows. */
static void SeeBox(const SeenBox* box, void* context) {
    (void)context;
    EnterCriticalSection(&g_calls.lock);
    ++g_calls.boxes;
    Clear(&g_calls.seen);
    PutText(&g_calls.seen, box->text);
    g_calls.seenWell = BoxAskedWell(box);
    if (g_calls.expectedText != NULL &&
        !(g_calls.seenWell && Same(box->text, g_calls.expectedText)))
        ++g_calls.wrong;
    LeaveCriticalSection(&g_calls.lock);
}

static HINSTANCE SeeShell(const SeenShell* shell, void* context) {
    (void)context;
    EnterCriticalSection(&g_calls.lock);
    ++g_calls.shells;
    Clear(&g_calls.seen);
    PutText(&g_calls.seen, shell->file);
    Clear(&g_calls.wrongArguments);
    g_calls.seenWell = ShellAskedWell(shell, &g_calls.wrongArguments);
    if (g_calls.expectedFile != NULL &&
        !(g_calls.seenWell && Same(shell->file, g_calls.expectedFile)))
        ++g_calls.wrong;
    LeaveCriticalSection(&g_calls.lock);
    return ZV_RECORDED_SHELL_ANSWER;
}

static DWORD WINAPI ReadSettings(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR value,
                                 DWORD size, LPCSTR file) {
    EnterCriticalSection(&g_calls.lock);
    ++g_calls.settingsAsked;
    g_calls.settingsWell = g_calls.settingsWell && Same(file, "tavo.ini");
    LeaveCriticalSection(&g_calls.lock);
    if (g_codePage != 0) {
        WCHAR* s = InRowPage(section);
        WCHAR* k = InRowPage(key);
        WCHAR* d = InRowPage(fallback);
        WCHAR* f = InRowPage(g_settings != NULL ? g_settings : file);
        WCHAR* wide = (WCHAR*)HeapAlloc(GetProcessHeap(), 0, ((SIZE_T)size + 1) * sizeof(WCHAR));
        int fits;
        DWORD got = 0;
        if (wide != NULL) {
            wide[0] = 0;
            GetPrivateProfileStringW(s, k, d, wide, size, f);
            got = OutOfRowPage(wide, value, size, &fits);
            if (!fits && size > 0) {
                /* Cut as the system cuts: whole characters, and the NUL. */
                Text whole = {NULL, 0, 0};
                const int need = (int)got;
                DWORD at = 0;
                Put(&whole, "", (size_t)need);
                WideCharToMultiByte(g_codePage, 0, wide, -1, whole.text, need, NULL, NULL);
                while (whole.text[at] != 0) {
                    const DWORD step = IsDBCSLeadByteEx(g_codePage, (BYTE)whole.text[at]) &&
                                               whole.text[at + 1] != 0
                                           ? 2
                                           : 1;
                    if (at + step > size - 1) break;
                    at += step;
                }
                for (got = 0; got < at; ++got) value[got] = whole.text[got];
                value[at] = 0;
                Drop(&whole);
            }
            HeapFree(GetProcessHeap(), 0, wide);
        }
        if (s != NULL) HeapFree(GetProcessHeap(), 0, s);
        if (k != NULL) HeapFree(GetProcessHeap(), 0, k);
        if (d != NULL) HeapFree(GetProcessHeap(), 0, d);
        if (f != NULL) HeapFree(GetProcessHeap(), 0, f);
        size = got;
    } else {
        size = GetPrivateProfileStringA(section, key, fallback, value, size,
                                        g_settings != NULL ? g_settings : file);
    }
    if (g_damaged != NULL) {
        ReportRecord('D', "the guard changed");
        *g_damaged ^= 0x5A;
    }
    return size;
}

/* Debian's Wine for ARM64 has no PE modules: its msvcrt is Linux code, whose _vsnprintf
 * takes the Linux ARM64 va_list, a record of five fields passed by address. Windows ARM64
 * code passes a plain pointer to its variadic arguments, all in 8-byte slots. This adapter,
 * put into the DLL's _vsnprintf slot only under Wine on ARM64, hands the Linux function a
 * record that reads every argument from that pointer. Windows itself needs none of this. */
#if defined(__aarch64__)
typedef struct {
    void* stack;
    void* generalTop;
    void* vectorTop;
    int generalOffset;
    int vectorOffset;
} LinuxVaList;
typedef int (*LinuxPrint)(char* buffer, size_t size, const char* format, LinuxVaList* args);
static LinuxPrint g_wineprint;

static int AdaptedPrint(char* buffer, size_t size, const char* format, va_list args) {
    LinuxVaList linux = {(void*)args, NULL, NULL, 0, 0};
    return g_wineprint(buffer, size, format, &linux);
}
#endif

/* The imports this release's DLL has, each "DLL:function". */
static const char* const kOwnImports[] = {ZV_DLL_OWN_IMPORTS};

/* Where `dll`'s `function` is in kOwnImports (the DLL's name in any letter case), or -1. */
static int OwnImportAt(const char* dll, const char* function) {
    int i;
    if (function == NULL) return -1;
    for (i = 0; kOwnImports[i] != NULL; ++i) {
        const char* own = kOwnImports[i];
        const char* colon = own;
        Text name = {NULL, 0, 0};
        int same;
        while (*colon != ':') ++colon;
        Put(&name, own, (size_t)(colon - own));
        same = lstrcmpiA(name.text, dll) == 0 && Same(colon + 1, function);
        Drop(&name);
        if (same) return i;
    }
    return -1;
}

/* Every import that is not this release's DLL's own and has no recorder gets a trap: a call of
 * it tells the watching process which import was called and ends this process, before the
 * system does anything for it. Each trap knows its import by its number. */
#define kTraps 32
static Text g_trapNames[kTraps];
static int g_trapCount;

static void Trapped(int i) {
    ReportRecord('T', g_trapNames[i].text);
    TerminateProcess(GetCurrentProcess(), ZV_CHECK_TRAPPED);
}

#define ZV_TRAP(n) \
    static void WINAPI Trap##n(void) { Trapped(n); }
ZV_TRAP(0)
ZV_TRAP(1)
ZV_TRAP(2)
ZV_TRAP(3)
ZV_TRAP(4)
ZV_TRAP(5)
ZV_TRAP(6)
ZV_TRAP(7)
ZV_TRAP(8)
ZV_TRAP(9)
ZV_TRAP(10)
ZV_TRAP(11)
ZV_TRAP(12)
ZV_TRAP(13)
ZV_TRAP(14)
ZV_TRAP(15)
ZV_TRAP(16)
ZV_TRAP(17)
ZV_TRAP(18)
ZV_TRAP(19)
ZV_TRAP(20)
ZV_TRAP(21)
ZV_TRAP(22)
ZV_TRAP(23)
ZV_TRAP(24)
ZV_TRAP(25)
ZV_TRAP(26)
ZV_TRAP(27)
ZV_TRAP(28)
ZV_TRAP(29)
ZV_TRAP(30)
ZV_TRAP(31)
typedef void(WINAPI* Trap)(void);
static const Trap kTrapFunctions[kTraps] = {
    Trap0,  Trap1,  Trap2,  Trap3,  Trap4,  Trap5,  Trap6,  Trap7,  Trap8,  Trap9,  Trap10,
    Trap11, Trap12, Trap13, Trap14, Trap15, Trap16, Trap17, Trap18, Trap19, Trap20, Trap21,
    Trap22, Trap23, Trap24, Trap25, Trap26, Trap27, Trap28, Trap29, Trap30, Trap31};

static void PutImportName(Text* t, const char* dll, const char* function, unsigned ordinal) {
    if (function != NULL) {
        PutText(t, function);
    } else {
        PutText(t, "ordinal ");
        PutNumber(t, ordinal);
    }
    PutText(t, " from ");
    PutText(t, dll);
}

/* The recorders by the slots they go into, besides the box's and the shell request's
 * (RequestRecorders.h); the first three the rows need. */
typedef struct {
    const char* dll;
    const char* function;
    void* recorder;
} Recorder;

static const Recorder kRecorders[] = {
    {"msvcrt.dll", "malloc", (void*)CheckedAllocate},
    {"msvcrt.dll", "free", (void*)CheckedRelease},
    {"kernel32.dll", "GetPrivateProfileStringA", (void*)ReadSettings},
    {"kernel32.dll", "IsDBCSLeadByte", (void*)LeadByte},
    {"kernel32.dll", "GetFullPathNameA", (void*)FullPathName},
    {"kernel32.dll", "MultiByteToWideChar", (void*)Convert},
    {"kernel32.dll", "ExpandEnvironmentStringsA", (void*)Expand},
    {"msvcrt.dll", "_stat", (void*)Status},
    {"msvcrt.dll", "_stat64", (void*)Status},
};

typedef struct {
    int recorded;  /* how many of the five the rows need have their recorder */
    int untrapped; /* imports that neither have a recorder nor could get a trap */
} Recording;

static void RecordSlot(const char* dll, const char* function, unsigned ordinal, void** slot,
                       void* context) {
    Recording* r = (Recording*)context;
    Text name = {NULL, 0, 0};
    size_t i;
    int at;
    void* request = RequestRecorderFor(dll, function);
    if (request != NULL) {
        WriteSlot(slot, request);
        if (function[Length(function) - 1] != 'W') ++r->recorded;
        return;
    }
    for (i = 0; function != NULL && i < sizeof kRecorders / sizeof kRecorders[0]; ++i) {
        if (lstrcmpiA(dll, kRecorders[i].dll) == 0 && Same(function, kRecorders[i].function)) {
            if (kRecorders[i].recorder == (void*)Status) g_status = (StatusQuery)*slot;
            WriteSlot(slot, kRecorders[i].recorder);
            if (i < 3) ++r->recorded;
            return;
        }
    }
    if (OwnImportAt(dll, function) >= 0) return;
    PutImportName(&name, dll, function, ordinal);
    for (at = 0; at < g_trapCount && !Same(g_trapNames[at].text, name.text); ++at) {
    }
    if (at == g_trapCount && g_trapCount < kTraps) {
        PutText(&g_trapNames[at], name.text);
        ++g_trapCount;
    }
    if (at < g_trapCount)
        WriteSlot(slot, (void*)kTrapFunctions[at]);
    else
        ++r->untrapped;
    Drop(&name);
}

void WhyNotLoadable(const char* path, Text* why) {
    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS nt;
    DWORD got = 0;
    const WORD machine = HeadersOf(GetModuleHandleA(NULL))->FileHeader.Machine;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        PutText(why,
                GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND
                    ? "there is no file there"
                    : "the file cannot be read");
        return;
    }
    if (!ReadFile(file, &dos, sizeof dos, &got, NULL) || got != sizeof dos ||
        dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew <= 0 ||
        SetFilePointer(file, dos.e_lfanew, NULL, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !ReadFile(file, &nt, sizeof nt.Signature + sizeof nt.FileHeader, &got, NULL) ||
        got != sizeof nt.Signature + sizeof nt.FileHeader || nt.Signature != IMAGE_NT_SIGNATURE) {
        PutText(why, "the file is not a DLL: no Windows image");
    } else if (nt.FileHeader.Machine != machine) {
        PutText(why, "the DLL is built for ");
        PutText(why, nt.FileHeader.Machine == IMAGE_FILE_MACHINE_I386    ? "x86"
                     : nt.FileHeader.Machine == IMAGE_FILE_MACHINE_AMD64 ? "x64"
                     : nt.FileHeader.Machine == 0xAA64                   ? "ARM64"
                                                                         : "another processor");
        PutText(why, ", and this is the check for ");
        PutText(why, machine == IMAGE_FILE_MACHINE_I386    ? "x86"
                     : machine == IMAGE_FILE_MACHINE_AMD64 ? "x64"
                                                           : "ARM64");
    } else if ((nt.FileHeader.Characteristics & IMAGE_FILE_DLL) == 0) {
        PutText(why, "the file is a program, not a DLL");
    }
    CloseHandle(file);
}

HMODULE LoadRecorded(const char* path, Text* why) {
    HMODULE module;
    Recording r = {0, 0};
    Text not = {NULL, 0, 0};
    /* A program's entry point would run as the DLL's: it is not loaded at all. */
    WhyNotLoadable(path, &not );
    if (not .length > 0) {
        if (why != NULL) PutText(why, not .text);
        Drop(&not );
        return NULL;
    }
    module = LoadLibraryA(path);
    if (module == NULL) {
        if (why != NULL) {
            PutText(why, "the system does not load it: error ");
            PutNumber(why, GetLastError());
            if (GetLastError() == ERROR_MOD_NOT_FOUND || GetLastError() == ERROR_PROC_NOT_FOUND)
                PutText(why, " (it imports a DLL or a function this Windows does not have)");
        }
        return NULL;
    }
    EachImport(module, RecordSlot, &r);
    if (r.untrapped > 0 || r.recorded < 5) {
        if (why != NULL) {
            if (r.untrapped > 0) {
                PutText(why, "it imports more functions than this check can stand in for");
            } else {
                PutText(why,
                        "it lacks an import the check records: malloc, free, MessageBoxA, "
                        "ShellExecuteA, GetPrivateProfileStringA");
            }
        }
        FreeLibrary(module);
        return NULL;
    }
#if defined(__aarch64__)
    if (GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != NULL) {
        void* print = PatchImport(module, "msvcrt.dll", "_vsnprintf", (void*)AdaptedPrint);
        if (print != (void*)AdaptedPrint) g_wineprint = (LinuxPrint)print;
    }
#endif
    return module;
}

typedef struct {
    Text unexpected;
    int count;
    int own[64];
} ImportSurvey;

static void SurveyImport(const char* dll, const char* function, unsigned ordinal, void** slot,
                         void* context) {
    ImportSurvey* s = (ImportSurvey*)context;
    const int at = OwnImportAt(dll, function);
    (void)slot;
    ++s->count;
    if (at >= 0 && at < 64) {
        s->own[at] = 1;
        return;
    }
    PutText(&s->unexpected, s->unexpected.length == 0 ? "" : ", ");
    PutImportName(&s->unexpected, dll, function, ordinal);
}

void CheckImports(HMODULE module) {
    static const char kWhat[] =
        "zeruviva.dll imports exactly the functions this release's DLL does";
    ImportSurvey s;
    Text detail = {NULL, 0, 0}, missing = {NULL, 0, 0};
    size_t i;
    ZeroMemory(&s, sizeof s);
    EachImport(module, SurveyImport, &s);
    for (i = 0; kOwnImports[i] != NULL; ++i) {
        if (i < 64 && s.own[i]) continue;
        PutText(&missing, missing.length == 0 ? "" : ", ");
        PutText(&missing, kOwnImports[i]);
    }
    if (s.unexpected.length == 0 && missing.length == 0) {
        PutNumber(&detail, (unsigned long)s.count);
        PutText(&detail, " functions, each one the release's DLL imports");
        Report(kPassed, kWhat, detail.text);
    } else {
        if (s.unexpected.length > 0) {
            PutText(&detail, "it imports ");
            PutText(&detail, s.unexpected.text);
            PutText(&detail, ", which this release's DLL does not");
        }
        if (missing.length > 0) {
            PutText(&detail, detail.length == 0 ? "it lacks " : "; it lacks ");
            PutText(&detail, missing.text);
        }
        Report(kFailed, kWhat, detail.text);
    }
    Drop(&detail);
    Drop(&missing);
    Drop(&s.unexpected);
}
