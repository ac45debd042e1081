// LaunchCases: the C table of the rows, and the expansion of their texts, for C++.
#include "tests/support/LaunchCases.h"

#include <cstddef>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "tests/support/LeadBytes.h"

namespace zeruviva {
namespace testkit {

std::vector<LaunchCase> LaunchCasesHere() {
#if defined(_WIN32)
    const unsigned here = ZvWindowsPlatforms(GetACP());
#else
    constexpr unsigned here = kNativeOnly | kDoubleByte | kUtf8Text;
#endif
    std::size_t count = 0;
    const LaunchCase* all = ZvLaunchCases(&count);
    std::vector<LaunchCase> rows;
    for (std::size_t i = 0; i < count; ++i) {
        if (!ZvRunsHere(&all[i], here)) continue;
#if defined(_WIN32)
        rows.push_back(all[i]);
#else
        if ((all[i].platforms & kDoubleByte) == 0) {
            rows.push_back(all[i]);
            continue;
        }
        // The stand-in has each double-byte code page's lead bytes: a row runs in each one
        // it is spelled in.
        for (unsigned codePage : {932u, 936u, 949u, 950u}) {
            LaunchCase in = all[i];
            in.codePage = codePage;
            if (ZvSpelledIn(&in, codePage)) rows.push_back(in);
        }
#endif
    }
    return rows;
}

unsigned CodePageOf(const LaunchCase& c) {
    if (c.codePage != 0) return c.codePage;
    return (c.platforms & kDoubleByte) != 0 ? 932 : 0;
}

std::string Slashed(const LaunchCase& c, const std::string& libraryPath) {
    const unsigned codePage = CodePageOf(c);
    std::string path = libraryPath;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (IsLeadByteOf(codePage, static_cast<unsigned char>(path[i]))) {
            ++i;  // its second byte is part of the character, whatever it is
        } else if (path[i] == '\\') {
            path[i] = '/';
        }
    }
    return path;
}

std::vector<std::string> MadeEntries(const LaunchCase& c, const std::string& root) {
    std::vector<std::string> entries;
    for (const char* at = c.made; *at != '\0';) {
        const char* end = ZvEntryEnd(at);
        if (end > at && *at == '@') {
            // A full path under the root: what follows the root and its separator.
            entries.push_back(Expand(std::string(at, end).c_str(), root).substr(root.size() + 1));
        } else if (end > at) {
            const std::string entry(at, end);
            entries.push_back(Expand(entry.c_str(), ""));
        }
        at = *end == ';' ? end + 1 : end;
    }
    return entries;
}

std::string Expand(const char* text, const std::string& root) {
    const std::size_t length = std::strlen(text);
    std::string out(ZvExpand(text, length, root.c_str(), nullptr, 0), '\0');
    ZvExpand(text, length, root.c_str(), &out[0], out.size() + 1);
    return out;
}

std::string SettingsWith(const std::string& value) { return "[help]\npdfs=" + value + "\n"; }

}  // namespace testkit
}  // namespace zeruviva
