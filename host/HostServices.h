// HostServices: every platform and runtime-library call the library makes, but for the
// compiler's own memory and length primitives (strlen, memcpy, memmove, memset).
//
// The rest of the library is platform-blind; it reaches the system only through the
// one-line forwards below. Each forward goes through the table of HostTable.h, Current(),
// which starts as the platform's own table and which a test may overwrite entry by entry
// to record a call or to make it fail (a heap that runs dry, a message box that records its
// texts instead of showing them).
//
// HostServices.cpp fills the table: the entries that are the same everywhere are written
// there once, the platform's own in HostServices_win32.inc (Win32 and msvcrt) or
// HostServices_posix.inc (POSIX, a stand-in for tests).
#ifndef ZERUVIVA_HOST_HOSTSERVICES_H
#define ZERUVIVA_HOST_HOSTSERVICES_H

#include "host/HostTable.h"

namespace zeruviva {
namespace host {

// The forwards the library calls.
inline std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                              const char* fallback, char* value, std::uint32_t size,
                                              const char* file) {
    return Current().GetPrivateProfileStringA(section, key, fallback, value, size, file);
}
inline int MessageBoxA(void* owner, const char* text, const char* caption, unsigned style) {
    return Current().MessageBoxA(owner, text, caption, style);
}
inline void* ShellExecuteA(void* owner, const char* verb, const char* file, const char* parameters,
                           const char* directory, int show) {
    return Current().ShellExecuteA(owner, verb, file, parameters, directory, show);
}
inline std::uint32_t GetFullPathNameA(const char* name, std::uint32_t length, char* buffer,
                                      char** filePart) {
    return Current().GetFullPathNameA(name, length, buffer, filePart);
}
inline int lstrlenA(const char* text) { return Current().lstrlenA(text); }
inline int IsDBCSLeadByte(unsigned char c) { return Current().IsDBCSLeadByte(c); }
inline std::uint32_t ExpandEnvironmentStringsA(const char* text, char* buffer, std::uint32_t size) {
    return Current().ExpandEnvironmentStringsA(text, buffer, size);
}
inline int TextUnits(const char* text) { return Current().TextUnits(text); }
inline int QueryFileStatus(const char* name, FileStatus* status) {
    return Current().QueryFileStatus(name, status);
}
inline int FormatPrint(char* buffer, std::size_t size, const char* format, va_list args) {
    return Current().FormatPrint(buffer, size, format, args);
}
inline const char* FindSubstring(const char* text, const char* pattern) {
    return Current().FindSubstring(text, pattern);
}
inline const char* FindChar(const char* text, int c) { return Current().FindChar(text, c); }
inline int ParseDecimal(const char* text) { return Current().ParseDecimal(text); }
inline int IsDigit(int c) { return Current().IsDigit(c); }
inline std::size_t WideLength(const wchar_t* text) { return Current().WideLength(text); }
inline void* HeapAllocate(std::size_t size) { return Current().HeapAllocate(size); }
inline void HeapRelease(void* block) { Current().HeapRelease(block); }

}  // namespace host
}  // namespace zeruviva

#endif  // ZERUVIVA_HOST_HOSTSERVICES_H
