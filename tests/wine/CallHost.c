/* CallHost: loads zeruviva.dll, calls LaunchPDF("guide.pdf") once with the DLL's
 * ShellExecuteA and MessageBoxA import slots patched to recorders, and prints what the call
 * asked: "open FILE" or "box TEXT". Whatever settings the process sees are the DLL's: the
 * host writes none. It has an entry point of its own and no C runtime, so that it builds for
 * every architecture. */
#include <windows.h>

#include "programs/kit/ImportSlots.h"
#include "programs/kit/Text.h"
#include "zeruviva.h"

static Text g_said;

static void Say(const char* text) {
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (DWORD)Length(text), &written, NULL);
}

static HINSTANCE WINAPI RecordShell(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                    LPCSTR directory, INT show) {
    (void)owner;
    (void)parameters;
    (void)directory;
    (void)show;
    PutText(&g_said, verb);
    PutText(&g_said, " ");
    PutText(&g_said, file);
    PutText(&g_said, "\r\n");
    return (HINSTANCE)(ULONG_PTR)42;
}

static int WINAPI RecordBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    (void)owner;
    (void)caption;
    (void)style;
    PutText(&g_said, "box ");
    PutText(&g_said, text);
    PutText(&g_said, "\r\n");
    return IDOK;
}

void HostMain(void) {
    HMODULE module = LoadLibraryA("zeruviva.dll");
    LaunchPDFFunction launch =
        module != NULL ? (LaunchPDFFunction)(void*)GetProcAddress(module, "LaunchPDF") : NULL;
    if (launch == NULL ||
        PatchImport(module, "shell32.dll", "ShellExecuteA", (void*)RecordShell) == NULL ||
        PatchImport(module, "user32.dll", "MessageBoxA", (void*)RecordBox) == NULL) {
        Say("zeruviva.dll does not load with its imports\r\n");
        ExitProcess(1);
    }
    launch("guide.pdf");
    Say(g_said.text != NULL ? g_said.text : "nothing asked\r\n");
    ExitProcess(0);
}
