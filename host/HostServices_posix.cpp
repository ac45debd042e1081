// The host services over POSIX: the stand-in that lets the library build and run natively.
//
// Paths reach this file in the library's own form, with backslashes; the file-system calls
// here turn them into slashes first. Where it is cheap the stand-in answers as Win32 and
// msvcrt do (the profile lookup's rules, msvcrt's reading of a format, a network path's
// leading pair of backslashes, the dots and blanks that end a path segment). Where Windows
// differs and the stand-in does not follow:
//   - the settings file named without a directory is looked for in the current directory,
//     not in the Windows directory;
//   - there are no drives: "C:\manuals" is a relative name here, and "C:\" is no directory;
//   - the shell request supports the verb "open" only, starts `xdg-open` with the path, and
//     ignores the working directory and the show command;
//   - a message box is written to standard error and "closed" at once;
//   - a wide text's length counts 32-bit units (wchar_t is 4 bytes here, 2 on Windows);
//   - letter case counts in file names.
#include "host/HostServices.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zeruviva {
namespace host {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const char* a, std::size_t aLength, const char* b) {
    const std::size_t bLength = std::strlen(b);
    if (aLength != bLength) return false;
    for (std::size_t i = 0; i < aLength; ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// A heap copy of `path` with every backslash turned into a slash; null when out of memory.
char* ToPosixPath(const char* path) {
    const std::size_t length = std::strlen(path);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr) return nullptr;
    for (std::size_t i = 0; i <= length; ++i) copy[i] = path[i] == '\\' ? '/' : path[i];
    return copy;
}

// The whole of a file, up to its first NUL byte, in one heap block with a NUL behind it;
// null when it cannot be read.
char* ReadWholeFile(const char* path, std::size_t* size) {
    char* posixPath = ToPosixPath(path);
    if (posixPath == nullptr) return nullptr;
    // Non-blocking, so that a FIFO in the file's place cannot hold the call up; only a
    // regular file is read.
    const int fd = open(posixPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    std::free(posixPath);
    if (fd < 0) return nullptr;
    struct stat info;
    char* data = nullptr;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0) {
        const std::size_t expected = static_cast<std::size_t>(info.st_size);
        data = static_cast<char*>(std::malloc(expected + 1));
        std::size_t got = 0;
        while (data != nullptr && got < expected) {
            const ssize_t n = read(fd, data + got, expected - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (data != nullptr) {
            data[got] = '\0';
            *size = std::strlen(data);  // the text ends at a NUL byte, as the value must
        }
    }
    close(fd);
    return data;
}

struct Span {
    const char* begin;
    const char* end;
};

std::size_t Length(Span s) { return static_cast<std::size_t>(s.end - s.begin); }

const char* FindIn(Span s, char c) {
    return static_cast<const char*>(std::memchr(s.begin, c, Length(s)));
}

Span Trim(Span s) {
    while (s.begin < s.end && IsBlank(*s.begin)) ++s.begin;
    while (s.end > s.begin && IsBlank(s.end[-1])) --s.end;
    return s;
}

// Finds `key` in `section` of INI text: names match without regard to ASCII letter case,
// blanks around names and values go, and one pair of matching quotes around a value goes.
// The first match wins.
bool FindProfileValue(const char* data, std::size_t size, const char* section, const char* key,
                      Span* value) {
    const char* end = data + size;
    bool inSection = false;
    for (const char* line = data; line < end;) {
        const char* lineEnd = FindIn({line, end}, '\n');
        if (lineEnd == nullptr) lineEnd = end;
        const Span text = Trim({line, lineEnd});
        line = lineEnd + 1;
        if (text.begin == text.end || *text.begin == ';') continue;
        if (*text.begin == '[') {
            const char* close = FindIn(text, ']');
            const Span name = Trim({text.begin + 1, close != nullptr ? close : text.end});
            inSection = EqualIgnoringCase(name.begin, Length(name), section);
            continue;
        }
        if (!inSection) continue;
        const char* equals = FindIn(text, '=');
        if (equals == nullptr) continue;
        const Span name = Trim({text.begin, equals});
        if (!EqualIgnoringCase(name.begin, Length(name), key)) continue;
        Span found = Trim({equals + 1, text.end});
        if (found.end - found.begin >= 2 && (*found.begin == '"' || *found.begin == '\'') &&
            found.end[-1] == *found.begin) {
            ++found.begin;
            --found.end;
        }
        *value = found;
        return true;
    }
    return false;
}

std::uint32_t CopyCut(const char* text, std::size_t length, char* out, std::uint32_t size) {
    const std::size_t kept = length < size - 1 ? length : size - 1;
    if (kept > 0) std::memmove(out, text, kept);
    out[kept] = '\0';
    return static_cast<std::uint32_t>(kept);
}

std::uint32_t PosixProfileString(const char* section, const char* key, const char* fallback,
                                 char* value, std::uint32_t size, const char* file) {
    if (value == nullptr || size == 0) return 0;
    if (fallback == nullptr) fallback = "";
    std::size_t dataSize = 0;
    char* data = (section != nullptr && key != nullptr && file != nullptr)
                     ? ReadWholeFile(file, &dataSize)
                     : nullptr;
    Span found = {nullptr, nullptr};
    std::uint32_t count;
    if (data != nullptr && FindProfileValue(data, dataSize, section, key, &found)) {
        count = CopyCut(found.begin, Length(found), value, size);
    } else {
        count = CopyCut(fallback, std::strlen(fallback), value, size);
    }
    std::free(data);
    return count;
}

int PosixMessageBox(void*, const char* text, const char* caption, unsigned) {
    std::fprintf(stderr, "[%s]\n%s\n", caption != nullptr ? caption : "",
                 text != nullptr ? text : "");
    std::fflush(stderr);
    return 1;  // OK
}

// What the shell request answers once the viewer is on its way. ShellExecuteA's values
// above 32 mean success; the library never reads it.
constexpr std::intptr_t kShellStarted = 33;

// Starts `xdg-open PATH` without a shell and without waiting for it: the intermediate child
// exits at once and is reaped here, so the viewer is left to init and no zombie remains.
void* PosixShellExecute(void*, const char* verb, const char* file, const char*, const char*,
                        int) {
    if (verb == nullptr || std::strcmp(verb, "open") != 0 || file == nullptr) return nullptr;
    char* path = ToPosixPath(file);
    if (path == nullptr) return nullptr;
    const pid_t child = fork();
    if (child == 0) {
        if (fork() == 0) {
            execlp("xdg-open", "xdg-open", path, static_cast<char*>(nullptr));
            _exit(127);
        }
        _exit(0);
    }
    std::free(path);
    if (child < 0) return nullptr;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return reinterpret_cast<void*>(kShellStarted);
}

// Resolves against the current directory the way the Win32 call does: separators become
// backslashes, empty and "." segments go, ".." takes the segment before it, a trailing
// separator stays; a segment followed by a separator loses one trailing dot, and the last
// one, when nothing follows it, all its trailing dots and blanks. The result starts with a
// backslash for the root, or with two for a network path ("\\srv\share").
std::uint32_t PosixFullPathName(const char* name, std::uint32_t length, char* buffer,
                                char** filePart) {
    if (name == nullptr || name[0] == '\0') return 0;
    const std::size_t nameLength = std::strlen(name);
    const bool network = IsSeparator(name[0]) && IsSeparator(name[1]);
    char* cwd = nullptr;
    if (!IsSeparator(name[0])) {
        cwd = getcwd(nullptr, 0);
        if (cwd == nullptr) return 0;
    }
    const std::size_t cwdLength = cwd != nullptr ? std::strlen(cwd) : 0;
    // The joined input, then the result written over it: it is never longer.
    char* work = static_cast<char*>(std::malloc(cwdLength + nameLength + 3));
    if (work == nullptr) {
        std::free(cwd);
        return 0;
    }
    std::size_t joined = 0;
    if (cwd != nullptr) {
        std::memcpy(work, cwd, cwdLength);
        joined = cwdLength;
        work[joined++] = '/';
    }
    std::memcpy(work + joined, name, nameLength);
    joined += nameLength;
    work[joined] = '\0';
    std::free(cwd);

    std::size_t out = 0;
    std::size_t root = 0;  // what ".." never takes away
    if (network) {
        work[out++] = '\\';
        root = 1;
    }
    std::size_t lastSegment = 0;
    for (std::size_t i = 0; i < joined;) {
        while (i < joined && IsSeparator(work[i])) ++i;
        const std::size_t start = i;
        while (i < joined && !IsSeparator(work[i])) ++i;
        std::size_t segment = i - start;
        if (segment == 0 || (segment == 1 && work[start] == '.')) continue;
        if (segment == 2 && work[start] == '.' && work[start + 1] == '.') {
            while (out > root) {
                if (work[--out] == '\\') break;
            }
            continue;
        }
        if (i < joined) {
            if (work[start + segment - 1] == '.') --segment;
        } else {
            while (segment > 0 && (work[start + segment - 1] == '.' || work[start + segment - 1] == ' ')) {
                --segment;
            }
        }
        if (segment == 0) continue;
        work[out] = '\\';
        lastSegment = out + 1;
        std::memmove(work + out + 1, work + start, segment);
        out += 1 + segment;
    }
    if (out == root || IsSeparator(name[nameLength - 1])) work[out++] = '\\';
    work[out] = '\0';

    std::uint32_t result;
    if (out + 1 > length || buffer == nullptr) {
        result = static_cast<std::uint32_t>(out + 1);
    } else {
        std::memcpy(buffer, work, out + 1);
        if (filePart != nullptr) {
            *filePart = lastSegment < out && work[out - 1] != '\\' ? buffer + lastSegment : nullptr;
        }
        result = static_cast<std::uint32_t>(out);
    }
    std::free(work);
    return result;
}

int PosixTextLength(const char* text) {
    if (text == nullptr) return 0;
    const std::size_t length = std::strlen(text);
    return length > INT_MAX ? INT_MAX : static_cast<int>(length);
}

bool HasExecutableExtension(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr) return false;
    const std::size_t length = std::strlen(dot);
    return EqualIgnoringCase(dot, length, ".exe") || EqualIgnoringCase(dot, length, ".cmd") ||
           EqualIgnoringCase(dot, length, ".bat") || EqualIgnoringCase(dot, length, ".com");
}

// Refuses what the Win32 runtime's query refuses: wildcards, a bare drive ("c:"), and a
// trailing separator anywhere but on the root.
int PosixFileStatus(const char* name, FileStatus* status) {
    if (name == nullptr || status == nullptr) return -1;
    const std::size_t length = std::strlen(name);
    if (length == 0) return -1;
    if (std::strpbrk(name, "?*") != nullptr) return -1;
    if (length == 2 && name[1] == ':') return -1;
    if (length > 1 && IsSeparator(name[length - 1])) return -1;
    char* path = ToPosixPath(name);
    if (path == nullptr) return -1;
    struct stat info;
    const int found = stat(path, &info);
    std::free(path);
    if (found != 0) return -1;
    const bool directory = S_ISDIR(info.st_mode);
    unsigned permissions = kModeRead;
    if ((info.st_mode & S_IWUSR) != 0) permissions |= kModeWrite;
    if (directory || HasExecutableExtension(name)) permissions |= kModeExecute;
    const unsigned type = directory ? kModeDirectory : kModeRegular;
    status->mode =
        static_cast<std::uint16_t>(type | permissions | (permissions >> 3) | (permissions >> 6));
    return 0;
}

// msvcrt's reading of a format, spelled for glibc: the size modifiers F, L and N change
// nothing; 'h' before s, S, c or C means single-byte, 'l' means wide, and S and C alone are
// wide; 'l' before an integer conversion is the 32-bit long of Windows, an int here; and %p
// prints the pointer's hexadecimal digits in capitals, all of them, precision ignored.
// `out` has room for 4 * strlen(format) + 1 bytes: no specification grows more than that.
void TranslateFormat(const char* format, char* out) {
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            *out++ = *p++;
            continue;
        }
        *out++ = *p++;
        if (*p == '%') {
            *out++ = *p++;
            continue;
        }
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0' || *p == '*') *out++ = *p++;
        while (*p >= '0' && *p <= '9') *out++ = *p++;
        const char* precision = nullptr;
        if (*p == '.') {
            precision = p++;
            if (*p == '*') ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        const char* precisionEnd = p;
        char size = '\0';
        if (*p == 'F' || *p == 'L' || *p == 'N') {
            ++p;
        } else if (*p == 'h' || *p == 'l') {
            size = *p++;
        }
        const char type = *p;
        if (type == '\0') break;
        ++p;
        if (type == 'p') {
            // The digits a pointer has; a precision taken through '*' keeps its argument.
            if (precision != nullptr && precision[1] == '*') {
                *out++ = '.';
                *out++ = '*';
            } else {
                out += std::sprintf(out, ".%zu", 2 * sizeof(void*));
            }
            *out++ = 'l';
            *out++ = 'X';
            continue;
        }
        for (const char* c = precision; c != nullptr && c < precisionEnd; ++c) *out++ = *c;
        const bool text = type == 's' || type == 'S' || type == 'c' || type == 'C';
        if (text) {
            const bool wide = size == 'l' || (size == '\0' && (type == 'S' || type == 'C'));
            if (wide) *out++ = 'l';
            *out++ = type == 'S' ? 's' : type == 'C' ? 'c' : type;
            continue;
        }
        if (size == 'h') *out++ = 'h';
        *out++ = type;
    }
    *out = '\0';
}

int PosixFormatPrint(char* buffer, std::size_t size, const char* format, va_list args) {
    if (buffer == nullptr || size == 0 || format == nullptr) return -1;
    char* translated = static_cast<char*>(std::malloc(4 * std::strlen(format) + 1));
    if (translated == nullptr) {
        buffer[0] = '\0';
        return -1;
    }
    TranslateFormat(format, translated);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int printed = std::vsnprintf(buffer, size, translated, args);
#pragma GCC diagnostic pop
    std::free(translated);
    return printed;
}

const char* PosixFindSubstring(const char* text, const char* pattern) {
    return std::strstr(text, pattern);
}

const char* PosixFindChar(const char* text, int c) {
    if (c == 0) return nullptr;
    return std::strchr(text, c);
}

int PosixParseDecimal(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

int PosixIsDigit(int c) { return c >= '0' && c <= '9' ? 1 : 0; }

std::size_t PosixWideLength(const wchar_t* text) {
    return text == nullptr ? 0 : std::wcslen(text);
}

void* PosixHeapAllocate(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

void PosixHeapRelease(void* block) { std::free(block); }

constexpr Services kPlatform = {
    PosixProfileString, PosixMessageBox,    PosixShellExecute, PosixFullPathName,
    PosixTextLength,    PosixFileStatus,    PosixFormatPrint,  PosixFindSubstring,
    PosixFindChar,      PosixParseDecimal,  PosixIsDigit,      PosixWideLength,
    PosixHeapAllocate,  PosixHeapRelease,
};

Services g_current = kPlatform;

}  // namespace

const Services& PlatformServices() { return kPlatform; }

Services& Current() { return g_current; }

}  // namespace host
}  // namespace zeruviva
