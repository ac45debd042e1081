/* GuardRow: the stack guard changed during a call (GuardRow.h). */
#include "programs/check/GuardRow.h"

#include <windows.h>

#include "programs/cases/RowFixture.h"
#include "programs/check/Recorders.h"
#include "programs/kit/ChildProcess.h"
#include "programs/kit/Report.h"
#include "programs/kit/StackCookie.h"
#include "programs/kit/Text.h"
#include "zeruviva.h"

#define kStackBufferOverrun 0xC0000409u

/* The exit code tells the watching process how far the child came: 2 when the DLL does not load or
   has no LaunchPDF, 3 when no cookie is found, 0 when the call came back. The null launch is
   tested first, so a DLL that did not load ends with 2 and not 3. */
void GuardChild(const char* own, const char* dll) {
    char* manuals = ZvJoin(own, "\\guard", "");
    char* guide = ZvJoin(manuals, "\\guide.pdf", "");
    char* contents = ZvJoin("[help]\npdfs=", manuals, "\n");
    char* settings = ZvJoin(own, "\\guard.ini", "");
    HMODULE module;
    LaunchPDFFunction launch;
    volatile ULONG_PTR* guard;
    ReportAsRecords();
    StartRecording();
    ZvMakeFile(guide);
    ZvWriteSettings(settings, contents);
    ReadSettingsFrom(settings);
    module = LoadRecorded(dll, NULL);
    launch = module != NULL ? (LaunchPDFFunction)(void*)GetProcAddress(module, "LaunchPDF") : NULL;
    guard = module != NULL ? ZvStackCookieOf(module) : NULL;
    if (launch == NULL) ExitProcess(2);
    if (guard == NULL) ExitProcess(3);
    /* This needs the loaded module, since the cookie's address lies in it, and must come before
       the call, whose settings lookup sets off the change. */
    DamageAfterLookup(guard);
    launch("guide.pdf");
    ReportRecord('C', "the call came back");
    ExitProcess(0);
}

void CheckGuardRow(const char* self, const char* own, const char* dll) {
    static const char kWhat[] =
        "a stack guard changed during a call ends the process with STATUS_STACK_BUFFER_OVERRUN "
        "before the call returns";
    Text command = {NULL, 0, 0}, detail = {NULL, 0, 0};
    char output[1024];
    WCHAR *program, *line;
    /* If a path cannot be widened the child is never run: this value and the empty output then
       lead to the failure text for a call that could not be made. */
    DWORD code = STILL_ACTIVE;
    output[0] = 0;
    int changed, returned;
    PutText(&command, "\"");
    PutText(&command, self);
    PutText(&command, "\" --guard-child \"");
    PutText(&command, own);
    PutText(&command, "\" \"");
    PutText(&command, dll);
    PutText(&command, "\"");
    program = Widened(self);
    line = Widened(command.text);
    if (program != NULL && line != NULL)
        code = ZvRunChild(program, line, 1, output, sizeof output, 60000);
    /* A record is known by its letter at the start of a line, so the first line needs a test of
       its own, and a D or C inside a sentence does not count. */
    changed = StartsWith(output, "D") || Contains(output, "\nD");
    returned = Contains(output, "\nC") || StartsWith(output, "C");
    /* The exit code alone is not enough: the D record shows that the guard was changed first, and
       the missing C record that the call did not return. */
    if (code == kStackBufferOverrun && changed && !returned) {
        Report(kPassed, kWhat,
               "the guard the load configuration names was changed during the "
               "settings lookup: 0xc0000409");
    } else {
        if (code == 3) {
            PutText(&detail, "the DLL's load configuration names no stack-guard cookie");
        } else if (code == 2 || !changed) {
            PutText(&detail, "the call could not be made with the guard changed during it");
        } else if (returned) {
            PutText(&detail,
                    "the call came back with the guard changed: the DLL's code checks "
                    "another guard, or none");
        } else {
            PutText(&detail, "the process ended with ");
            PutHex(&detail, code);
        }
        Report(kFailed, kWhat, detail.text);
    }
    FreeWide(program);
    FreeWide(line);
    Drop(&command);
    Drop(&detail);
}
