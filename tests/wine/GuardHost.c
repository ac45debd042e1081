/* GuardHost: zeruviva.dll's stack guard, seen from a C host with no C runtime, built for
 * every architecture: the value the loader gives the guard in each process, and what
 * becomes of a process whose guard is changed while a call is inside the DLL. It finds the
 * guard as a loader does, through the SecurityCookie field of the DLL's load configuration.
 *
 *   guard_host.exe                  the checks, running itself as the children below;
 *                                   prints a line for each, then "N passed, M failed"
 *   guard_host.exe value            prints the guard's value in this process
 *   guard_host.exe damage FUNCTION  calls LaunchPDF("guide.pdf") with the DLL's import slot
 *                                   of FUNCTION patched to a recorder that changes the
 *                                   guard; prints "LaunchPDF returned" should the call
 *                                   ever come back
 *
 * A damaged guard must end the process with STATUS_STACK_BUFFER_OVERRUN before the call
 * returns and without running any code of the host's: the damaging child has a vectored
 * exception handler that says so if it is ever called. */
#include <stddef.h>
#include <windows.h>

#include "host/runtime/DefaultCookie.h"
#include "programs/kit/ChildProcess.h"
#include "programs/kit/ImportSlots.h"
#include "programs/kit/Report.h"
#include "programs/kit/RequestRecorders.h"
#include "programs/kit/StackCookie.h"
#include "programs/kit/Text.h"
#include "zeruviva.h"

/* The platform's default cookie value, the one the loader replaces. */
#if defined(_WIN64)
#define kDefaultCookie ((ULONG_PTR)ZERUVIVA_DEFAULT_COOKIE_64)
#else
#define kDefaultCookie ((ULONG_PTR)ZERUVIVA_DEFAULT_COOKIE_X86)
#endif
#define kStackBufferOverrun 0xC0000409u

static void SayHex(ULONG_PTR n) {
    Text t = {NULL, 0, 0};
    PutHex(&t, n);
    Say(t.text);
    Drop(&t);
}

static void SayNumber(unsigned long n) {
    Text t = {NULL, 0, 0};
    PutNumber(&t, n);
    Say(t.text);
    Drop(&t);
}

/* Appends `text` to the NUL-ended `to`. */
static void Append(char* to, const char* text) {
    to += Length(to);
    while ((*to++ = *text++) != 0) {
    }
}

static int EndsWith(const char* text, const char* end) {
    size_t n = Length(text), m = Length(end), i;
    if (m > n) return 0;
    for (i = 0; i < m; ++i)
        if (text[n - m + i] != end[i]) return 0;
    return 1;
}

/* The number SayHex wrote in `text`; 0 where there is none. */
static ULONG_PTR ValueIn(const char* text) {
    const char* p = text;
    while (*p != 0 && !(p[0] == '0' && p[1] == 'x')) ++p;
    return *p == 0 ? 0 : (ULONG_PTR)ReadHex(&p);
}

/* ---- the DLL and its guard ------------------------------------------------------------ */

static volatile ULONG_PTR* g_guard;

/* The guard, as the loader finds it: the load configuration's SecurityCookie. */
#define FindGuard ZvStackCookieOf

/* The recorders of the settings lookup and the full-path resolution do what the platform
 * does, then change the guard, as an overrun of the work area the DLL handed them would
 * have changed the copy of it that the DLL's frame keeps. */
typedef DWORD(WINAPI* ProfileFunction)(LPCSTR, LPCSTR, LPCSTR, LPSTR, DWORD, LPCSTR);
typedef DWORD(WINAPI* FullPathFunction)(LPCSTR, DWORD, LPSTR, LPSTR*);
static void* g_platform; /* what the patched slot held */

static void Damage(void) {
    Say("the recorder changes the guard\r\n");
    *g_guard ^= 0x5A;
}

static DWORD WINAPI DamageAfterProfile(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR value,
                                       DWORD size, LPCSTR file) {
    DWORD count = ((ProfileFunction)g_platform)(section, key, fallback, value, size, file);
    Damage();
    return count;
}

static DWORD WINAPI DamageAfterFullPath(LPCSTR path, DWORD size, LPSTR full, LPSTR* name) {
    DWORD length = ((FullPathFunction)g_platform)(path, size, full, name);
    Damage();
    return length;
}

