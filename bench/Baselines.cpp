// Baselines in plain standard C++.
#include "bench/Baselines.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "programs/cases/MessageTexts.h"

namespace zeruviva {
namespace bench {

namespace fs = std::filesystem;

// Both start as null and BaselineLaunch calls them without a check, so they must be set before the
// first launch.
void (*g_baselineShell)(const std::string& file) = nullptr;
void (*g_baselineBox)(const std::string& text) = nullptr;

namespace {

const char kMissingSetting[] =
    "Unable to get \"PDFS\" entry in [Help] section from tavo.ini.\nUnabled to find manual.";

std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r");
    // A blank line has no first character to keep; going on would hand substr a start of npos,
    // which throws.
    if (begin == std::string::npos) return std::string();
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char above 127 can be,
               // hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The first matching key in a matching section wins. A file that cannot be opened yields no lines,
// so it ends in the fallback too.
std::string ReadSetting(const char* file, const char* section, const char* key,
                        const char* fallback) {
    std::ifstream in(file);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        const std::string text = Trim(line);
        if (text.empty() || text[0] == ';') continue;
        if (text[0] == '[') {
            // For "[help]" the bracket is at 5, so 4 characters from index 1 give "help". Without
            // a closing bracket the count is huge and substr stops at the end of the line.
            inSection = EqualIgnoringCase(Trim(text.substr(1, text.find(']') - 1)), section);
            continue;
        }
        const auto equals = text.find('=');
        if (!inSection || equals == std::string::npos) continue;
        if (EqualIgnoringCase(Trim(text.substr(0, equals)), key))
            return Trim(text.substr(equals + 1));
    }
    return fallback;
}

}  // namespace

std::string BaselineMissingFileMessage(const char* path) {
#define ZV_MISSING_FILE ZV_EXPECTED_MISSING_FILE_BEFORE "%s" ZV_EXPECTED_MISSING_FILE_AFTER
    // The first print writes nothing and returns the length without the terminator; the second is
    // given one byte more, for the NUL behind the string's last character.
    const int length = std::snprintf(nullptr, 0, ZV_MISSING_FILE, path);
    std::string message(static_cast<std::size_t>(length), '\0');
    std::snprintf(message.data(), message.size() + 1, ZV_MISSING_FILE, path);
#undef ZV_MISSING_FILE
    return message;
}

int BaselineLaunch(const char* name) {
    const std::string value = ReadSetting("tavo.ini", "help", "pdfs", "none");
    // "none" written in the file is treated like a missing entry.
    if (value == "none") {
        g_baselineBox(kMissingSetting);
        return 0;
    }
    std::error_code error;
    // A null name leaves the directory itself, which is no regular file and so ends in the
    // missing-file box.
    const fs::path path =
        fs::absolute(value, error).lexically_normal() / (name != nullptr ? name : "");
    if (fs::is_regular_file(path, error)) {
        g_baselineShell(path.string());
    } else {
        g_baselineBox(BaselineMissingFileMessage(path.c_str()));
    }
    return 0;
}

std::string BaselineFullPath(const std::string& text) {
    std::error_code error;
    return fs::absolute(text, error).lexically_normal().string();
}

std::string BaselineAppend(const std::string& directory, const std::string& name) {
    std::string joined = directory + '\\' + name;
    auto separator = [](char a, char b) {
        return (a == '\\' || a == '/') && (b == '\\' || b == '/');
    };
    // Starting at the second character keeps a leading pair, as in "\\srv", while "C:\manuals\"
    // and "guide.pdf" still join with one backslash. The separator added above means there is at
    // least one character to skip.
    joined.erase(std::unique(joined.begin() + 1, joined.end(), separator), joined.end());
    return joined;
}

bool BaselineIsFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::string BaselineFromBase(const std::string& name, const std::string& base) {
    // "../x/./y.pdf" on "C:/m/sub" gives "C:/m/x/y.pdf".
    return (fs::path(base) / name).lexically_normal().string();
}

}  // namespace bench
}  // namespace zeruviva
