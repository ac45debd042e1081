/* RequestRecorders: the DLL's requests that would act outside it, the message box and the
 * shell request in their ANSI and wide forms, recorded from its import slots and never shown
 * or carried out; and whether such a request asked what the DLL must ask (MessageTexts.h).
 * zeruviva-check and the Wine hosts put the same recorders in; each says through its sinks
 * what it keeps of a request. No C runtime. */
#ifndef ZERUVIVA_PROGRAMS_KIT_REQUESTRECORDERS_H
#define ZERUVIVA_PROGRAMS_KIT_REQUESTRECORDERS_H

#include <windows.h>

#include "programs/kit/Text.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A message box the DLL asked for; the wide form's texts in this process's code page. A
 * text the DLL passed as null is null here. */
typedef struct {
    HWND owner;
    const char* text;
    const char* caption;
    UINT style;
} SeenBox;

/* A shell request the DLL made, as SeenBox has its texts. */
typedef struct {
    HWND owner;
    const char* verb;
    const char* file;
    const char* parameters;
    const char* directory;
    INT show;
} SeenShell;

/* The sinks may be called from many threads at once. The box's answer is IDOK; the shell
 * request's is what its sink returns. */
typedef void (*BoxSink)(const SeenBox* box, void* context);
typedef HINSTANCE (*ShellSink)(const SeenShell* shell, void* context);
/* What a recorded shell request answers unless its sink carries it out: a success. */
#define ZV_RECORDED_SHELL_ANSWER ((HINSTANCE)(ULONG_PTR)42)

/* From now on every recorded request goes to these, each with `context`. */
void RecordRequestsInto(BoxSink box, ShellSink shell, void* context);

/* The recorder for `function` from `dll` (the DLL's name in any letter case), null where
 * there is none. */
void* RequestRecorderFor(const char* dll, const char* function);
/* Puts the recorders into `module`'s slots; whether it has the ANSI box's and the ANSI
 * shell request's, the two the DLL makes. */
int PutRequestRecorders(HMODULE module);

/* Whether the box has no owner and the caption and style the DLL's boxes have. */
int BoxAskedWell(const SeenBox* box);
/* Whether every argument of the request but its file is what the DLL must pass; in `wrong`
 * (when not null), each one that is not, "; " and what was asked and what was expected. */
int ShellAskedWell(const SeenShell* shell, Text* wrong);

#ifdef __cplusplus
}
#endif

#endif /* ZERUVIVA_PROGRAMS_KIT_REQUESTRECORDERS_H */
