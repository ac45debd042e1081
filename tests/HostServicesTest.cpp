// The host services' contract where every platform keeps it alike: the bounded print's
// answer to an area it cannot write into and its terminator on a cut text, the number
// parse's clamps at the ends of int's range, and the heap's block for a count of 0. Run
// natively over the POSIX stand-in and under Wine over Win32 and msvcrt.
#include "host/HostTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstring>
#include <ostream>
#include <string>

#include <malloc.h>

namespace zeruviva {
namespace {

const host::Services& Platform() { return host::PlatformServices(); }

int PrintInto(char* buffer, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int printed = Platform().FormatPrint(buffer, size, format, args);
    va_end(args);
    return printed;
}

// One print: into an area of `size` bytes (none at all when `size` is -1: a null buffer)
// with `format` (null when it is null), and the area's bytes afterwards, up to its terminator
// or, where nothing may be written, as they were ('#' each).
struct PrintCase {
    const char* sentence;
    int size;
    const char* format;
    const char* expected;  // the area's text afterwards
    bool refused;          // -1, the area untouched
};

void PrintTo(const PrintCase& c, std::ostream* out) { *out << c.sentence; }

class BoundedPrintTest : public ::testing::TestWithParam<PrintCase> {};

TEST_P(BoundedPrintTest, WritesWithinTheAreaAndEndsItsText) {
    const PrintCase& c = GetParam();
    char area[16];
    std::memset(area, '#', sizeof area);
    char* const buffer = c.size < 0 ? nullptr : area;
    const std::size_t size = c.size < 0 ? 8 : static_cast<std::size_t>(c.size);
    const int printed = PrintInto(buffer, size, c.format, "xyz");
    if (c.refused) {
        EXPECT_EQ(printed, -1) << c.sentence;
        EXPECT_EQ(std::string(area, sizeof area), std::string(sizeof area, '#'))
            << c.sentence << ": nothing written";
        return;
    }
    ASSERT_LT(std::strlen(c.expected), static_cast<std::size_t>(c.size)) << "the row itself";
    EXPECT_EQ(std::string(area), c.expected) << c.sentence;
    EXPECT_EQ(area[c.size], '#') << c.sentence << ": nothing past the area";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BoundedPrintTest,
    ::testing::Values(PrintCase{"no area at all is refused", -1, "ab%s", "", true},
                      PrintCase{"an area of no bytes is refused, not written before or after", 0,
                                "ab%s", "", true},
                      PrintCase{"no format is refused", 8, nullptr, "", true},
                      PrintCase{"a text that fits is printed whole", 8, "ab%s", "abxyz", false},
                      PrintCase{"a text one byte too long is cut and ends in a terminator", 5,
                                "ab%s", "abxy", false},
                      PrintCase{"a text much too long is cut to the area", 3, "ab%s", "ab", false},
                      PrintCase{"an area of one byte holds the terminator alone", 1, "ab%s", "",
                                false}));

// The parse answers within int's range, whatever the platform's long is: past its ends,
// the end it passed.
struct ParseCase {
    const char* text;
    int expected;
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class NumberParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(NumberParseTest, StaysWithinIntsRange) {
    EXPECT_EQ(Platform().ParseDecimal(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, NumberParseTest,
                         ::testing::Values(ParseCase{"2147483647", INT_MAX},
                                           ParseCase{"2147483648", INT_MAX},
                                           ParseCase{"99999999999999999999", INT_MAX},
                                           ParseCase{"-2147483648", INT_MIN},
                                           ParseCase{"-2147483649", INT_MIN},
                                           ParseCase{"-99999999999999999999", INT_MIN}));

// A count of 0 is served as 1: the block holds one byte, which the C runtime's own malloc(0)
// does not promise.
TEST(HeapTest, ACountOfZeroGetsABlockOfOneByte) {
    void* block = Platform().HeapAllocate(0);
    ASSERT_NE(block, nullptr);
#if defined(_WIN32)
    EXPECT_GE(_msize(block), 1u);
#else
    EXPECT_GE(malloc_usable_size(block), 1u);
#endif
    static_cast<char*>(block)[0] = 'x';
    Platform().HeapRelease(block);
}

}  // namespace
}  // namespace zeruviva
