/* FaultyDll: a stand-in for zeruviva.dll with one fault, chosen by ZV_FAULT, for the tests that
 * see zeruviva-check fail on a DLL it is handed: it imports what the real DLL does (so that
 * the check loads it), and its LaunchPDF shows the missing-setting box, as the real DLL does
 * when no settings file is found, and then does what its fault names. No C runtime. */
#include <windows.h>

#include "programs/cases/MessageTexts.h"

#define ZV_FAULT_SHELL_WIDE 1 /* asks the shell to open a manual through ShellExecuteW */
#define ZV_FAULT_BOX_WIDE 2   /* shows its box through MessageBoxW */
#define ZV_FAULT_CRASH 3      /* writes through a null pointer */
#define ZV_FAULT_HANG 4       /* never returns */
#define ZV_FAULT_HEAP 5       /* takes a block from the process heap and keeps it */
#define ZV_FAULT_CDECL 6      /* an export that leaves its argument on the stack (x86) */
#define ZV_FAULT_WRITE 7      /* writes a log file in the root of the drive */

void* __cdecl malloc(size_t size);
void __cdecl free(void* block);

/* The imports the real DLL's rows need, each referenced so that it is imported. */
static void* volatile g_imports[] = {(void*)malloc, (void*)free, (void*)GetPrivateProfileStringA,
                                     (void*)ShellExecuteA, (void*)MessageBoxA};
void* volatile g_sink;

#if ZV_FAULT == ZV_FAULT_CDECL
#define ZV_EXPORT_CONVENTION __cdecl
#else
#define ZV_EXPORT_CONVENTION WINAPI
#endif

__declspec(dllexport) int ZV_EXPORT_CONVENTION LaunchPDF(const char* name) {
    g_sink = g_imports[(ULONG_PTR)name % 5];
#if ZV_FAULT == ZV_FAULT_BOX_WIDE
    MessageBoxW(NULL, L"Unable to get \"PDFS\" entry.", L"" ZV_EXPECTED_CAPTION, MB_ICONERROR);
#else
    MessageBoxA(NULL, ZV_EXPECTED_MISSING_SETTING, ZV_EXPECTED_CAPTION, MB_ICONERROR);
#endif
#if ZV_FAULT == ZV_FAULT_SHELL_WIDE
    ShellExecuteW(NULL, L"open", L"c:\\guide.pdf", NULL, L"c:\\", SW_RESTORE);
#elif ZV_FAULT == ZV_FAULT_CRASH
    *(volatile int*)(ULONG_PTR)name = 0;
    *(volatile int*)0 = 1;
#elif ZV_FAULT == ZV_FAULT_HANG
    for (;;) {
        __asm__ volatile("" ::: "memory");
    }
#elif ZV_FAULT == ZV_FAULT_HEAP
    HeapAlloc(GetProcessHeap(), 0, 64);
#elif ZV_FAULT == ZV_FAULT_WRITE
    CloseHandle(CreateFileA("c:\\zv-faulty-log.txt", GENERIC_WRITE, 0, NULL, OPEN_ALWAYS, 0, NULL));
#endif
    return 0;
}

BOOL WINAPI FaultyEntry(HINSTANCE module, DWORD reason, LPVOID reserved) {
    (void)module;
    (void)reason;
    (void)reserved;
    return TRUE;
}
