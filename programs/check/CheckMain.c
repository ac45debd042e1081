/* zeruviva-check: proves zeruviva.dll on the machine it runs on, with no rights and no C
 * runtime: every Windows row of the call-case table against the DLL beside it (or the one
 * named), with its message box and shell request recorded in its import slots, its settings
 * lookup pointed at a settings file in a temporary folder of the runner's own, and its
 * C runtime heap checked; then what the system does with the DLL (MachineChecks.h). It
 * changes nothing outside that folder, which it removes, unless asked (--system). The DLL
 * runs only in children this process watches (Supervisor.h, GuardRow.h).
 *
 * The order: the command line; load cycles (before the DLL stays loaded); the DLL loaded and
 * recorded; the export and the entry point; the rows (the threads row among them); the heap; the
 * machine. */
#include <windows.h>

#include "programs/cases/RowFixture.h"
#include "programs/check/CheckedHeap.h"
#include "programs/check/GuardRow.h"
#include "programs/check/MachineChecks.h"
#include "programs/check/Recorders.h"
#include "programs/kit/Report.h"
#include "programs/check/RowChecks.h"
#include "programs/check/Supervisor.h"
#include "programs/kit/Text.h"
#include "zeruviva.h"

static const char kHelp[] =
    "zeruviva-check " ZERUVIVA_VERSION_STRING
    ": proves zeruviva.dll on this machine\r\n"
    "\r\n"
    "  zeruviva-check [--system] [--json] [DLL]\r\n"
    "\r\n"
    "Loads DLL (zeruviva.dll beside this program unless named) in a process of its own\r\n"
    "that starts no other, and runs every Windows row of the library's call-case table\r\n"
    "against it: no manual is opened and no box is shown (both are recorded in the DLL's\r\n"
    "import slots), and the settings file is a tavo.ini in\r\n"
    "a temporary folder of this program's own, which it removes at the end. Then it checks\r\n"
    "what the system does with the DLL: ASLR, Control Flow Guard, the stack guard, the\r\n"
    "shadow stack, the code page, the version resource and the signature.\r\n"
    "\r\n"
    "One line a check: passed, FAILED or skipped, with what was seen or why not; then\r\n"
    "\"N passed, M failed, K skipped\". The exit code is 0 when nothing failed, 1 otherwise,\r\n"
    "2 for a wrong command line or a DLL that does not load.\r\n"
    "\r\n"
    "  --system  the rows read the Windows directory's tavo.ini, as the DLL does in a host,\r\n"
    "            and the rows that make a file in the root of the drive run too; what was\r\n"
    "            there is put back at the end (needs the rights to write both)\r\n"
    "  --json    the same checks as one JSON document: {\"checks\": [{\"check\", \"result\",\r\n"
    "            \"detail\"}...], \"passed\", \"failed\", \"skipped\"}\r\n"
    "  --help    this text\r\n";

/* The command line's words, quotes taken off. */
/* The command line's words, quotes taken off, from its UTF-16 form: each in this process's
 * code page in `words`, and as it is in `wide`. */
static int Words(char** words, WCHAR** wide, int most) {
    const WCHAR* p = GetCommandLineW();
    int n = 0;
    while (*p != 0 && n < most) {
        WCHAR* word;
        size_t at = 0, length = 0;
        int quoted = 0;
        while (*p == L' ' || *p == L'\t') ++p;
        if (*p == 0) break;
        while (p[length] != 0) ++length;
        word = (WCHAR*)HeapAlloc(GetProcessHeap(), 0, (length + 1) * sizeof(WCHAR));
        if (word == NULL) ExitProcess(3);
        while (*p != 0 && (quoted || (*p != L' ' && *p != L'\t'))) {
            if (*p == L'"')
                quoted = !quoted;
            else
                word[at++] = *p;
            ++p;
        }
        word[at] = 0;
        wide[n] = word;
        words[n] = Narrowed(word);
        ++n;
    }
    return n;
}

/* `path` in this process's code page, as the DLL can name it: its long form if that has one
 * there, else its short form; empty when neither has. */
static Text Nameable(const WCHAR* path) {
    Text form = {NULL, 0, 0};
    WCHAR shorter[MAX_PATH * 2];
    char* narrow = Narrowed(path);
    if (narrow != NULL && SameWide(path, narrow)) {
        PutText(&form, narrow);
    } else {
        const DWORD n = GetShortPathNameW(path, shorter, MAX_PATH * 2);
        char* short_ = n > 0 && n < MAX_PATH * 2 ? Narrowed(shorter) : NULL;
        if (short_ != NULL && SameWide(shorter, short_)) PutText(&form, short_);
        if (short_ != NULL) HeapFree(GetProcessHeap(), 0, short_);
    }
    if (narrow != NULL) HeapFree(GetProcessHeap(), 0, narrow);
    return form;
}

static Text FullPath(const WCHAR* name) {
    WCHAR buffer[MAX_PATH * 2];
    const DWORD n = GetFullPathNameW(name, MAX_PATH * 2, buffer, NULL);
    Text none = {NULL, 0, 0};
    return n > 0 && n < MAX_PATH * 2 ? Nameable(buffer) : none;
}

