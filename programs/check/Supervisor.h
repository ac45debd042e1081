/* Supervisor: the DLL never runs in the process that gives the verdict. The checks with the
 * DLL loaded run in a child, this program again (zeruviva-check --child ...), confined
 * (ChildProcess.h): in a job that lets it start no process, on a desktop of its own, with a
 * time limit on each step. The child's lines come over its pipe as records (Report.h); this
 * process reports each as it comes and, whatever the child does (crashes, hangs, exits, calls
 * an import that is trapped), a line that says what became of it. */
#ifndef ZERUVIVA_PROGRAMS_CHECK_SUPERVISOR_H
#define ZERUVIVA_PROGRAMS_CHECK_SUPERVISOR_H

/* The longest one step of the child (the load cycles, a row) may take, in seconds. */
#define kStepLimitSeconds 60

/* Runs the checks of the DLL at `dll` in a child, with `own` its folder and `system` whether
 * the rows read the Windows directory's settings file; the exit code it comes to (2 when the
 * DLL does not load; 0 otherwise, the failed lines deciding the rest). */
int Supervise(const char* self, const char* dll, const char* own, int system);

#endif /* ZERUVIVA_PROGRAMS_CHECK_SUPERVISOR_H */
