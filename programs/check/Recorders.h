/* Recorders: what zeruviva-check puts into the DLL's import slots. The message box and the
 * shell request, in their ANSI and wide forms, are recorded, never shown or carried out
 * (RequestRecorders.h); the
 * settings lookup reads the runner's own settings file through the real profile API; the C
 * runtime's heap pair goes to the checked heap (CheckedHeap.h); the lead bytes, the
 * conversion to UTF-16, the full path, the shell's expansion, the settings lookup and the
 * status query can be answered in a code page of the row's. Every other import this release's DLL does not have (the one list, which
 * cmake/DllOwnImports.cmake writes from release/dll-facts) gets a trap. */
#ifndef ZERUVIVA_TOOLS_CHECK_RECORDERS_H
#define ZERUVIVA_TOOLS_CHECK_RECORDERS_H

#include <windows.h>

#include "programs/kit/Text.h"

/* What the recorders saw since ForgetCalls; they may be called from many threads. */
typedef struct {
    CRITICAL_SECTION lock;
    int boxes;
    int shells;
    Text seen;           /* the last box's text, or the last file the shell was asked to open */
    int seenWell;        /* every argument of the last request but the texts as they must be */
    Text wrongArguments; /* those that were not, each "; " and what was asked and expected */
    int settingsAsked;   /* lookups of the settings file */
    int settingsWell;    /* each of them asked for "tavo.ini" */
    /* When set, every request's file and every box's text is compared with these, and
     * `wrong` counts those that differ. */
    const char* expectedFile;
    const char* expectedText;
    int wrong;
} Calls;
extern Calls g_calls;

void StartRecording(void);
void ForgetCalls(void);
/* The settings file the lookups read instead of the Windows directory's; null: the
 * Windows directory's own, as the DLL asks (--system). */
void ReadSettingsFrom(const char* path);
/* From now on each settings lookup, once the platform has answered, changes `guard`, as an
 * overrun of the value area the DLL handed it would change the copy in the DLL's frame. */
void DamageAfterLookup(volatile ULONG_PTR* guard);
/* From now on the DLL's ANSI functions are answered in `codePage` (0: this process's own). */
void AnswerInCodePage(unsigned codePage);

/* Loads the DLL at `path` and puts the recorders into its slots, and a trap into the slot of
 * every other import this release's DLL does not have; null, and in `why` (when not null) the
 * reason, when it is no DLL of this processor, does not load, or lacks one of the slots. */
HMODULE LoadRecorded(const char* path, Text* why);
/* Why the file at `path` is no DLL of this processor, in `why`; nothing when it is one. */
void WhyNotLoadable(const char* path, Text* why);
/* The import row: exactly the functions this release's DLL imports, each other one named. */
void CheckImports(HMODULE module);

/* The exit code of a process whose DLL called a trapped import, after the trap's record. */
#define ZV_CHECK_TRAPPED 0x5A56u

#endif /* ZERUVIVA_TOOLS_CHECK_RECORDERS_H */
