/* Supervisor: the child run, watched (Supervisor.h). */
#include "programs/check/Supervisor.h"

#include <windows.h>

#include "programs/check/MachineChecks.h"
#include "programs/check/Recorders.h"
#include "programs/kit/ChildProcess.h"
#include "programs/kit/Report.h"
#include "programs/kit/Text.h"

/* What became of the child, as the records and its end tell. */
typedef struct {
    /* Empty until the first step record arrives; PutStep then says "its start" instead. */
    Text step;    /* the step it was in */
    Text trapped; /* the trapped import it called */
    int ended;    /* it sent its end record */
    int unloaded; /* the DLL did not load */
} Progress;

/* Sorts one record, already cut at its newline and ended by a NUL, by its first letter: results
   are passed on at once, the others only change `p`, which the verdict is drawn from after the
   child is gone. An empty record or an unlisted letter changes nothing. */
static void Take(Progress* p, const char* record) {
    if (record[0] == 'R') {
        Relay(record);
    } else if (record[0] == 'S') {
        RecordText(&p->step, record);
    } else if (record[0] == 'T') {
        RecordText(&p->trapped, record);
    } else if (record[0] == 'L') {
        p->unloaded = 1;
    } else if (record[0] == 'E') {
        p->ended = 1;
    }
}

/* The names of the codes a crashed process ends with. */
static const char* CrashName(DWORD code) {
    switch (code) {
    case 0xC0000005:
        return "an access violation";
    case 0xC00000FD:
        return "a stack overflow";
    case 0xC0000409:
        return "the stack guard's end of a damaged stack";
    case 0xC000001D:
        return "an illegal instruction";
    case 0xC0000094:
        return "a division by zero";
    case 0xC0000096:
        return "a privileged instruction";
    case 0x80000003:
        return "a breakpoint";
    case 0xC0000374:
        return "a damaged heap";
    case 0xC0000602:
        return "a fail-fast exception";
    /* An unlisted code has no name; the caller then prints its hexadecimal value alone. */
    default:
        return NULL;
    }
}

static void PutStep(Text* t, const Progress* p) {
    PutText(t, " in \"");
    PutText(t, p->step.length > 0 ? p->step.text : "its start");
    PutText(t, "\"");
}

/* Builds the child's command line, reads its records until it ends or one step overruns, then
   reports a single line on its fate. Returns 1 when no child could be started. */
