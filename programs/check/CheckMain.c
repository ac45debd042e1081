/* zeruviva-check: proves zeruviva.dll on the machine it runs on, with no rights and no C
 * runtime: every Windows row of the call-case table against the DLL beside it (or the one
 * named), with its message box and shell request recorded in its import slots, its settings
 * lookup pointed at a settings file in a temporary folder of the runner's own, and its
 * C runtime heap checked; then what the system does with the DLL (MachineChecks.h). It
 * changes nothing outside that folder, which it removes, unless asked (--system). The DLL
 * runs only in children this process watches (Supervisor.h, GuardRow.h).
 *
 * The order: the command line; load cycles (before the DLL stays loaded); the DLL loaded and
 * recorded; the export and the entry point; the rows; the threads; the heap; the machine. */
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
static int Words(char** words, int most) {
    const char* p = GetCommandLineA();
    int n = 0;
    while (*p != 0 && n < most) {
        Text word = {NULL, 0, 0};
        int quoted = 0;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == 0) break;
        Put(&word, "", 0);
        while (*p != 0 && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '"')
                quoted = !quoted;
            else
                Put(&word, p, 1);
            ++p;
        }
        words[n++] = word.text;
    }
    return n;
}

static Text FullPath(const char* name) {
    Text full = {NULL, 0, 0};
    char buffer[MAX_PATH * 2];
    const DWORD n = GetFullPathNameA(name, sizeof buffer, buffer, NULL);
    if (n > 0 && n < sizeof buffer) PutText(&full, buffer);
    return full;
}

/* The folder this program lies in, with a separator behind it. */
static Text OwnFolder(Text* self) {
    char buffer[MAX_PATH * 2];
    Text folder = {NULL, 0, 0};
    const DWORD n = GetModuleFileNameA(NULL, buffer, sizeof buffer);
    size_t cut = n;
    Put(self, buffer, n);
    while (cut > 0 && buffer[cut - 1] != '\\') --cut;
    Put(&folder, buffer, cut);
    return folder;
}

/* A folder of this run's own under the user's temporary folder, by its long name (the
 * rows' paths are compared as the DLL builds them). */
static Text MakeOwnFolder(void) {
    char temp[MAX_PATH * 2];
    char longer[MAX_PATH * 2];
    Text folder = {NULL, 0, 0};
    DWORD n = GetTempPathA(MAX_PATH, temp);
    unsigned attempt;
    if (n == 0 || n >= MAX_PATH) return folder;
    n = GetLongPathNameA(temp, longer, sizeof longer);
    for (attempt = 0; attempt < 100; ++attempt) {
        Clear(&folder);
        PutText(&folder, n > 0 && n < sizeof longer ? longer : temp);
        if (folder.text[folder.length - 1] != '\\') PutText(&folder, "\\");
        PutText(&folder, "zv-check-");
        PutNumber(&folder, GetCurrentProcessId());
        PutText(&folder, "-");
        PutNumber(&folder, attempt);
        if (CreateDirectoryA(folder.text, NULL)) return folder;
    }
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
    CheckThreads(module, &fixture);
    ReportCheckedHeap();
    ReportRecord('S', "the machine checks");
    CheckMachine(module, dll, self.text, others);
    SetCurrentDirectoryA(folder.text);
    ReportRecord('E', "");
    ExitProcess(0);
}

void CheckMain(void) {
    char* words[8];
    const int n = Words(words, 8);
    int i, system = 0;
    const char* named = NULL;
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
            named = words[i];
        } else {
            Say("zeruviva-check: unknown argument '");
            Say(words[i]);
            Say("' (zeruviva-check --help tells the arguments)\r\n");
            ExitProcess(2);
        }
    }
    if (named != NULL) {
        dll = FullPath(named);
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
