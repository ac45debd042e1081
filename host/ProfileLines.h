// ProfileLines: a settings file's lines as the POSIX stand-in's profile lookup reads them.
//
// The lookup (HostServices_posix.inc) and launchpdf --explain, which says why it found
// nothing, read the same lines by the same rules: the text up to its first NUL byte, split
// at each line feed, blanks (space, tab, CR, VT, FF) trimmed, empty lines and comments (';')
// left out; "[name]" opens a section (a missing ']' ends the name at the line's end);
// "key=value" is an entry, its value without one pair of matching '"' or '\'' quotes.
#ifndef ZERUVIVA_HOST_PROFILELINES_H
#define ZERUVIVA_HOST_PROFILELINES_H

#include <cstddef>
#include <cstring>

namespace zeruviva {
namespace host {

struct ProfileLine {
    const char* begin;  // the line, trimmed
    const char* end;
    bool opensSection;
    const char* nameBegin;  // the section's name, or the key (without '=': the whole line)
    const char* nameEnd;
    bool hasEquals;
    const char* valueBegin;  // an entry's value, when it has '='
    const char* valueEnd;
};

inline bool IsProfileBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Whether the name [a, a + length) is `b`, without regard to ASCII letter case.
inline bool ProfileNameIs(const char* a, std::size_t length, const char* b) {
    if (length != std::strlen(b)) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = (b[i] >= 'A' && b[i] <= 'Z') ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

// Calls visit(line) for each line of data[0, size) that is neither empty nor a comment, up
// to the first NUL byte, until visit answers false.
template <typename Visit>
void ForEachProfileLine(const char* data, std::size_t size, Visit visit) {
    const char* nul = static_cast<const char*>(std::memchr(data, '\0', size));
    const char* const end = nul != nullptr ? nul : data + size;
    auto bytes = [](const char* b, const char* e) { return static_cast<std::size_t>(e - b); };
    auto trim = [](const char*& b, const char*& e) {
        while (b < e && IsProfileBlank(*b)) ++b;
        while (e > b && IsProfileBlank(e[-1])) --e;
    };
    for (const char* at = data; at < end;) {
        const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', bytes(at, end)));
        if (lineEnd == nullptr) lineEnd = end;
        ProfileLine line{at, lineEnd, false, nullptr, nullptr, false, nullptr, nullptr};
        at = lineEnd + 1;
        trim(line.begin, line.end);
        if (line.begin == line.end || *line.begin == ';') continue;
        if (*line.begin == '[') {
            const char* close =
                static_cast<const char*>(std::memchr(line.begin, ']', bytes(line.begin, line.end)));
            line.opensSection = true;
            line.nameBegin = line.begin + 1;
            line.nameEnd = close != nullptr ? close : line.end;
        } else {
            const char* equals =
                static_cast<const char*>(std::memchr(line.begin, '=', bytes(line.begin, line.end)));
            line.hasEquals = equals != nullptr;
            line.nameBegin = line.begin;
            line.nameEnd = equals != nullptr ? equals : line.end;
            if (equals != nullptr) {
                line.valueBegin = equals + 1;
                line.valueEnd = line.end;
                trim(line.valueBegin, line.valueEnd);
                if (line.valueEnd - line.valueBegin >= 2 &&
                    (*line.valueBegin == '"' || *line.valueBegin == '\'') &&
                    line.valueEnd[-1] == *line.valueBegin) {
                    ++line.valueBegin;
                    --line.valueEnd;
                }
            }
        }
        trim(line.nameBegin, line.nameEnd);
        if (!visit(line)) return;
    }
}

}  // namespace host
}  // namespace zeruviva

#endif  // ZERUVIVA_HOST_PROFILELINES_H
