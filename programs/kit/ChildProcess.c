/* ChildProcess: a child started, confined and read (ChildProcess.h). Its records are zeroed
 * by SecureZeroMemory, whose writes no compiler turns into a call of memset, which a host
 * with no C runtime may lack. */
#include "programs/kit/ChildProcess.h"

#include "programs/kit/Text.h"

/* The job's limits: one process (the child), none started by it; a crash ends the process
 * rather than waiting at a dialog; closing the job ends what is in it; and no reach into the
 * user's desktop, clipboard or settings. */
static HANDLE ConfiningJob(void) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    JOBOBJECT_BASIC_UI_RESTRICTIONS ui;
    HANDLE job = CreateJobObjectW(NULL, NULL);
    if (job == NULL) return NULL;
    SecureZeroMemory(&limits, sizeof limits);
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_ACTIVE_PROCESS |
                                              JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
                                              JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    limits.BasicLimitInformation.ActiveProcessLimit = 1;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return NULL;
    }
    ui.UIRestrictionsClass = JOB_OBJECT_UILIMIT_DESKTOP | JOB_OBJECT_UILIMIT_DISPLAYSETTINGS |
                             JOB_OBJECT_UILIMIT_EXITWINDOWS | JOB_OBJECT_UILIMIT_GLOBALATOMS |
                             JOB_OBJECT_UILIMIT_HANDLES | JOB_OBJECT_UILIMIT_READCLIPBOARD |
                             JOB_OBJECT_UILIMIT_SYSTEMPARAMETERS |
                             JOB_OBJECT_UILIMIT_WRITECLIPBOARD;
    /* Not every system takes these (Wine does not); the process limits above are what
     * matter. */
    SetInformationJobObject(job, JobObjectBasicUIRestrictions, &ui, sizeof ui);
    return job;
}

/* "zv-child-" and the process id and a serial: a desktop no other run shares. */
static void DesktopName(WCHAR* name) {
    static unsigned serial;
    Text t = {NULL, 0, 0};
    size_t i;
    PutText(&t, "zv-child-");
    PutNumber(&t, GetCurrentProcessId());
    PutText(&t, "-");
    PutNumber(&t, ++serial);
    for (i = 0; i <= t.length; ++i) name[i] = (WCHAR)(unsigned char)t.text[i];
    Drop(&t);
}

int ZvStartChild(ZvChild* child, const WCHAR* program, const WCHAR* command, int confined) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    HANDLE writeEnd = NULL;
    STARTUPINFOW start;
    PROCESS_INFORMATION process;
    WCHAR desktop[48];
    WCHAR* line;
    size_t n = 0, i;
    int started;
    SecureZeroMemory(child, sizeof *child);
    if (!CreatePipe(&child->readEnd, &writeEnd, &inherit, 0)) return 0;
    SetHandleInformation(child->readEnd, HANDLE_FLAG_INHERIT, 0);
    SecureZeroMemory(&start, sizeof start);
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = writeEnd;
    start.hStdError = writeEnd;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    if (confined) {
        child->job = ConfiningJob();
        DesktopName(desktop);
        child->desktop = CreateDesktopW(desktop, NULL, NULL, 0, GENERIC_ALL, NULL);
        if (child->desktop != NULL) start.lpDesktop = desktop;
    }
    /* CreateProcessW may write into the command line. */
    while (command[n] != 0) ++n;
    line = (WCHAR*)HeapAlloc(GetProcessHeap(), 0, (n + 1) * sizeof(WCHAR));
    if (line == NULL) {
        CloseHandle(writeEnd);
        ZvEndChild(child);
        return 0;
    }
    for (i = 0; i <= n; ++i) line[i] = command[i];
    started = CreateProcessW(program, line, NULL, NULL, TRUE,
                             CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_BREAKAWAY_FROM_JOB, NULL,
                             NULL, &start, &process) ||
              CreateProcessW(program, line, NULL, NULL, TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                             NULL, NULL, &start, &process);
    HeapFree(GetProcessHeap(), 0, line);
    CloseHandle(writeEnd);
    if (!started) {
        ZvEndChild(child);
        return 0;
    }
    child->process = process.hProcess;
    /* Confined before it runs a single instruction of its own; a child that cannot be put in
     * the job is not run. */
    if (confined &&
        (child->job == NULL || !AssignProcessToJobObject(child->job, process.hProcess))) {
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        ZvEndChild(child);
        return 0;
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    return 1;
}

long ZvReadChild(ZvChild* child, char* out, DWORD room) {
    DWORD there = 0, got = 0;
    if (!PeekNamedPipe(child->readEnd, NULL, 0, NULL, &there, NULL)) return -1;
    if (there == 0) return 0;
    if (!ReadFile(child->readEnd, out, there < room ? there : room, &got, NULL)) return -1;
    return (long)got;
}

int ZvChildEnded(ZvChild* child, DWORD* code) {
    if (WaitForSingleObject(child->process, 0) != WAIT_OBJECT_0) return 0;
    GetExitCodeProcess(child->process, code);
    return 1;
}

void ZvEndChild(ZvChild* child) {
    if (child->process != NULL) {
        if (WaitForSingleObject(child->process, 0) != WAIT_OBJECT_0) {
            TerminateProcess(child->process, 1);
            WaitForSingleObject(child->process, 5000);
        }
        CloseHandle(child->process);
    }
    if (child->job != NULL) CloseHandle(child->job);
    if (child->readEnd != NULL) CloseHandle(child->readEnd);
    if (child->desktop != NULL) CloseDesktop(child->desktop);
    SecureZeroMemory(child, sizeof *child);
}

DWORD ZvRunChild(const WCHAR* program, const WCHAR* command, int confined, char* out, DWORD room,
                 DWORD wait) {
    ZvChild child;
    DWORD got = 0, code = STILL_ACTIVE;
    const DWORD began = GetTickCount();
    int ended = 0;
    out[0] = 0;
    if (!ZvStartChild(&child, program, command, confined)) return STILL_ACTIVE;
    for (;;) {
        const long n = got + 1 < room ? ZvReadChild(&child, out + got, room - 1 - got) : 0;
        if (n > 0) {
            got += (DWORD)n;
            continue;
        }
        /* Once ended, what it wrote is all in the pipe: read until it is empty. */
        if (n < 0 || ended) break;
        ended = ZvChildEnded(&child, &code);
        if (!ended) {
            if (GetTickCount() - began > wait) break;
            Sleep(10);
        }
    }
    out[got] = 0;
    if (!ended) ZvChildEnded(&child, &code);
    ZvEndChild(&child);
    return code;
}