/* The requests the call gets to are recorded (RequestRecorders.h) and said. */
static void SayBox(const SeenBox* box, void* context) {
    (void)box, (void)context;
    Say("a box was shown\r\n");
}

static HINSTANCE SayShell(const SeenShell* shell, void* context) {
    (void)shell, (void)context;
    Say("the shell was asked\r\n");
    return ZV_RECORDED_SHELL_ANSWER;
}

static LONG WINAPI SayException(EXCEPTION_POINTERS* exception) {
    Say("the host's exception handler ran: ");
    SayHex(exception->ExceptionRecord->ExceptionCode);
    Say("\r\n");
    return EXCEPTION_CONTINUE_SEARCH;
}

/* The calls a guarded frame of the DLL makes, each into one of its stack work areas: the
 * settings lookup into the value area, the full-path resolution into the full-path area. */
static const struct {
    const char* function; /* kernel32's */
    void* recorder;
    const char* sentence;
} kDamages[] = {
    {"GetPrivateProfileStringA", (void*)DamageAfterProfile,
     "the guard changed during the settings lookup"},
    {"GetFullPathNameA", (void*)DamageAfterFullPath,
     "the guard changed during the full-path resolution"},
};

/* ---- the children ------------------------------------------------------------------- */

static void SayValue(void) {
    HMODULE module = LoadLibraryA("zeruviva.dll");
    volatile ULONG_PTR* guard = module != NULL ? FindGuard(module) : NULL;
    if (guard == NULL) ExitProcess(1);
    Say("guard ");
    SayHex(*guard);
    Say("\r\n");
    ExitProcess(0);
}

/* Calls LaunchPDF with kDamages[row]'s recorder in its import slot. */
static void DamageDuringCall(size_t row) {
    HMODULE module = LoadLibraryA("zeruviva.dll");
    LaunchPDFFunction launch;
    if (module == NULL || (g_guard = FindGuard(module)) == NULL) ExitProcess(1);
    launch = (LaunchPDFFunction)(void*)GetProcAddress(module, "LaunchPDF");
    g_platform =
        PatchImport(module, "kernel32.dll", kDamages[row].function, kDamages[row].recorder);
    RecordRequestsInto(SayBox, SayShell, NULL);
    if (launch == NULL || g_platform == NULL || !PutRequestRecorders(module)) ExitProcess(1);
    AddVectoredExceptionHandler(1, SayException);
    launch("guide.pdf");
    Say("LaunchPDF returned\r\n");
    ExitProcess(0);
}

/* ---- the checks ------------------------------------------------------------------------ */

/* Runs this program with `argument`; returns what it printed (on the process heap, its first
 * 64 KiB) and sets its exit code. */
static char* RunChild(const char* argument, DWORD* exitCode) {
    HANDLE heap = GetProcessHeap();
    WCHAR program[MAX_PATH];
    WCHAR* commandLine = (WCHAR*)HeapAlloc(heap, 0, (2 * MAX_PATH + 80) * sizeof(WCHAR));
    const DWORD room = 65536;
    char* output = (char*)HeapAlloc(heap, 0, room);
    size_t at = 0, i;
    const DWORD n = GetModuleFileNameW(NULL, program, MAX_PATH);
    commandLine[at++] = L'"';
    for (i = 0; i < n; ++i) commandLine[at++] = program[i];
    commandLine[at++] = L'"';
    commandLine[at++] = L' ';
    for (i = 0; argument[i] != 0 && i < 64; ++i) commandLine[at++] = (WCHAR)argument[i];
    commandLine[at] = 0;
    *exitCode = ZvRunChild(program, commandLine, 0, output, room, INFINITE);
    HeapFree(heap, 0, commandLine);
    return output;
}

static void WriteText(const char* path, const char* text) {
    DWORD written = 0;
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return;
    WriteFile(file, text, (DWORD)Length(text), &written, NULL);
    CloseHandle(file);
}

/* The guard's value in this process and in kOtherProcesses more. Wine seeds its cookies
 * from the tick count and the process id, so two processes started one after the other
 * can get the same value: the values must not all be one, rather than all differ. */
