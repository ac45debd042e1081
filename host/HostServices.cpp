// HostServices: the table behind the forwards, the platform's own, and its accessors.
//
// The structure of this file:
//   1. the entries that are the same on every platform: the runtime library's searches,
//      the decimal parse and the digit test, the wide text length and the heap;
//   2. the platform's own entries, from HostServices_win32.inc (Win32 and msvcrt) or
//      HostServices_posix.inc (the POSIX stand-in), each ending in FillPlatformEntries;
//   3. the table, filled by entry name in a constant expression, and its accessors: in
//      zeruviva.dll (ZERUVIVA_HOST_TABLE_READ_ONLY) the platform's table itself, in read-only
//      data; everywhere else a writable copy that tests overwrite.
#include "host/HostTable.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

// ---- 1. the same everywhere -------------------------------------------------------------
namespace zeruviva {
namespace host {
namespace {

const char* RuntimeFindSubstring(const char* text, const char* pattern) {
    return std::strstr(text, pattern);
}

// The terminator is never searched for: "none before the terminator" is the answer.
const char* RuntimeFindChar(const char* text, int c) {
    return c == 0 ? nullptr : std::strchr(text, c);
}

// strtol rather than atoi, whose result is undefined past int's range.
int RuntimeParseDecimal(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// The range itself, not the runtime's isdigit, which follows a locale the host process may
// have set and then also answers for characters such as superscript digits.
int RuntimeIsDigit(int c) { return c >= '0' && c <= '9' ? 1 : 0; }

std::size_t RuntimeWideLength(const wchar_t* text) {
    return text == nullptr ? 0 : std::wcslen(text);
}

void* RuntimeHeapAllocate(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

void RuntimeHeapRelease(void* block) { std::free(block); }

}  // namespace
}  // namespace host
}  // namespace zeruviva

// ---- 2. the platform's own ----------------------------------------------------------------
#if defined(_WIN32)
#include "host/HostServices_win32.inc"
#else
#include "host/HostServices_posix.inc"
#endif

// ---- 3. the table -----------------------------------------------------------------------
namespace zeruviva {
namespace host {
namespace {

constexpr Services MakePlatformServices() {
    Services s{};
    s.FindSubstring = RuntimeFindSubstring;
    s.FindChar = RuntimeFindChar;
    s.ParseDecimal = RuntimeParseDecimal;
    s.IsDigit = RuntimeIsDigit;
    s.WideLength = RuntimeWideLength;
    s.HeapAllocate = RuntimeHeapAllocate;
    s.HeapRelease = RuntimeHeapRelease;
    FillPlatformEntries(s);
    return s;
}

constexpr Services kPlatform = MakePlatformServices();

#if !defined(ZERUVIVA_HOST_TABLE_READ_ONLY)
// Constant-initialised from kPlatform: no code runs at load time to set it up.
Services g_current = kPlatform;
#endif

}  // namespace

const Services& PlatformServices() { return kPlatform; }

#if defined(ZERUVIVA_HOST_TABLE_READ_ONLY)
const Services& Current() { return kPlatform; }
#else
Services& Current() { return g_current; }
#endif

}  // namespace host
}  // namespace zeruviva
