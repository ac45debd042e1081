// Fuzzes the POSIX settings lookup on arbitrary "tavo.ini" contents, names and area sizes:
// the value is always NUL-terminated inside the area, the count is its length, and nothing
// is written past the area.
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/HostServices.h"

namespace {

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

// The lookup reads "tavo.ini" from the current directory: make it a directory of our own.
bool EnterScratchDirectory() {
    char pattern[] = "/tmp/zv-profile-fuzz-XXXXXX";
    return mkdtemp(pattern) != nullptr && chdir(pattern) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = EnterScratchDirectory();
    Require(ready);
    FuzzedDataProvider input(data, size);
    const std::uint32_t areaSize = input.ConsumeIntegralInRange<std::uint32_t>(1, 1100);
    const bool usual = input.ConsumeBool();
    const std::string section = usual ? "help" : input.ConsumeRandomLengthString(12);
    const std::string key = usual ? "pdfs" : input.ConsumeRandomLengthString(12);
    const std::string fallback = input.ConsumeRandomLengthString(40);
    const std::string contents = input.ConsumeRemainingBytesAsString();

    std::FILE* file = std::fopen("tavo.ini", "wb");
    Require(file != nullptr);
    std::fwrite(contents.data(), 1, contents.size(), file);
    std::fclose(file);

    constexpr std::size_t kGuard = 64;
    std::vector<char> area(areaSize + kGuard, '\x5A');
    const std::uint32_t count = zeruviva::host::PlatformServices().GetPrivateProfileStringA(
        section.c_str(), key.c_str(), fallback.c_str(), area.data(), areaSize, "tavo.ini");
    const void* terminator = std::memchr(area.data(), 0, areaSize);
    Require(terminator != nullptr);
    Require(count == std::strlen(area.data()));
    Require(count < areaSize);
    for (std::size_t i = areaSize; i < area.size(); ++i) Require(area[i] == '\x5A');
    return 0;
}