/* The folder this program lies in, with a separator behind it, and the program in `self`,
 * as this process's code page names them. */
static Text OwnFolder(Text* self) {
    WCHAR buffer[MAX_PATH * 2];
    Text folder = {NULL, 0, 0};
    const DWORD n = GetModuleFileNameW(NULL, buffer, MAX_PATH * 2);
    size_t cut;
    buffer[n < MAX_PATH * 2 ? n : MAX_PATH * 2 - 1] = 0;
    *self = Nameable(buffer);
    cut = self->length;
    while (cut > 0 && self->text[cut - 1] != '\\') --cut;
    Put(&folder, self->text != NULL ? self->text : "", cut);
    return folder;
}

/* A folder of this run's own, by a name this process's code page has, so that the DLL can
 * name every path in it: under the user's temporary folder by its long name (the rows' paths
 * are compared as the DLL builds them) or its short one, else under the machine's shared
 * program data. */
static Text MakeOwnFolder(void) {
    WCHAR temp[MAX_PATH * 2];
    WCHAR longer[MAX_PATH * 2];
    Text base = {NULL, 0, 0}, folder = {NULL, 0, 0};
    DWORD n = GetTempPathW(MAX_PATH, temp);
    unsigned attempt;
    if (n > 0 && n < MAX_PATH) {
        const DWORD m = GetLongPathNameW(temp, longer, MAX_PATH * 2);
        base = Nameable(m > 0 && m < MAX_PATH * 2 ? longer : temp);
    }
    if (base.length == 0) {
        n = GetEnvironmentVariableW(L"ProgramData", temp, MAX_PATH);
        if (n > 0 && n < MAX_PATH) base = Nameable(temp);
    }
    if (base.length == 0) return folder;
    for (attempt = 0; attempt < 100; ++attempt) {
        Clear(&folder);
        PutText(&folder, base.text);
        if (folder.text[folder.length - 1] != '\\') PutText(&folder, "\\");
        PutText(&folder, "zv-check-");
        PutNumber(&folder, GetCurrentProcessId());
        PutText(&folder, "-");
        PutNumber(&folder, attempt);
        if (CreateDirectoryA(folder.text, NULL)) {
            Drop(&base);
            return folder;
        }
    }
    Drop(&base);
    Drop(&folder);
    return folder;
}

/* The Windows directory's tavo.ini as it was before --system, bytes and times, to be put
 * back by this process whatever became of the DLL's. */
typedef struct {
    Text path;
    int existed;
    Text contents;
    FILETIME created, accessed, written;
} SavedSettings;

