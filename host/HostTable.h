// HostTable: the table of function pointers behind the host services, for the files that
// fill it (one per platform) and for tests that overwrite its entries.
//
// The library does not include this header: it calls the forwards of HostServices.h. A
// platform file includes this one alone, so that a call it makes by the system's own name
// can only reach the system, never a forward and through it the table again.
#ifndef ZERUVIVA_HOST_HOSTTABLE_H
#define ZERUVIVA_HOST_HOSTTABLE_H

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
// The owner's three bits, which the status query copies 3 and 6 bits lower, lie above
// those copies.
static_assert(((kModeRead | kModeWrite | kModeExecute) & 0x3F) == 0, "the owner's bits alone");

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

// Whether paths have drive letters ("C:\\m", "C:m"), as the platform's resolution reads
// them: Windows yes, the POSIX stand-in no.
#if defined(_WIN32)
constexpr bool kPathsHaveDrives = true;
#else
constexpr bool kPathsHaveDrives = false;
#endif

// The table behind the forwards. Owner windows and module handles are opaque here.
struct Services {
    // Reads `key` of `section` in the settings file `file` into `value` (`size` bytes),
    // or `fallback` when the file, section or key is missing; always NUL-terminated and
    // cut to fit. Returns the number of characters stored.
    std::uint32_t (*GetPrivateProfileStringA)(const char* section, const char* key,
                                              const char* fallback, char* value, std::uint32_t size,
                                              const char* file);
    // Shows a modal box and returns when it is closed (or at once when it cannot be shown).
    int (*MessageBoxA)(void* owner, const char* text, const char* caption, unsigned style);
    // Asks the shell to apply `verb` to `file`; does not wait for the program it starts.
    void* (*ShellExecuteA)(void* owner, const char* verb, const char* file, const char* parameters,
                           const char* directory, int show);
    // Writes the full path of `name` into `buffer` (`length` bytes; name and buffer may be
    // the same area) and returns its length; 0 on failure, an empty name included; the size
    // needed, terminator included, when `buffer` is too small (buffer untouched then).
    std::uint32_t (*GetFullPathNameA)(const char* name, std::uint32_t length, char* buffer,
                                      char** filePart);
    // Bytes before the NUL; 0 for null.
    int (*lstrlenA)(const char* text);
    // Non-zero when `c` is the first byte of a two-byte character in the process's ANSI code
    // page (932, 936, 949 and 950 have such bytes; their second byte can be a backslash).
    // The library asks only for bytes of 0x80 and above: no code page has lead bytes below.
    int (*IsDBCSLeadByte)(unsigned char c);
    // `text` with each %NAME% of a set variable replaced by its value, as the shell reads a
    // file name, into `buffer` (`size` bytes). Returns the size the result needs, its
    // terminator included (more than `size`: buffer not filled); 0 on failure.
    // Its answer may count UTF-16 units rather than bytes (Wine's does, and the platform's
    // documentation speaks of characters): in a double-byte code page or UTF-8 the result
    // can need more bytes than the answer says, and a block of the answer's size then holds
    // a cut text with no terminator.
    std::uint32_t (*ExpandEnvironmentStringsA)(const char* text, char* buffer, std::uint32_t size);
    // The UTF-16 units `text` is to the platform in the process's ANSI code page, or -1 when
    // it is no text of that code page: a lead byte at its end, a lead byte before a byte that
    // cannot follow it, a byte the code page has no character for. The platform's own path
    // functions drop or replace such bytes, and so read another text than the one written.
    int (*TextUnits)(const char* text);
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

// The platform's own table, as it was before any test touched Current(). Filled entry by
// entry, by name, in a constant expression: nothing runs to set it up.
const Services& PlatformServices();

#if !defined(_WIN32)
// Bytes the POSIX stand-in holds in blocks of its own (paths, a settings file's text) that
// it has not given back: 0 whenever no call is under way.
std::size_t StandInBytesHeld();
#endif

#if defined(ZERUVIVA_HOST_TABLE_READ_ONLY)
// The table in force: in zeruviva.dll, the platform's own, in read-only data.
const Services& Current();
#else
// The table in force. Tests assign entries and put PlatformServices() back afterwards.
Services& Current();
#endif

}  // namespace host
}  // namespace zeruviva

#endif  // ZERUVIVA_HOST_HOSTTABLE_H
