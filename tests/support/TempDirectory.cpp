// TempDirectory: per-test directories on the real disk.
#include "tests/support/TempDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace zeruviva {
namespace testing {

std::string ToLibraryPath(const std::string& path) {
    std::string converted = path;
    for (char& c : converted) {
        if (c == '/') c = '\\';
    }
    return converted;
}

TempDirectory::TempDirectory() {
    previous_ = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "zv-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = std::filesystem::canonical(pattern).string();
    std::filesystem::current_path(path_);
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDirectory::LibraryPath() const { return ToLibraryPath(path_); }

void TempDirectory::WriteFile(const std::string& relative, const std::string& contents) const {
    const std::filesystem::path full = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << contents;
}

void TempDirectory::MakeDirectory(const std::string& relative) const {
    std::filesystem::create_directories(std::filesystem::path(path_) / relative);
}

void TempDirectory::WriteSettings(const std::string& value) const {
    WriteFile("tavo.ini", "[help]\npdfs=" + value + "\n");
}

void TempDirectory::RemoveFile(const std::string& relative) const {
    std::filesystem::remove(std::filesystem::path(path_) / relative);
}

}  // namespace testing
}  // namespace zeruviva
