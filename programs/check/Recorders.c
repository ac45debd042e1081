/* Recorders: the functions put into the DLL's import slots (Recorders.h). */
#include "programs/check/Recorders.h"

#include "programs/cases/MessageTexts.h"
#include "programs/check/CheckedHeap.h"
#include "programs/kit/ImportSlots.h"

Calls g_calls;
static const char* g_settings;

void StartRecording(void) { InitializeCriticalSection(&g_calls.lock); }

void ForgetCalls(void) {
    EnterCriticalSection(&g_calls.lock);
    g_calls.boxes = g_calls.shells = 0;
    g_calls.seenWell = 0;
    g_calls.settingsAsked = 0;
    g_calls.settingsWell = 1;
    g_calls.wrong = 0;
    Clear(&g_calls.seen);
    LeaveCriticalSection(&g_calls.lock);
}

void ReadSettingsFrom(const char* path) { g_settings = path; }

static int WINAPI RecordBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    EnterCriticalSection(&g_calls.lock);
    ++g_calls.boxes;
    Clear(&g_calls.seen);
    PutText(&g_calls.seen, text);
    g_calls.seenWell = owner == NULL && Same(caption, ZV_EXPECTED_CAPTION) && style == 0x10;
    if (g_calls.expectedText != NULL && !(g_calls.seenWell && Same(text, g_calls.expectedText)))
        ++g_calls.wrong;
    LeaveCriticalSection(&g_calls.lock);
    return IDOK;
}

static HINSTANCE WINAPI RecordShell(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                    LPCSTR directory, INT show) {
    EnterCriticalSection(&g_calls.lock);
    ++g_calls.shells;
    Clear(&g_calls.seen);
    PutText(&g_calls.seen, file);
    g_calls.seenWell = owner == NULL && Same(verb, "open") && parameters == NULL &&
                       Same(directory, "c:\\") && show == 9;
    if (g_calls.expectedFile != NULL && !(g_calls.seenWell && Same(file, g_calls.expectedFile)))
        ++g_calls.wrong;
    LeaveCriticalSection(&g_calls.lock);
    return (HINSTANCE)(ULONG_PTR)42;
}

static DWORD WINAPI ReadSettings(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR value,
                                 DWORD size, LPCSTR file) {
    EnterCriticalSection(&g_calls.lock);
    ++g_calls.settingsAsked;
    g_calls.settingsWell = g_calls.settingsWell && Same(file, "tavo.ini");
    LeaveCriticalSection(&g_calls.lock);
    return GetPrivateProfileStringA(section, key, fallback, value, size,
                                    g_settings != NULL ? g_settings : file);
}

/* Debian's Wine for ARM64 has no PE modules: its msvcrt is Linux code, whose _vsnprintf
 * takes the Linux ARM64 va_list, a record of five fields passed by address. Windows ARM64
 * code passes a plain pointer to its variadic arguments, all in 8-byte slots. This adapter,
 * put into the DLL's _vsnprintf slot only under Wine on ARM64, hands the Linux function a
 * record that reads every argument from that pointer. Windows itself needs none of this. */
#if defined(__aarch64__)
typedef struct {
    void* stack;
    void* generalTop;
    void* vectorTop;
    int generalOffset;
    int vectorOffset;
} LinuxVaList;
typedef int (*LinuxPrint)(char* buffer, size_t size, const char* format, LinuxVaList* args);
static LinuxPrint g_wineprint;

static int AdaptedPrint(char* buffer, size_t size, const char* format, va_list args) {
    LinuxVaList linux = {(void*)args, NULL, NULL, 0, 0};
    return g_wineprint(buffer, size, format, &linux);
}
#endif

HMODULE LoadRecorded(const char* path) {
    HMODULE module = LoadLibraryA(path);
    if (module == NULL) return NULL;
    if (PatchImport(module, "msvcrt.dll", "malloc", (void*)CheckedAllocate) == NULL ||
        PatchImport(module, "msvcrt.dll", "free", (void*)CheckedRelease) == NULL ||
        PatchImport(module, "user32.dll", "MessageBoxA", (void*)RecordBox) == NULL ||
        PatchImport(module, "shell32.dll", "ShellExecuteA", (void*)RecordShell) == NULL ||
        PatchImport(module, "kernel32.dll", "GetPrivateProfileStringA", (void*)ReadSettings) ==
            NULL) {
        FreeLibrary(module);
        return NULL;
    }
#if defined(__aarch64__)
    if (GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != NULL) {
        void* print = PatchImport(module, "msvcrt.dll", "_vsnprintf", (void*)AdaptedPrint);
        if (print != (void*)AdaptedPrint) g_wineprint = (LinuxPrint)print;
    }
#endif
    return module;
}