int Supervise(const char* self, const char* dll, const char* own, int system) {
    static const char kWhat[] =
        "the DLL ran every check to its end, in a process of its own that starts no other and "
        "shows nothing";
    ImageFacts others[kOtherProcesses];
    Text command = {NULL, 0, 0}, pending = {NULL, 0, 0}, detail = {NULL, 0, 0};
    Progress p;
    ZvChild child;
    WCHAR *program, *line;
    /* STILL_ACTIVE is not zero, so a child whose exit code was never obtained cannot count as
       passed. */
    DWORD code = STILL_ACTIVE, stepBegan;
    int i, ended = 0, hung = 0, started;
    ZeroMemory(&p, sizeof p);
    /* The child's crash ends it with its code, at no dialog; the error mode is inherited. */
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    for (i = 0; i < kOtherProcesses; ++i) others[i] = ImageFactsOfAnotherProcess(self, dll);
    /* With `system` set, one known process and one unknown, the line reads: "self" --child 1 "own"
       "base:cookie,-" "dll". The dash keeps an unknown process's place in the list. */
    PutText(&command, "\"");
    PutText(&command, self);
    PutText(&command, system ? "\" --child 1 \"" : "\" --child 0 \"");
    PutText(&command, own);
    PutText(&command, "\" \"");
    for (i = 0; i < kOtherProcesses; ++i) {
        if (i > 0) PutText(&command, ",");
        if (!others[i].known) {
            PutText(&command, "-");
            continue;
        }
        PutHex(&command, others[i].base);
        PutText(&command, ":");
        PutHex(&command, others[i].cookie);
    }
    PutText(&command, "\" \"");
    PutText(&command, dll);
    PutText(&command, "\"");
    /* The child is started only if both conversions succeeded. ZvStartChild releases what it
       opened when it fails, so the failure path below has no child to end. */
    program = Widened(self);
    line = Widened(command.text);
    started = program != NULL && line != NULL && ZvStartChild(&child, program, line, 1);
    FreeWide(program);
    FreeWide(line);
    Drop(&command);
    if (!started) {
        Report(kFailed, kWhat,
               "no process can be started for it in a job of its own (the check runs the DLL "
               "in no other)");
        return 1;
    }
    stepBegan = GetTickCount();
    Put(&pending, "", 0);
    for (;;) {
        static char buffer[4096];
        const long n = ZvReadChild(&child, buffer, sizeof buffer);
        if (n > 0) {
            size_t start = 0, k;
            /* A read may stop in the middle of a record, so bytes gather here until their newline
               comes. */
            Put(&pending, buffer, (size_t)n);
            for (k = 0; k < pending.length; ++k) {
                if (pending.text[k] != '\n') continue;
                pending.text[k] = 0;
                /* Only a step record restarts the clock; results within a step do not extend its
                   time. */
                if (pending.text[start] == 'S') stepBegan = GetTickCount();
                Take(&p, pending.text + start);
                start = k + 1;
            }
            /* Keeps the unfinished tail: after "S one\nR tw", `start` is 6 and "R tw" waits for
               the next read. `pending` takes over the buffer of `rest`, which is therefore not
               dropped. */
            if (start > 0) {
                Text rest = {NULL, 0, 0};
                Put(&rest, pending.text + start, pending.length - start);
                Drop(&pending);
                pending = rest;
            }
            continue;
        }
        /* Once it has ended, all it wrote is in the pipe: read to the end first. */
        if (n < 0 || ended) break;
        ended = ZvChildEnded(&child, &code);
        if (!ended) {
            /* The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to
               0x100 is 512 ms. */
            if (GetTickCount() - stepBegan > kStepLimitSeconds * 1000u) {
                hung = 1;
                break;
            }
            Sleep(20);
        }
    }
    /* The pipe can close before the process is seen to end, so its exit code is asked for once
       more. */
    if (!ended && !hung) ended = ZvChildEnded(&child, &code);
    ZvEndChild(&child);
    /* Both are needed: an exit with code 0 before the end record means that checks were left out. */
    if (p.ended && code == 0) {
        Report(kPassed, kWhat, "a job that lets it start no process, a desktop of its own");
    } else {
        PutText(&detail, "the DLL's process ");
        /* A hung child comes first, as its code is still STILL_ACTIVE; a trapped call comes before
           the exit code, so that the import is named whatever code the process ended with. */
        if (hung) {
            PutText(&detail, "was still");
            PutStep(&detail, &p);
            PutText(&detail, " after ");
            PutNumber(&detail, kStepLimitSeconds);
            PutText(&detail, " s, and was ended there");
        } else if (p.trapped.length > 0) {
            PutText(&detail, "called ");
            PutText(&detail, p.trapped.text);
            PutStep(&detail, &p);
            PutText(&detail,
                    ", which this release's DLL does not import, and was ended before the "
                    "system was reached");
        } else if (code >= 0xC0000000u || code == 0x80000003u) {
            const char* name = CrashName(code);
            PutText(&detail, "crashed");
            PutStep(&detail, &p);
            PutText(&detail, ": ");
            PutHex(&detail, code);
            if (name != NULL) {
                PutText(&detail, ", ");
                PutText(&detail, name);
            }
        } else {
            PutText(&detail, "exited");
            PutStep(&detail, &p);
            PutText(&detail, " with code ");
            PutNumber(&detail, code);
        }
        PutText(&detail, "; the checks after it did not run");
        Report(kFailed, kWhat, detail.text);
    }
    Drop(&detail);
    Drop(&pending);
    Drop(&p.step);
    Drop(&p.trapped);
    return p.unloaded ? 2 : 0;
}
