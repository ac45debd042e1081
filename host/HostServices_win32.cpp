// The host services over Win32 and the C runtime (msvcrt): what zeruviva.dll calls.
//
// Each entry forwards to the platform with the caller's arguments. Two additions: the shell
// request runs inside a COM apartment, as the shell requires, and the formatted print is
// bounded by the caller's buffer.
#include "host/HostServices.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace zeruviva {
namespace host {

namespace {

std::uint32_t Win32ProfileString(const char* section, const char* key, const char* fallback,
                                 char* value, std::uint32_t size, const char* file) {
    return ::GetPrivateProfileStringA(section, key, fallback, value, size, file);
}

int Win32MessageBox(void* owner, const char* text, const char* caption, unsigned style) {
    return ::MessageBoxA(static_cast<HWND>(owner), text, caption, style);
}

// The shell may hand the request to COM-based extensions: the calling thread has to be in a
// single-threaded apartment with OLE1 DDE off. A thread that is already in an apartment of
// another kind is left as it is (RPC_E_CHANGED_MODE); every successful initialisation, the
// repeated one (S_FALSE) included, is balanced before returning.
void* Win32ShellExecute(void* owner, const char* verb, const char* file, const char* parameters,
                        const char* directory, int show) {
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    HINSTANCE result =
        ::ShellExecuteA(static_cast<HWND>(owner), verb, file, parameters, directory, show);
    if (SUCCEEDED(com)) ::CoUninitialize();
    return result;
}

std::uint32_t Win32FullPathName(const char* name, std::uint32_t length, char* buffer,
                                char** filePart) {
    return ::GetFullPathNameA(name, length, buffer, filePart);
}

int Win32TextLength(const char* text) { return ::lstrlenA(text); }

int Win32FileStatus(const char* name, FileStatus* status) {
    struct _stat record;
    if (::_stat(name, &record) != 0) return -1;
    status->mode = static_cast<std::uint16_t>(record.st_mode);
    return 0;
}

// msvcrt's _vsnprintf writes no terminator when the text fills the count: it gets one
// character less than the buffer and the last byte is always the terminator.
__attribute__((format(ms_printf, 3, 0))) int Win32FormatPrint(char* buffer, std::size_t size,
                                                               const char* format, va_list args) {
    if (buffer == nullptr || size == 0 || format == nullptr) return -1;
    const int printed = ::_vsnprintf(buffer, size - 1, format, args);
    buffer[size - 1] = '\0';
    return printed;
}

const char* Win32FindSubstring(const char* text, const char* pattern) {
    return std::strstr(text, pattern);
}

const char* Win32FindChar(const char* text, int c) {
    return c == 0 ? nullptr : std::strchr(text, c);
}

int Win32ParseDecimal(const char* text) { return std::atoi(text); }

// The range itself, not the runtime's isdigit, which follows a locale the host process may
// have set and then also answers for characters such as superscript digits.
int Win32IsDigit(int c) { return c >= '0' && c <= '9' ? 1 : 0; }

std::size_t Win32WideLength(const wchar_t* text) {
    return text == nullptr ? 0 : std::wcslen(text);
}

void* Win32HeapAllocate(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

void Win32HeapRelease(void* block) { std::free(block); }

constexpr Services kPlatform = {
    Win32ProfileString, Win32MessageBox,   Win32ShellExecute, Win32FullPathName,
    Win32TextLength,    Win32FileStatus,   Win32FormatPrint,  Win32FindSubstring,
    Win32FindChar,      Win32ParseDecimal, Win32IsDigit,      Win32WideLength,
    Win32HeapAllocate,  Win32HeapRelease,
};

Services g_current = kPlatform;

}  // namespace

const Services& PlatformServices() { return kPlatform; }

Services& Current() { return g_current; }

}  // namespace host
}  // namespace zeruviva
