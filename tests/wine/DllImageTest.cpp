// DllImageTest: what the loaded images carry: the checksum, the version resources.
#include <windows.h>
#include <imagehlp.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ExplainCheck.h"
#include "tests/support/LaunchCases.h"
#include "tests/support/Messages.h"
#include "tests/wine/DllHost.h"

namespace dlltest {
namespace {

using zeruviva::testkit::LaunchCase;
using zeruviva::testkit::MessageBoxCall;
using zeruviva::testkit::Outcome;

// The checksum in the headers is the one Windows' own image help computes for the file.
TEST(DllImageTest, TheHeadersCarryTheImagesChecksum) {
    char path[MAX_PATH] = {};
    // The path comes from the loaded module, so the sum is taken over the very file the loader
    // picked.
    ASSERT_NE(GetModuleFileNameA(g_library.module, path, MAX_PATH), 0u);
    DWORD inHeader = 0;
    DWORD computed = 0;
    // This sums the file on disk, not the image in memory, so the import slots patched by Load()
    // do not disturb the result.
    ASSERT_EQ(MapFileAndCheckSumA(path, &inHeader, &computed),
              static_cast<DWORD>(CHECKSUM_SUCCESS));
    // A header with no checksum filled in holds 0; testing that apart tells a missing sum from a
    // wrong one.
    EXPECT_NE(inHeader, 0u);
    EXPECT_EQ(inHeader, computed);
}

// The version resource of each program file, read back as an installer reads it.
struct VersionCase {
    const char* file;  // beside the test program
    const char* originalName;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// VersionCase; without it a failing case would be shown as raw bytes.
void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.file; }

class VersionResourceTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionResourceTest, CarriesTheProjectsVersion) {
    const char* file = GetParam().file;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(file, &ignored);
    ASSERT_GT(size, 0u) << file << " has no version resource";
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(file, 0, size, data.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // VerQueryValueA hands back pointers into `data`, so the buffer must outlive `fixed` and
    // `translation` and must not be resized.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // Each DWORD packs two 16-bit parts, the earlier one high: version 2.3.4 gives 0x00020003 here
    // and 0x00040000 below, the fourth part being 0.
    const DWORD high = (ZERUVIVA_VERSION_MAJOR << 16) | ZERUVIVA_VERSION_MINOR;
    const DWORD low = static_cast<DWORD>(ZERUVIVA_VERSION_PATCH) << 16;
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // The length is in bytes: one language and code page pair is two WORDs, hence 4.
    ASSERT_GE(length, 4u);
    EXPECT_EQ(translation[0], 0x0409) << "US English";
    EXPECT_EQ(translation[1], 1252) << "the ANSI code page";

    auto field = [&data](const char* name) {
        char* value = nullptr;
        UINT valueLength = 0;
        // The block's name is the translation pair in hex: 0409 is the language, and 04E4 is 1252.
        const std::string path = std::string("\\StringFileInfo\\040904E4\\") + name;
        if (!VerQueryValueA(data.data(), path.c_str(), reinterpret_cast<void**>(&value),
                            &valueLength)) {
            return std::string("<missing>");
        }
        return std::string(value);
    };
    EXPECT_EQ(field("FileVersion"), ZERUVIVA_VERSION_STRING);
    EXPECT_EQ(field("ProductVersion"), ZERUVIVA_VERSION_STRING);
    EXPECT_EQ(field("ProductName"), "ZeruViva");
    EXPECT_EQ(field("InternalName"), GetParam().originalName);
    EXPECT_EQ(field("OriginalFilename"), GetParam().originalName);
    EXPECT_NE(field("FileDescription").find("ZeruViva"), std::string::npos);
    EXPECT_NE(field("LegalCopyright").find("Copyright"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, VersionResourceTest,
                         ::testing::Values(VersionCase{"zeruviva.dll", "zeruviva.dll"},
                                           VersionCase{"launchpdf.exe", "launchpdf.exe"}));

}  // namespace
}  // namespace dlltest