#define kOtherProcesses 4

static void CheckValues(void) {
    HMODULE module = LoadLibraryA("zeruviva.dll");
    volatile ULONG_PTR* guard = module != NULL ? FindGuard(module) : NULL;
    ULONG_PTR values[1 + kOtherProcesses];
    int i, replaced = 1, another = 0, clear = 1;
    Check(guard != NULL, "the load configuration's SecurityCookie points into the loaded DLL",
          NULL);
    if (guard == NULL) return;
    values[0] = *guard;
    for (i = 1; i <= kOtherProcesses; ++i) {
        /* A child that could not be run at all (Wine under load has been seen to lose one)
         * tells nothing of the guard: it is run again, twice at the most, and said. */
        int attempt;
        values[i] = 0;
        for (attempt = 0; attempt < 3 && values[i] == 0; ++attempt) {
            DWORD code;
            char* output = RunChild("value", &code);
            values[i] = code == 0 ? ValueIn(output) : 0;
            if (code != 0) {
                Say("        a child that prints the guard ended with ");
                SayHex(code);
                Say("\r\n");
            }
            HeapFree(GetProcessHeap(), 0, output);
        }
    }
    Say("        the guard in this process and in others:");
    for (i = 0; i <= kOtherProcesses; ++i) {
        Say(" ");
        SayHex(values[i]);
        replaced = replaced && values[i] != 0 && values[i] != kDefaultCookie;
        another = another || values[i] != values[0];
#if defined(_WIN64)
        clear = clear && (values[i] >> 48) == 0;
#endif
    }
    Say("\r\n");
    Check(replaced, "the loader replaced the guard's default value in every process", NULL);
    Check(another, "the processes' guards are not all one value", NULL);
    Check(clear, "their top 16 bits are clear on 64-bit", NULL);
    FreeLibrary(module);
}

static void CheckDamage(const char* function, const char* sentence) {
    char settings[MAX_PATH];
    char argument[64];
    DWORD code;
    char* output;
    int ended;
    GetWindowsDirectoryA(settings, MAX_PATH);
    Append(settings, "\\tavo.ini");
    CreateDirectoryA("C:\\zvguard", NULL);
    WriteText("C:\\zvguard\\guide.pdf", "%PDF-1.4\n");
    WriteText(settings, "[help]\r\npdfs=C:\\zvguard\r\n");
    argument[0] = 0;
    Append(argument, "damage ");
    Append(argument, function);
    output = RunChild(argument, &code);
    Say(output);
    Say("        exit code ");
    SayHex(code);
    Say("\r\n");
    ended = Contains(output, "the recorder changes the guard") &&
            !Contains(output, "LaunchPDF returned") && !Contains(output, "the shell was asked") &&
            !Contains(output, "a box was shown") && !Contains(output, "exception handler ran") &&
            code == kStackBufferOverrun;
    Check(ended, sentence,
          "the process ends with STATUS_STACK_BUFFER_OVERRUN before the call returns, and no "
          "handler of the host's runs");
    HeapFree(GetProcessHeap(), 0, output);
    DeleteFileA(settings);
    WritePrivateProfileStringA(NULL, NULL, NULL, "tavo.ini");
    DeleteFileA("C:\\zvguard\\guide.pdf");
    RemoveDirectoryA("C:\\zvguard");
}

void HostMain(void) {
    const char* line = GetCommandLineA();
    size_t i;
    for (i = 0; i < sizeof kDamages / sizeof kDamages[0]; ++i) {
        if (EndsWith(line, kDamages[i].function)) DamageDuringCall(i);
    }
    if (EndsWith(line, " value")) SayValue();
    Say("        the shared page says Windows ");
    SayNumber(((volatile DWORD*)0x7FFE0000)[0x26C / 4]);
    Say(".");
    SayNumber(((volatile DWORD*)0x7FFE0000)[0x270 / 4]);
    Say("\r\n");
    CheckValues();
    for (i = 0; i < sizeof kDamages / sizeof kDamages[0]; ++i)
        CheckDamage(kDamages[i].function, kDamages[i].sentence);
    ExitProcess(ReportEnd() == 0 ? 0 : 1);
}
