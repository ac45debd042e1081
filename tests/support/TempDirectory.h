// TempDirectory: a fresh directory for one test, made current while the test runs, with
// helpers to write a real "tavo.ini" and real files into it. Everything goes on destruction
// and the previous current directory comes back.
#ifndef ZERUVIVA_TESTS_SUPPORT_TEMPDIRECTORY_H
#define ZERUVIVA_TESTS_SUPPORT_TEMPDIRECTORY_H

#include <string>

namespace zeruviva {
namespace testkit {

class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    // The directory with slashes, as the operating system spells it: "/tmp/zv-ab12".
    const std::string& Path() const { return path_; }
    // The same in the library's form, with backslashes: "\tmp\zv-ab12".
    std::string LibraryPath() const;

    // Writes `contents` to `relative` (parent directories made as needed).
    void WriteFile(const std::string& relative, const std::string& contents) const;
    void MakeDirectory(const std::string& relative) const;
    // A settings file whose [help] section sets pdfs to `value`.
    void WriteSettings(const std::string& value) const;
    void RemoveFile(const std::string& relative) const;

private:
    std::string path_;
    std::string previous_;
};

// `path` with every slash turned into a backslash.
std::string ToLibraryPath(const std::string& path);

}  // namespace testkit
}  // namespace zeruviva

#endif  // ZERUVIVA_TESTS_SUPPORT_TEMPDIRECTORY_H
