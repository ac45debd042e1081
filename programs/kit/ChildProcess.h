/* ChildProcess: a child process started and its pipe read, for the programs with no C runtime
 * that watch what another process does: the child's standard output and error are one pipe
 * this end reads without waiting; a confined child runs in a job that lets it start no
 * process and ends it when the job is closed, on a desktop of its own, so that nothing it
 * shows reaches the user and nothing it starts runs. */
#ifndef ZERUVIVA_PROGRAMS_KIT_CHILDPROCESS_H
#define ZERUVIVA_PROGRAMS_KIT_CHILDPROCESS_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    HANDLE process;
    HANDLE job;     /* confined children only */
    HDESK desktop;  /* confined children only, when the system gives one */
    HANDLE readEnd; /* the child's standard output and error */
} ZvChild;

/* Starts `program` with the command line `command`; 0 when it cannot be started. With
 * `confined`, the job and the desktop. */
int ZvStartChild(ZvChild* child, const WCHAR* program, const WCHAR* command, int confined);
/* Reads what the child has written and is there now into `out` (at most `room` bytes); the
 * number of bytes, 0 when nothing is there yet, -1 once the pipe is closed and empty. */
long ZvReadChild(ZvChild* child, char* out, DWORD room);
/* Whether the child has ended; its exit code then in `*code`. */
int ZvChildEnded(ZvChild* child, DWORD* code);
/* Ends the child if it still runs (and, confined, whatever else is in its job), and closes
 * every handle. */
void ZvEndChild(ZvChild* child);
/* Everything the child writes until it ends or `wait` milliseconds pass, into `out` (at most
 * `room` - 1 bytes and a NUL); the child is ended then. Its exit code, or STILL_ACTIVE. */
DWORD ZvRunChild(const WCHAR* program, const WCHAR* command, int confined, char* out, DWORD room,
                 DWORD wait);

#ifdef __cplusplus
}
#endif

#endif /* ZERUVIVA_PROGRAMS_KIT_CHILDPROCESS_H */
