// The floor DLL: exactly zeruviva.dll's imports and module entry point, and no work at all.
// bench/run builds it with the same options as zeruviva.dll, so that the DLL's size is
// measured against the least a DLL with these bindings can weigh, in the same run.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

// Taking each function's address makes the linker bind it, as a call would.
extern "C" __declspec(dllexport) void* const kFloorImports[] = {
    reinterpret_cast<void*>(&GetPrivateProfileStringA),
    reinterpret_cast<void*>(&GetFullPathNameA),
    reinterpret_cast<void*>(&lstrlenA),
    reinterpret_cast<void*>(&MessageBoxA),
    reinterpret_cast<void*>(&ShellExecuteA),
    reinterpret_cast<void*>(&CoInitializeEx),
    reinterpret_cast<void*>(&CoUninitialize),
    reinterpret_cast<void*>(&_vsnprintf),
    reinterpret_cast<void*>(static_cast<char* (*)(const char*, const char*)>(&::strstr)),
    reinterpret_cast<void*>(static_cast<char* (*)(const char*, int)>(&::strchr)),
    reinterpret_cast<void*>(&std::atoi),
    reinterpret_cast<void*>(&std::wcslen),
    reinterpret_cast<void*>(&std::malloc),
    reinterpret_cast<void*>(&std::free),
    reinterpret_cast<void*>(&std::memmove),
    reinterpret_cast<void*>(&std::strlen),
    reinterpret_cast<void*>(static_cast<int (*)(const char*, struct _stat*)>(&_stat)),
};

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
