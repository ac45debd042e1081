// LaunchCases: the rows, and the expansion of their texts.
#include "tests/cases/LaunchCases.h"

#include <cstdlib>
#include <cstring>

namespace zeruviva {
namespace testing {
namespace {

constexpr Outcome kOpens = Outcome::kOpens;
constexpr Outcome kSetting = Outcome::kMissingSetting;
constexpr Outcome kFile = Outcome::kMissingFile;

// The manuals most rows look at.
constexpr char kManuals[] = "manuals\\guide.pdf;manuals\\sub\\deep.pdf";
// The confinement rows: the manuals' directory m\sub, and a file in every place above it
// where a name that escapes could land.
constexpr char kInSub[] = "[help]\npdfs=@\\m\\sub\n";
constexpr char kEscapes[] = "m\\sub\\in.pdf;m\\sub\\sub\\;m\\x.pdf;x.pdf;\\x.pdf";

const LaunchCase kCases[] = {
    // The setting.
    {"a configured directory with the manual in it opens the manual",
     "[help]\npdfs=@\\manuals\n", kManuals, "", "guide.pdf", kOpens, "@\\manuals\\guide.pdf"},
    {"a manual that is not there gets the missing-file box",
     "[help]\npdfs=@\\manuals\n", kManuals, "", "absent.pdf", kFile, "@\\manuals\\absent.pdf"},
    {"no settings file: the missing-setting box", nullptr, kManuals, "", "guide.pdf", kSetting, ""},
    {"no [help] section: the missing-setting box", "[other]\npdfs=@\\manuals\n", kManuals, "",
     "guide.pdf", kSetting, ""},
    {"no pdfs key: the missing-setting box", "[help]\nother=@\\manuals\n", kManuals, "",
     "guide.pdf", kSetting, ""},
    {"the value none: the missing-setting box", "[help]\npdfs=none\n", kManuals, "", "guide.pdf",
     kSetting, ""},
    {"the key in another section only: the missing-setting box",
     "[help]\nx=1\n[more]\npdfs=manuals\n", kManuals, "", "guide.pdf", kSetting, ""},
    {"the missing-setting box does not look at a null name", "[help]\npdfs=none\n", kManuals, "",
     nullptr, kSetting, ""},
    {"names and value match in any letter case and lose their blanks",
     "[HELP]\n  PDFS =  manuals  \n", kManuals, "", "guide.pdf", kOpens, "@\\manuals\\guide.pdf"},
    {"None is a directory name, resolved against the current directory", "[help]\npdfs=None\n",
     kManuals, "", "guide.pdf", kFile, "@\\None\\guide.pdf"},
    {"NONE is a directory too, and opens what is in it", "[help]\npdfs=NONE\n",
     "NONE\\upper.pdf", "", "upper.pdf", kOpens, "@\\NONE\\upper.pdf"},
    {"an empty value looks in the root of the current drive", "[help]\npdfs=\n", kManuals, "",
     "zv-no-such-manual.pdf", kFile, "\\zv-no-such-manual.pdf"},
    {"a relative value resolves against the current directory", "[help]\npdfs=manuals\n",
     kManuals, "", "guide.pdf", kOpens, "@\\manuals\\guide.pdf"},
    {"a relative value follows the current directory", "[help]\npdfs=sub\n", kManuals,
     "manuals", "deep.pdf", kOpens, "@\\manuals\\sub\\deep.pdf"},
    {"parent segments in the value are resolved", "[help]\npdfs=manuals\\sub\\..\\.\\sub\n",
     kManuals, "", "deep.pdf", kOpens, "@\\manuals\\sub\\deep.pdf"},
    {"slashes, doubled and trailing separators are normalised", "[help]\npdfs=@//manuals///\n",
     kManuals, "", "guide.pdf", kOpens, "@\\manuals\\guide.pdf"},
    {"one backslash between a directory and a name that both have one",
     "[help]\npdfs=@\\\\manuals\\\n", kManuals, "", "\\guide.pdf", kOpens, "@\\manuals\\guide.pdf"},
    {"a value of 1023 characters is read whole", "[help]\npdfs=@\\manuals{\\:1028}\n", kManuals,
     "", "guide.pdf", kOpens, "@\\manuals\\guide.pdf"},
    {"a longer value is cut to 1023 and, too long to resolve, reported as it is",
     "[help]\npdfs={v*1500}\n", kManuals, "", "x.pdf", kFile, "{v*1023}\\x.pdf"},
    {"a '%' in the name and the value stands unchanged in the box",
     "[help]\npdfs=man%s%n%d\n", kManuals, "", "a%s%x%n.pdf", kFile, "@\\man%s%n%d\\a%s%x%n.pdf"},

    // The name, against the setting "manuals".
    {"a null name names the directory, which is no file", "[help]\npdfs=manuals\n", kManuals, "",
     nullptr, kFile, "@\\manuals\\"},
    {"an empty name names the directory too", "[help]\npdfs=manuals\n", kManuals, "", "", kFile,
     "@\\manuals\\"},
    {"a name in a subdirectory opens", "[help]\npdfs=manuals\n", kManuals, "", "sub\\deep.pdf",
     kOpens, "@\\manuals\\sub\\deep.pdf"},
    {"a slash in the name is left for the platform", "[help]\npdfs=manuals\n", kManuals, "",
     "sub/deep.pdf", kOpens, "@\\manuals\\sub/deep.pdf"},
    {"a name that is a subdirectory is missing", "[help]\npdfs=manuals\n", kManuals, "", "sub",
     kFile, "@\\manuals\\sub"},
    {"a '*' in the name is refused by the status query", "[help]\npdfs=manuals\n", kManuals, "",
     "*.pdf", kFile, "@\\manuals\\*.pdf"},
    {"a '?' in the name is refused too", "[help]\npdfs=manuals\n", kManuals, "", "guid?.pdf",
     kFile, "@\\manuals\\guid?.pdf"},
    {"a '*' behind the name too", "[help]\npdfs=manuals\n", kManuals, "", "guide.pdf*", kFile,
     "@\\manuals\\guide.pdf*"},
    {"dot segments that stay inside are appended like any other name", "[help]\npdfs=manuals\n",
     kManuals, "", "sub\\..\\guide.pdf", kOpens, "@\\manuals\\sub\\..\\guide.pdf"},
    {"an absolute name is appended too, and names nothing", "[help]\npdfs=manuals\n", kManuals, "",
     "C:\\guide.pdf", kFile, "@\\manuals\\C:\\guide.pdf"},
    {"a name with a trailing separator passes through the status query's retry",
     "[help]\npdfs=manuals\n", kManuals, "", "guide.pdf\\", kOpens, "@\\manuals\\guide.pdf\\"},

    {"a name of 1 MiB gets the missing-file box with all of it", "[help]\npdfs=manuals\n",
     kManuals, "", "{m*1048576}", kFile, "@\\manuals\\{m*1048576}"},
    {"a name of bytes above 0x7F stands unchanged in the box", "[help]\npdfs=manuals\n", kManuals,
     "", "\x80\x9f\xa0\xc3\xa9\xfe\xff.pdf", kFile, "@\\manuals\\\x80\x9f\xa0\xc3\xa9\xfe\xff.pdf"},

    // The manuals' directory holds the name: whatever its dot segments, a name that the
    // platform resolves to a path outside it is no manual, and never opened. Each row has a
    // file where an escape would land (kEscapes), so that an escape would show as an open.
    {"a parent segment leaves the directory", kInSub, kEscapes, "", "..\\x.pdf", kFile,
     "@\\m\\sub\\..\\x.pdf"},
    {"a parent segment with a slash leaves it too", kInSub, kEscapes, "", "../x.pdf", kFile,
     "@\\m\\sub\\../x.pdf"},
    {"a parent segment with a doubled separator leaves it, collapsed", kInSub, kEscapes, "",
     "..\\\\x.pdf", kFile, "@\\m\\sub\\..\\x.pdf"},
    {"a name that goes down one and up two leaves it", kInSub, kEscapes, "",
     "sub\\..\\..\\x.pdf", kFile, "@\\m\\sub\\sub\\..\\..\\x.pdf"},
    {"a one-dot segment does not hide a parent segment", kInSub, kEscapes, "", "..\\.\\x.pdf",
     kFile, "@\\m\\sub\\..\\.\\x.pdf"},
    {"climbing to the root and beyond leaves it", kInSub, kEscapes, "",
     "..\\..\\..\\..\\..\\..\\x.pdf", kFile, "@\\m\\sub\\..\\..\\..\\..\\..\\..\\x.pdf"},
    {"the parent directory itself is no manual", kInSub, kEscapes, "", "..", kFile,
     "@\\m\\sub\\.."},
    {"a name that climbs into a sibling whose name begins alike leaves it", kInSub,
     "m\\sub\\;m\\subway\\x.pdf", "", "..\\subway\\x.pdf", kFile, "@\\m\\sub\\..\\subway\\x.pdf"},
    // ".. " (two dots and a blank) is a name of its own to the platform, not a parent
    // segment: the path stays inside, and nothing is there.
    {"dots followed by a blank are a name, inside", kInSub, kEscapes, "", ".. \\x.pdf", kFile,
     "@\\m\\sub\\.. \\x.pdf"},
    {"a name that goes down and comes back up stays inside and opens", kInSub,
     "m\\sub\\x.pdf;m\\sub\\sub\\;m\\x.pdf", "", "sub\\..\\x.pdf", kOpens,
     "@\\m\\sub\\sub\\..\\x.pdf"},
    {"a name that climbs and comes back into the directory opens", kInSub,
     "m\\sub\\x.pdf;m\\x.pdf", "", "..\\sub\\x.pdf", kOpens, "@\\m\\sub\\..\\sub\\x.pdf"},
    {"a trailing dot or blank of the last segment is the platform's to drop", kInSub,
     "m\\sub\\x.pdf;m\\x.pdf", "", "x.pdf.", kOpens, "@\\m\\sub\\x.pdf.", kWindowsOnly},
    // Three dots are a name: the platform takes one trailing dot off it, which leaves
    // ".." as a name inside the directory, never as a way up. Natively a folder "..." is
    // an ordinary folder; under Windows no path reaches it, and the escape's target is not
    // opened either.
    {"a folder named ... is inside and opens", kInSub, "m\\sub\\...\\x.pdf;m\\x.pdf", "",
     "...\\x.pdf", kOpens, "@\\m\\sub\\...\\x.pdf", kNativeOnly},
    {"a folder named ... is inside, and no path of the platform's reaches the parent", kInSub,
     kEscapes, "", "...\\x.pdf", kFile, "@\\m\\sub\\...\\x.pdf", kWindowsOnly},
    {"a name of 1 MiB made of parent segments leaves the directory", kInSub, kEscapes, "",
     "{[..\\]*349525}x.pdf", kFile, "@\\m\\sub\\{[..\\]*349525}x.pdf"},
    // A directory of 260 characters or more is not resolved; it is judged in the normalised
    // form the call uses.
    {"a directory of 260 characters holds a plain name", "[help]\npdfs={w*130}\\{w*129}\n",
     "{w*130}\\{w*129}\\x.pdf", "", "x.pdf", kOpens, "{w*130}\\{w*129}\\x.pdf", kNativeOnly},
    {"a directory of 260 characters does not let a parent segment out",
     "[help]\npdfs={w*130}\\{w*129}\n", "{w*130}\\x.pdf", "", "..\\x.pdf", kFile,
     "{w*130}\\{w*129}\\..\\x.pdf"},

    // The settings file that is no file.
    {"a directory in place of the settings file: the missing-setting box", "<directory>",
     kManuals, "", "guide.pdf", kSetting, ""},
    {"a FIFO in place of the settings file neither hangs nor counts",
     "<fifo>", kManuals, "", "guide.pdf", kSetting, "", kNativeOnly},

    // One platform's own ground.
    {"an empty value opens a manual in the root of the current drive", "[help]\npdfs=\n",
     "\\zv-root-test.pdf", "", "zv-root-test.pdf", kOpens, "\\zv-root-test.pdf", kWindowsOnly},
    {"a parent segment cannot climb above the root of the current drive", "[help]\npdfs=\n",
     "\\zv-root-test.pdf", "", "..\\zv-root-test.pdf", kOpens, "\\..\\zv-root-test.pdf",
     kWindowsOnly},
    {"a parent segment in an empty value's name stays at the root", "[help]\npdfs=\n", kManuals,
     "", "..\\zv-no-such-manual.pdf", kFile, "\\..\\zv-no-such-manual.pdf"},
    {"a parent segment cannot climb above a drive's root", "[help]\npdfs=C:\\\n", kManuals,
     "", "..\\zvtest\\manuals\\guide.pdf", kOpens, "C:\\..\\zvtest\\manuals\\guide.pdf",
     kWindowsOnly},
    {"a device name is no manual", "[help]\npdfs=manuals\n", kManuals, "", "nul.pdf", kFile,
     "@\\manuals\\nul.pdf", kWindowsOnly},
    {"a drive letter in the value", "[help]\npdfs=C:\\zvtest\\manuals\n", kManuals, "",
     "guide.pdf", kOpens, "C:\\zvtest\\manuals\\guide.pdf", kWindowsOnly},
    {"a drive-relative value takes the drive's current directory", "[help]\npdfs=C:manuals\n",
     kManuals, "", "guide.pdf", kOpens, "C:\\zvtest\\manuals\\guide.pdf", kWindowsOnly},
    {"a network share that is not there gets the missing-file box",
     "[help]\npdfs=\\\\zv-no-server\\share\n", kManuals, "", "guide.pdf", kFile,
     "\\\\zv-no-server\\share\\guide.pdf"},
};

}  // namespace

std::vector<LaunchCase> LaunchCasesHere() {
#if defined(_WIN32)
    constexpr unsigned kHere = kWindowsOnly;
#else
    constexpr unsigned kHere = kNativeOnly;
#endif
    std::vector<LaunchCase> here;
    for (const LaunchCase& c : kCases) {
        if ((c.platforms & kHere) != 0) here.push_back(c);
    }
    return here;
}

std::vector<std::string> MadeEntries(const LaunchCase& c) {
    std::vector<std::string> entries;
    const std::string made = Expand(c.made, "");
    for (std::size_t start = 0; start < made.size();) {
        std::size_t end = made.find(';', start);
        if (end == std::string::npos) end = made.size();
        if (end > start) entries.push_back(made.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

std::string Expand(const char* text, const std::string& root) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '@') {
            out += root;
        } else if (*p == '{' && p[1] == '[') {
            const char* close = std::strstr(p, "]*");
            char* end = nullptr;
            const long n = std::strtol(close + 2, &end, 10);
            const std::string piece(p + 2, close);
            for (long i = 0; i < n; ++i) out += piece;
            p = end;  // at the closing brace
        } else if (*p == '{' && p[1] != '\0' && (p[2] == '*' || p[2] == ':')) {
            const char c = p[1];
            const bool toLength = p[2] == ':';
            char* end = nullptr;
            const long n = std::strtol(p + 3, &end, 10);
            const std::size_t lineStart = out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1;
            const std::size_t have = out.size() - lineStart;
            const long count = toLength ? n - static_cast<long>(have) : n;
            if (count > 0) out.append(static_cast<std::size_t>(count), c);
            p = end;  // at the closing brace
        } else {
            out += *p;
        }
    }
    return out;
}

std::string SettingsWith(const std::string& value) { return "[help]\npdfs=" + value + "\n"; }

}  // namespace testing
}  // namespace zeruviva
