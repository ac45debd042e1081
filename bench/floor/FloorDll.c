/* The floor DLL: exactly zeruviva.dll's imports and module entry point, and no work at all.
 * bench/run builds it with the same options as zeruviva.dll, so that the DLL's size is
 * measured against the least a DLL with these bindings can weigh, in the same run. The
 * imports are the DLL's own list (release/dll-facts), which the build writes into
 * FloorImports.inc; C, so that each name is the one function of the system's headers. */
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <wchar.h>

/* Taking each function's address makes the linker bind it, as a call would. */
#define ZERUVIVA_FLOOR_IMPORT(function) (void*)&function,
__declspec(dllexport) void* const kFloorImports[] = {
#include "FloorImports.inc"
};

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    (void)module;
    (void)reason;
    (void)reserved;
    return TRUE;
}