static int SaveSettings(SavedSettings* saved) {
    char windows[MAX_PATH];
    HANDLE file;
    const UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 0;
    PutText(&saved->path, windows);
    PutText(&saved->path, "\\tavo.ini");
    Put(&saved->contents, "", 0);
    file =
        CreateFileA(saved->path.text, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    saved->existed = file != INVALID_HANDLE_VALUE;
    if (saved->existed) {
        char buffer[1024];
        DWORD got = 0;
        GetFileTime(file, &saved->created, &saved->accessed, &saved->written);
        while (ReadFile(file, buffer, sizeof buffer, &got, NULL) && got > 0)
            Put(&saved->contents, buffer, got);
        CloseHandle(file);
    }
    /* Whether it can be written at all: opened for writing, and nothing written. */
    file = CreateFileA(saved->path.text, GENERIC_WRITE, 0, NULL, OPEN_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(file);
    if (!saved->existed) DeleteFileA(saved->path.text);
    return 1;
}

static void RestoreSettings(SavedSettings* saved) {
    ZvRemoveSettings(saved->path.text);
    if (saved->existed) {
        HANDLE file;
        ZvWriteFile(saved->path.text, saved->contents.text, saved->contents.length, 0);
        file =
            CreateFileA(saved->path.text, FILE_WRITE_ATTRIBUTES, 0, NULL, OPEN_EXISTING, 0, NULL);
        if (file != INVALID_HANDLE_VALUE) {
            SetFileTime(file, &saved->created, &saved->accessed, &saved->written);
            CloseHandle(file);
        }
    }
    ZvFlushProfileCache(saved->path.text);
}

/* A crash of the DLL's ends this process with the crash's code, which the watching process
 * names: no debugger is started, no dialog waits. */
static LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* crash) {
    TerminateProcess(GetCurrentProcess(), crash->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

/* The checks with the DLL loaded, in the child process the check watches (Supervisor.h): its
 * lines are records for the watching process. */
static void ChildMain(char** words, int n) {
    const int system = n > 2 && Same(words[2], "1");
    const char* own = n > 3 ? words[3] : "";
    const char* dll = n > 5 ? words[5] : "";
    Text root = {NULL, 0, 0}, settings = {NULL, 0, 0}, why = {NULL, 0, 0}, self = {NULL, 0, 0};
    Text folder = OwnFolder(&self);
    ZvRowFixture fixture;
    HMODULE module;
    ImageFacts others[kOtherProcesses];
    const char* facts = n > 4 ? words[4] : "";
    int i;
    ReportAsRecords();
    SetUnhandledExceptionFilter(EndOnCrash);
    for (i = 0; i < kOtherProcesses; ++i) {
        others[i].known = StartsWith(facts, "0x");
        others[i].base = others[i].known ? (ULONG_PTR)ReadHex(&facts) : 0;
        if (*facts == ':') ++facts;
        others[i].cookie = others[i].known ? (ULONG_PTR)ReadHex(&facts) : 0;
        while (*facts != 0 && *facts != ',') ++facts;
        if (*facts == ',') ++facts;
    }
    StartRecording();
    StartCheckedHeap();
    PutText(&root, own);
    PutText(&root, "\\rows");
    if (system) {
        char windows[MAX_PATH];
        const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
        if (length > 0 && length < MAX_PATH) PutText(&settings, windows);
        PutText(&settings, "\\tavo.ini");
    } else {
        PutText(&settings, own);
        PutText(&settings, "\\tavo.ini");
    }
    fixture.root = root.text;
    fixture.settings = settings.text;
    fixture.driveRoot = system;

    ReportRecord('S', "loading the DLL");
    module = LoadRecorded(dll, &why);
    if (module == NULL) {
        PutText(&why, ": ");
        PutText(&why, dll);
        Report(kFailed, "zeruviva.dll loads, and its imports can be recorded", why.text);
        ReportRecord('L', dll);
        ReportRecord('E', "");
        ExitProcess(0);
    }
    FreeLibrary(module);
    CheckLoadCycles(dll);
    ReadSettingsFrom(system ? NULL : settings.text);
    ReportRecord('S', "loading the DLL");
    module = LoadRecorded(dll, NULL);
    if (module == NULL) {
        Report(kFailed, "zeruviva.dll loads, and its imports can be recorded",
               "it loaded before, and not now");
        ReportRecord('E', "");
        ExitProcess(0);
    }
    Report(kPassed, "zeruviva.dll loads, and its imports can be recorded", dll);
    CheckImports(module);
    ReportRecord('S', "the export and the entry point");
    CheckExport(module);
    CheckEntryPoint(module);
    CheckCodePage();
    CheckRows(module, &fixture);
    ReportCheckedHeap();
    ReportRecord('S', "the machine checks");
    CheckMachine(module, dll, self.text, others);
    SetCurrentDirectoryA(folder.text);
    ReportRecord('E', "");
    ExitProcess(0);
}

void CheckMain(void) {
    char* words[8];
    WCHAR* wide[8];
    const int n = Words(words, wide, 8);
    int i, system = 0;
    const WCHAR* named = NULL;
    Text self = {NULL, 0, 0}, dll = {NULL, 0, 0};
    Text folder = OwnFolder(&self);
    Text own;
    SavedSettings saved;
    int exitCode;

    ZeroMemory(&saved, sizeof saved);
    if (n > 1 && Same(words[1], "--child")) ChildMain(words, n);
    if (n > 3 && Same(words[1], "--guard-child")) GuardChild(words[2], words[3]);
    for (i = 1; i < n; ++i) {
        if (Same(words[i], "--help") || Same(words[i], "/?")) {
            Say(kHelp);
            ExitProcess(0);
        } else if (Same(words[i], "--image-facts") && i + 1 < n) {
            SayImageFacts(words[i + 1]); /* the other processes of the machine checks */
        } else if (Same(words[i], "--json")) {
            ReportAsJson();
        } else if (Same(words[i], "--system")) {
            system = 1;
        } else if (words[i][0] != '-' && named == NULL) {
            named = wide[i];
        } else {
            Say("zeruviva-check: unknown argument '");
            Say(words[i]);
            Say("' (zeruviva-check --help tells the arguments)\r\n");
            ExitProcess(2);
        }
    }
    if (self.length == 0) {
        Say("zeruviva-check: this program's own path has no name in this Windows's code page\r\n");
        ExitProcess(2);
    }
    if (named != NULL) {
        dll = FullPath(named);
        if (dll.length == 0) {
            Say("zeruviva-check: the DLL's path has no name in this Windows's code page\r\n");
            ExitProcess(2);
        }
    } else {
        PutText(&dll, folder.text);
        PutText(&dll, "zeruviva.dll");
    }

    own = MakeOwnFolder();
    if (own.length == 0) {
        Say("zeruviva-check: no temporary folder can be made\r\n");
        ExitProcess(2);
    }
    if (system && !SaveSettings(&saved)) {
        Report(kFailed, "--system: the Windows directory's tavo.ini can be written",
               "access denied (run it as an administrator)");
        system = 0;
    }
    exitCode = Supervise(self.text, dll.text, own.text, system);
    if (exitCode != 2) CheckGuardRow(self.text, own.text, dll.text);
    if (system) RestoreSettings(&saved);
    SetCurrentDirectoryA(folder.text);
    ZvRemoveTree(own.text);
    if (ReportEnd() != 0 && exitCode == 0) exitCode = 1;
    ExitProcess((UINT)exitCode);
}
