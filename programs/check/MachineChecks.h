/* MachineChecks: what the system does with the DLL on this machine, which tests under Wine
 * cannot show: ASLR, Control Flow Guard, the stack guard's per-process value, the shadow
 * stack, the code page, the signature and the version resource. Each is one line; what the
 * system does not do is skipped with the reason, under Wine included. */
#ifndef ZERUVIVA_TOOLS_CHECK_MACHINECHECKS_H
#define ZERUVIVA_TOOLS_CHECK_MACHINECHECKS_H

#include <windows.h>

/* What another process saw of the same DLL (zeruviva-check --image-facts). */
typedef struct {
    int known;
    ULONG_PTR base;
    ULONG_PTR cookie;
} ImageFacts;

/* How many processes besides the one with the rows show the DLL's place and its stack guard's
 * value. */
#define kOtherProcesses 4

/* The line another process prints: the DLL's base and its stack guard's value. */
void SayImageFacts(const char* dll);
/* Run by the watching process: each in a confined process of its own. */
ImageFacts ImageFactsOfAnotherProcess(const char* self, const char* dll);

int UnderWine(void);
void CheckCodePage(void);
void CheckMachine(HMODULE module, const char* dll, const char* self,
                  const ImageFacts others[kOtherProcesses]);

#endif /* ZERUVIVA_TOOLS_CHECK_MACHINECHECKS_H */
