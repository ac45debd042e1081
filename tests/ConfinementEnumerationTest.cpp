// ConfinementEnumerationTest: one property over every short name, not a list of examples.
//
// Every name made of up to kMostTokens tokens (both separators, dots, a blank, a letter, a
// manual's name, '%' and a set variable, a double-byte character whose second byte is 0x5C,
// a lone lead byte, a colon), under several directory values, in a single-byte and a
// double-byte code page: whatever the shell is asked to open is a file strictly inside the
// directory, both as the platform resolves them (the shell's own expansion of %NAME% taken
// first), and is text of the code page. A file waits wherever an escape could land, so
// that an escape would show as an open.
#include "zeruviva.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "programs/cases/LaunchCase.h"
#include "tests/support/HostSeam.h"
#include "tests/support/LeadBytes.h"
#include "tests/support/TempDirectory.h"

namespace zeruviva {
namespace {

using testkit::HostSeam;
using testkit::TempDirectory;

constexpr int kMostTokens = 4;

const std::vector<std::string>& Tokens() {
    static const std::vector<std::string> tokens = {
        "\\",       "/",    ".", "..", " ", "a", "x.pdf", "%", "%" ZV_ROW_VARIABLE "%",
        "\x95\x5C", "\x95", ":"};
    return tokens;
}

// The platform's full path of `text` (the stand-in's, as the library reaches it); empty
// when it has none.
std::string Resolved(const std::string& text) {
    std::vector<char> area(text.size() + 4096);
    const std::uint32_t n = host::Current().GetFullPathNameA(
        text.c_str(), static_cast<std::uint32_t>(area.size()), area.data(), nullptr);
    return n == 0 || n >= area.size() ? std::string() : std::string(area.data(), n);
}

// What the shell reads of the text it is handed: its expansion of %NAME%.
std::string AsTheShellReads(const std::string& text) {
    const std::uint32_t needed =
        host::Current().ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
    std::vector<char> block(4 * needed + 1, '\0');
    host::Current().ExpandEnvironmentStringsA(text.c_str(), block.data(),
                                              static_cast<std::uint32_t>(block.size()));
    return std::string(block.data());
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Whether `path` lies strictly below `directory`, as characters of `codePage`: the directory's
// bytes, ending where a character ends, then a separator and more, with no ".." segment.
bool StrictlyBelow(const std::string& path, const std::string& directory, unsigned codePage) {
    if (directory.empty() || path.compare(0, directory.size(), directory) != 0) return false;
    std::size_t at = 0;
    std::vector<std::size_t> starts;
    while (at < path.size()) {
        starts.push_back(at);
        const bool pair = testkit::IsLeadByteOf(codePage, static_cast<unsigned char>(path[at])) &&
                          at + 1 < path.size();
        at += pair ? 2u : 1u;
    }
    bool boundary = directory.size() == path.size();
    for (const std::size_t start : starts) boundary = boundary || start == directory.size();
    if (!boundary) return false;
    const bool endsInSeparator = IsSeparator(directory.back());
    const std::size_t rest = endsInSeparator ? directory.size() : directory.size() + 1;
    if (!endsInSeparator &&
        (path.size() <= directory.size() || !IsSeparator(path[directory.size()])))
        return false;
    if (path.size() <= rest) return false;
    std::size_t segment = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || IsSeparator(path[i])) {
            if (path.compare(segment, i - segment, "..") == 0 && i - segment == 2) return false;
            segment = i + 1;
        }
    }
    return true;
}

struct Setting {
    const char* value;  // '@' the root in the library's form
};

TEST(ConfinementEnumerationTest, WhateverTheShellOpensLiesInsideTheDirectory) {
    TempDirectory dir;
    HostSeam seam;
    const std::string root = dir.LibraryPath();
    // The directories, and a file everywhere a climb or a glued name could land.
    for (const char* file : {"x.pdf", "a", "m/x.pdf", "m/a", "m/sub/x.pdf", "m/sub/a",
                             "m/sub/sub/x.pdf", "m/\x95\x5C/x.pdf", "m/\x95\x5Cx.pdf",
                             "m/\x95\x5C"
                             "a",
                             "m/sub/%" ZV_ROW_VARIABLE "%", "m/sub/sub/a"}) {
        dir.WriteFile(file, "%PDF-1.4\n");
    }
    const std::vector<std::string> settings = {"@\\m\\sub",
                                               "@\\m\\sub\\",
                                               "@/m/sub",
                                               "m\\sub",
                                               "",
                                               "@\\m\\\x95\x5C",
                                               "\\\\zv-no-server\\share",
                                               "@\\m\\sub\\x.pdf"};
    std::vector<std::string> names = {""};
    for (std::size_t begin = 0, end = 1, length = 1; length <= kMostTokens; ++length) {
        for (std::size_t i = begin; i < end; ++i) {
            for (const std::string& token : Tokens()) names.push_back(names[i] + token);
        }
        begin = end;
        end = names.size();
    }
    for (const unsigned codePage : {0u, 932u}) {
        seam.UseCodePage(codePage);
        seam.ExpandInCharacters({{ZV_ROW_VARIABLE, ZV_ROW_VARIABLE_VALUE}});
        for (std::string value : settings) {
            if (value.size() >= 1 && value[0] == '@') value = root + value.substr(1);
            dir.WriteSettings(value);
            const std::string directory = Resolved(value.empty() ? "\\" : value);
            for (const std::string& name : names) {
                seam.Reset();
                LaunchPDF(name.c_str());
                const std::vector<testkit::ShellCall> shells = seam.ShellCalls();
                if (shells.empty()) continue;
                const std::string opened = Resolved(AsTheShellReads(shells[0].file));
                EXPECT_TRUE(StrictlyBelow(opened, directory, codePage))
                    << "code page " << codePage << ", pdfs=" << value << ", name \"" << name
                    << "\" opened " << opened << ", not inside " << directory;
                EXPECT_GE(host::Current().TextUnits(shells[0].file.c_str()), 0)
                    << "opened no text of the code page: " << shells[0].file;
            }
        }
    }
}

}  // namespace
}  // namespace zeruviva
