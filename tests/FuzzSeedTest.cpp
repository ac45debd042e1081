// The fuzzers' seeds that copy a text the user sees are that text: the format fuzzer's seed
// of the missing-file message holds its template as MessageTexts.h has it, around the
// conversion that takes the path, so that the fuzzer starts from what the library formats.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "programs/cases/MessageTexts.h"

namespace {

std::string ReadSeed(const char* name) {
    std::ifstream in(std::string(ZERUVIVA_FORMAT_SEEDS) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FuzzSeedTest, TheMissingFileSeedIsTheMessageTheUserSees) {
    const std::string seed = ReadSeed("missing-file-message");
    const std::string before = ZV_EXPECTED_MISSING_FILE_BEFORE;
    const std::string after = ZV_EXPECTED_MISSING_FILE_AFTER;
    ASSERT_GT(seed.size(), before.size() + after.size());
    EXPECT_EQ(seed.substr(0, before.size()), before);
    EXPECT_EQ(seed.substr(seed.size() - after.size()), after);
}

}  // namespace
