// The host services: every platform and runtime-library call the library makes.
//
// The rest of the library is platform-blind; it reaches the system only through the
// one-line forwards at the bottom of this file. Each forward goes through a table of
// function pointers, Current(), which starts as the platform's own table and which a test
// may overwrite entry by entry to record a call or to make it fail (a heap that runs dry,
// a message box that records its texts instead of showing them).
//
// One implementation file per platform fills the table: HostServices_win32.cpp over the
// Win32 API and msvcrt, HostServices_posix.cpp over POSIX as a stand-in for tests.
#ifndef ZERUVIVA_HOST_HOSTSERVICES_H
#define ZERUVIVA_HOST_HOSTSERVICES_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace zeruviva {
namespace host {

// The file-status record. The library reads only the mode.
struct FileStatus {
    std::uint16_t mode;
};

// Mode bits of FileStatus.
constexpr unsigned kModeDirectory = 0x4000;
constexpr unsigned kModeRegular = 0x8000;
constexpr unsigned kModeRead = 0x100;
constexpr unsigned kModeWrite = 0x80;
constexpr unsigned kModeExecute = 0x40;

// Message box style: the error icon with the default single OK button.
constexpr unsigned kMessageBoxIconError = 0x10;

// Show command handed to the shell: restore the viewer's window.
constexpr int kShowRestore = 9;

// The most bytes the formatted print writes for one wide-text unit, in any code page the
// host process can be set to.
#if defined(_WIN32)
constexpr int kMostBytesPerWideUnit = 3;  // UTF-16 units; UTF-8 (65001) as the code page
#else
constexpr int kMostBytesPerWideUnit = 6;  // UTF-32 units; glibc writes up to 6 in UTF-8
#endif

// The table behind the forwards. Owner windows and module handles are opaque here.
struct Services {
    // Reads `key` of `section` in the settings file `file` into `value` (`size` bytes),
    // or `fallback` when the file, section or key is missing; always NUL-terminated and
    // cut to fit. Returns the number of characters stored.
    std::uint32_t (*GetPrivateProfileStringA)(const char* section, const char* key,
                                              const char* fallback, char* value,
                                              std::uint32_t size, const char* file);
    // Shows a modal box and returns when it is closed (or at once when it cannot be shown).
    int (*MessageBoxA)(void* owner, const char* text, const char* caption, unsigned style);
    // Asks the shell to apply `verb` to `file`; does not wait for the program it starts.
    void* (*ShellExecuteA)(void* owner, const char* verb, const char* file,
                           const char* parameters, const char* directory, int show);
    // Writes the full path of `name` into `buffer` (`length` bytes; name and buffer may be
    // the same area) and returns its length; 0 on failure, an empty name included; the size
    // needed, terminator included, when `buffer` is too small (buffer untouched then).
    std::uint32_t (*GetFullPathNameA)(const char* name, std::uint32_t length, char* buffer,
                                      char** filePart);
    // Bytes before the NUL; 0 for null.
    int (*lstrlenA)(const char* text);
    // 0 with `status` filled when `name` names something, -1 otherwise.
    int (*QueryFileStatus)(const char* name, FileStatus* status);
    // printf-style print into `buffer`, never more than `size` bytes, always NUL-terminated
    // when `size` is not 0. The result is not relied on.
    int (*FormatPrint)(char* buffer, std::size_t size, const char* format, va_list args);
    // First occurrence of `pattern` in `text`, or null.
    const char* (*FindSubstring)(const char* text, const char* pattern);
    // First occurrence of `c` in `text` before its terminator, or null.
    const char* (*FindChar)(const char* text, int c);
    // Optional white space and sign, then decimal digits; 0 without digits.
    int (*ParseDecimal)(const char* text);
    // Non-zero exactly for '0' to '9'.
    int (*IsDigit)(int c);
    // Units before the first 0 unit; 0 for null.
    std::size_t (*WideLength)(const wchar_t* text);
    // A block of at least `size` bytes (0 is served as 1), or null when the heap is dry.
    void* (*HeapAllocate)(std::size_t size);
    // Gives a block back; null does nothing.
    void (*HeapRelease)(void* block);
};

// The platform's own table, as it was before any test touched Current().
const Services& PlatformServices();

// The table in force. Tests assign entries and put PlatformServices() back afterwards.
Services& Current();

// The forwards the library calls.
inline std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                              const char* fallback, char* value,
                                              std::uint32_t size, const char* file) {
    return Current().GetPrivateProfileStringA(section, key, fallback, value, size, file);
}
inline int MessageBoxA(void* owner, const char* text, const char* caption, unsigned style) {
    return Current().MessageBoxA(owner, text, caption, style);
}
inline void* ShellExecuteA(void* owner, const char* verb, const char* file,
                           const char* parameters, const char* directory, int show) {
    return Current().ShellExecuteA(owner, verb, file, parameters, directory, show);
}
inline std::uint32_t GetFullPathNameA(const char* name, std::uint32_t length, char* buffer,
                                      char** filePart) {
    return Current().GetFullPathNameA(name, length, buffer, filePart);
}
inline int lstrlenA(const char* text) { return Current().lstrlenA(text); }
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
