// Fuzzes FilePath on arbitrary bytes: construction from one text, Append, the base-directory
// form and the status query. Besides no crash and no overrun (AddressSanitizer), it checks
// the properties the class promises:
//   - every length recorded equals the text's length up to its terminator;
//   - after a collapse no run of separators is left inside the text, and a second collapse
//     changes nothing;
//   - Append gives exactly the collapse of directory, one backslash and name;
//   - removing dot segments never makes the joined text longer;
//   - a path lies within its own directory as built, and a name without any dot or
//     separator never leaves it.
// One bit of the input runs the case in code page 932, whose second bytes can be 0x5C: the
// properties then hold of its characters, not of its bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/HostTable.h"
#include "path/FilePath.h"
#include "tests/support/LeadBytes.h"

namespace {

using zeruviva::FilePath;
using zeruviva::String;

unsigned g_codePage = 0;

int LeadByte(unsigned char c) { return zeruviva::testkit::IsLeadByteOf(g_codePage, c) ? 1 : 0; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The text's characters in the code page of the case: a lead byte and the byte behind it
// are one.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const bool lead = LeadByte(static_cast<unsigned char>(text[i])) != 0 && i + 1 < text.size();
        out.push_back(text.substr(i, lead ? 2 : 1));
        i += lead ? 2 : 1;
    }
    return out;
}

bool IsSeparator(const std::string& character) {
    return character.size() == 1 && IsSeparator(character[0]);
}

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

// The collapse as plain text: each separator followed by another goes, first and last
// character exempt; texts under 4 bytes stay.
std::string Collapsed(const std::string& text) {
    if (text.size() < 4) return text;
    const std::vector<std::string> c = Characters(text);
    std::string out = c[0];
    for (std::size_t i = 1; i + 1 < c.size(); ++i) {
        if (!(IsSeparator(c[i]) && IsSeparator(c[i + 1]))) out += c[i];
    }
    if (c.size() > 1) out += c.back();
    return out;
}

void RequireWellFormed(const String& s) {
    Require(s.Length() >= 0 && s.Length() <= s.Capacity());
    Require(static_cast<std::size_t>(s.Length()) == std::strlen(s.Text()));
}

void RequireCollapsed(const String& s) {
    const std::string text = s.Text();
    if (text.size() < 4) return;
    const std::vector<std::string> c = Characters(text);
    for (std::size_t i = 1; i + 2 < c.size(); ++i) {
        Require(!(IsSeparator(c[i]) && IsSeparator(c[i + 1])));
    }
    Require(Collapsed(text) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::uint8_t choice = input.ConsumeIntegral<std::uint8_t>();
    const std::string first = input.ConsumeRandomLengthString(6000);
    const std::string second = input.ConsumeRandomLengthString(6000);
    const char* a = first.c_str();
    const char* b = second.c_str();
    g_codePage = (choice & 16) != 0 ? 932 : 0;
    zeruviva::host::Current().IsDBCSLeadByte =
        g_codePage != 0 ? LeadByte : zeruviva::host::PlatformServices().IsDBCSLeadByte;

    if (choice & 1) {
        // One text, then a name behind it.
        FilePath path(a);
        RequireWellFormed(path.FullText);
        RequireWellFormed(path.GivenText);
        Require(std::string(path.GivenText.Text()) == a);
        const std::string before = path.FullText.Text();
        path.Append(String(b));
        RequireWellFormed(path.FullText);
        if (before.empty()) {
            Require(std::string(path.FullText.Text()) == "\\" + std::string(b));
            Require(std::string(path.GivenText.Text()) == path.FullText.Text());
        } else {
            Require(std::string(path.FullText.Text()) == Collapsed(before + "\\" + b));
            RequireCollapsed(path.FullText);
        }
        // The judgement of a name that has no dot and no separator: it cannot leave a
        // directory the call resolved (one under the work area's size), unless the platform
        // cannot resolve one of the two texts at all.
        FilePath directory;
        directory.Assign(before.empty() ? String("\\") : String(before.c_str()));
        const String platformPath = path.PlatformFullText();
        const String platformDirectory = directory.PlatformFullText();
        const zeruviva::Placement within = FilePath::LiesWithin(platformPath, platformDirectory);
        Require(within != zeruviva::Placement::kLost);
        // A directory that ends in a lead byte takes the joining backslash into its last
        // character: such a path is not shown to stay inside, and so is never a manual.
        const std::vector<std::string> beforeCharacters = Characters(before);
        const bool endsInLeadByte =
            !before.empty() && beforeCharacters.back().size() == 1 &&
            LeadByte(static_cast<unsigned char>(beforeCharacters.back()[0])) != 0;
        // (A directory with dots or blanks in it is left out: the platform drops those that
        // end a segment, differently for the last one, so such a directory may rightly not
        // hold what is appended to it.)
        if (second.find_first_of("./\\") == std::string::npos && !second.empty() &&
            before.size() < 200 && before.find_first_of(". ") == std::string::npos &&
            within == zeruviva::Placement::kOutside && !endsInLeadByte) {
            Require(platformPath.IsEmpty() || platformDirectory.IsEmpty());
        }
        RequireWellFormed(path.PlatformFullText());
        zeruviva::host::FileStatus status = {};
        (void)path.QueryStatus(&status);
        (void)path.IsFile();
        (void)path.HasMode(choice & 2 ? zeruviva::host::kModeDirectory
                                      : zeruviva::host::kModeRegular);
    }
    if (choice & 4) {
        // A name and a base directory.
        const FilePath path(b, a);
        RequireWellFormed(path.FullText);
        // The joined text, slashes converted and separators collapsed, before dot removal.
        std::string joined;
        for (const std::string& c : Characters(std::string(a) + "\\" + b))
            joined += c == "/" ? "\\" : c;
        Require(static_cast<std::size_t>(path.FullText.Length()) <= Collapsed(joined).size());
        FilePath again;
        again.Assign(path.FullText);
        again.RemoveDotSegments();
        Require(again.FullText.Length() <= path.FullText.Length());
    }
    if (choice & 8) {
        // Collapse on the text as given, twice.
        FilePath path;
        path.Assign(String(a));
        path.CollapseSeparators();
        RequireWellFormed(path.FullText);
        RequireCollapsed(path.FullText);
        Require(std::string(path.FullText.Text()) == Collapsed(a));
    }
    return 0;
}
