// Format and its length estimate.
#include <gtest/gtest.h>

#include <cstdarg>
#include <clocale>
#include <cstring>
#include <ostream>
#include <string>

#include "tests/support/Messages.h"
#include "tests/support/HostSeam.h"
#include "tests/support/EstimateOf.h"
#include "text/String.h"

namespace zeruviva {
namespace {

using testkit::HostSeam;

using testkit::EstimateOf;

// At namespace scope, so that the lambda in its row can use it without a capture.
const wchar_t kNineWide[] = L"123456789";

// The estimate is taken when the row runs, never while the table is made: a table that
// called the library would stop the listing of every test when the library failed.
struct EstimateCase {
    const char* sentence;
    // A plain function pointer: the lambdas in the rows convert to it because they capture
    // nothing.
    std::int32_t (*estimate)();
    std::int32_t expected;
};

void PrintTo(const EstimateCase& c, std::ostream* out) { *out << c.sentence; }

// An ordinary character counts the format's length from itself to the end, so "abc" gives 3 + 2 +
// 1 and the sum grows with the square of the length. Conversions add their own share: a number
// gives at least 32, or 34 with '#', and a floating-point one at least 128, so width 5 with
// precision 2 stays at 128 while 100 with 50 gives 150. Two widths of 2000000000 exceed 32 bits,
// and the sum stops at INT32_MAX - 1, which leaves room for the terminator.
class EstimateTest : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(EstimateTest, MatchesTheRule) {
    EXPECT_EQ(GetParam().estimate(), GetParam().expected) << GetParam().sentence;
}

// Each row: what the format holds, the estimate of it, and the expected estimate.
INSTANTIATE_TEST_SUITE_P(
    Cases, EstimateTest,
    ::testing::Values(
        EstimateCase{"an empty format", [] { return EstimateOf(""); }, 0},
        EstimateCase{"three ordinary characters give 3 + 2 + 1", [] { return EstimateOf("abc"); },
                     6},
        EstimateCase{"three characters and a %% pair give 5 + 4 + 3 + 1",
                     [] { return EstimateOf("abc%%"); }, 13},
        EstimateCase{"a string conversion of an empty text gives 1",
                     [] { return EstimateOf("%s", ""); }, 1},
        EstimateCase{"a string with width 10 and 3 characters gives 10",
                     [] { return EstimateOf("%10s", "abc"); }, 10},
        EstimateCase{"a string with width 10 and 15 characters gives 15",
                     [] { return EstimateOf("%10s", "abcdefghijklmno"); }, 15},
        EstimateCase{"a string with precision 3 and 6 characters gives 3",
                     [] { return EstimateOf("%.3s", "abcdef"); }, 3},
        EstimateCase{"a string with precision from '*' gives that precision",
                     [] { return EstimateOf("%.*s", 2, "abcdef"); }, 2},
        EstimateCase{"a wide string of 9 units gives 9 times the most bytes a unit prints as",
                     [] { return EstimateOf("%ls", kNineWide); }, 9 * host::kMostBytesPerWideUnit},
        EstimateCase{"an 'h' string is single-byte", [] { return EstimateOf("%hs", "abcd"); }, 4},
        EstimateCase{"a character gives 2", [] { return EstimateOf("%c", 'x'); }, 2},
        EstimateCase{"a lone 'd' gives 32", [] { return EstimateOf("%d", 7); }, 32},
        EstimateCase{"a 'd' with width 200 gives 200", [] { return EstimateOf("%200d", 7); }, 200},
        EstimateCase{"a 'd' with '#' and no width gives 34", [] { return EstimateOf("%#d", 7); },
                     34},
        EstimateCase{"a width from '*' counts", [] { return EstimateOf("%*d", 50, 7); }, 50},
        EstimateCase{"a negative width from '*' is a left-justified width of its size",
                     [] { return EstimateOf("%*s", -8, "hello"); }, 8},
        EstimateCase{"a negative precision from '*' is no precision",
                     [] { return EstimateOf("%.*s", -1, "hello"); }, 5},
        EstimateCase{"an 'f' with width 5 and precision 2 gives 128",
                     [] { return EstimateOf("%5.2f", 1.5); }, 128},
        EstimateCase{"a lone 'E' gives 128", [] { return EstimateOf("%E", 1.5); }, 128},
        EstimateCase{"a 'g' of width 100 and precision 50 gives 150",
                     [] { return EstimateOf("%100.50g", 1.5); }, 150},
        EstimateCase{"a pointer gives 32",
                     [] { return EstimateOf("%p", static_cast<void*>(nullptr)); }, 32},
        EstimateCase{"an 'n' takes its argument and gives 0",
                     [] { return EstimateOf("%n%s", static_cast<int*>(nullptr), "abcd"); }, 4},
        EstimateCase{"an unknown conversion gives 0 and takes nothing",
                     [] { return EstimateOf("%y%s", "abcd"); }, 4},
        EstimateCase{"a format ending in '%' stops at its terminator",
                     [] { return EstimateOf("ab%"); }, 3 + 2},
        EstimateCase{"an estimate beyond 32 bits saturates",
                     [] { return EstimateOf("%2000000000d%2000000000d", 1, 2); }, INT32_MAX - 1},
        EstimateCase{"the missing-file message with a 30-character path reserves 1333",
                     [] {
                         return EstimateOf(testkit::kExpectedMissingFileTemplate,
                                           "C:\\manuals\\abcdefghijklmno.pdf");
                     },
                     1333}));

TEST(FormatTest, TheMissingFileMessageReserves1333AndEndsAt80) {
    HostSeam seam;
    const char path[] = "C:\\manuals\\abcdefghijklmno.pdf";
    // Both numbers below depend on this length, so a changed path stops the test here and not at a
    // puzzling sum.
    ASSERT_EQ(std::strlen(path), 30u);
    String message;
    message.Format(testkit::kExpectedMissingFileTemplate, path);
    // The capacity leaves out the terminator, so the block asked for is one byte larger, 1334. The
    // text fills only 80 of it: the estimate is an upper bound, and the length is taken from what
    // was printed.
    EXPECT_EQ(message.Capacity(), 1333);
    EXPECT_EQ(message.Length(), 80);
    EXPECT_EQ(seam.AllocationSizes(), std::vector<std::size_t>{1334});
    EXPECT_EQ(std::string(message.Text()), testkit::ExpectedMissingFile(path));
}

TEST(FormatTest, PrintsOnceStraightIntoTheBlock) {
    HostSeam seam;
    String s;
    s.Format("%d-%s-%c-%5.1f", 42, "ab", 'z', 2.5);
    EXPECT_STREQ(s.Text(), "42-ab-z-  2.5");
    // The estimate sizes the block before the print, so there is no second block, neither for a
    // trial print nor for a temporary copy.
    EXPECT_EQ(seam.Allocations(), 1u);
}

TEST(FormatTest, AnEmptyFormatKeepsTheBlockItHad) {
    HostSeam seam;
    String s("previous");
    const char* block = s.Text();
    s.Format("");
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.Text(), block);
    // The eight characters of "previous" set this capacity; emptying the text does not shrink it.
    EXPECT_EQ(s.Capacity(), 8);

    String shared;
    shared.Format("");
    EXPECT_FALSE(shared.OwnsBlock());
    // The single allocation is the one for "previous". Formatting an empty text into a String
    // without a block took none.
    EXPECT_EQ(seam.Allocations(), 1u);
}

TEST(FormatTest, TheBlockKeepsTheLargerOfItsCapacityAndTheEstimate) {
    String s;
    // The estimate for the text below is 1, so only the rule that a larger block is kept explains
    // the 5000.
    s.OpenBuffer(5000);
    s.Format("%s", "x");
    EXPECT_EQ(s.Capacity(), 5000);
    EXPECT_STREQ(s.Text(), "x");
}

// Outside the estimate's limits the print is cut at the block, never beyond it.
TEST(FormatTest, ArgumentsOutsideTheLimitsAreCutAtTheBlock) {
    HostSeam seam;
    String nullText;
    nullText.Format("%s", static_cast<const char*>(nullptr));  // prints "(null)"; reserves 1
    EXPECT_EQ(nullText.Capacity(), 1);
    EXPECT_EQ(nullText.Length(), 1);
    // One character and its terminator. Checked before the next String is formatted, while the
    // list still holds this block alone.
    EXPECT_EQ(seam.AllocationSizes(), std::vector<std::size_t>{2});

    String widthOverPrecision;  // width 8 pads after the cut to 2: estimate 2, print 8
    widthOverPrecision.Format("%8.2s", "abcdef");
    EXPECT_EQ(widthOverPrecision.Capacity(), 2);
    // The print pads on the left to eight characters, so the two that fit are blanks and not "ab".
    EXPECT_EQ(widthOverPrecision.Length(), 2);

    String hugeFixed;  // %f of 1e300 prints 300+ digits; the estimate allows 128
    hugeFixed.Format("%f", 1e300);
    EXPECT_EQ(hugeFixed.Capacity(), 128);
    // 1e300 has 301 digits before the point and six behind it, 308 characters in all; the first
    // 128 are kept.
    EXPECT_EQ(hugeFixed.Length(), 128);

    String nullWide;  // a null wide text counts as empty, reserves 1 and prints cut to it
    nullWide.Format("%ls", static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(nullWide.Capacity(), 1);
    EXPECT_LE(nullWide.Length(), 1);

    String nullFormat("kept?");
    // A null format is treated as an empty one: the old text goes, and nothing is read through the
    // pointer.
    nullFormat.Format(nullptr);
    EXPECT_EQ(nullFormat.Length(), 0);
}

// ---- what the host's print makes of a format, on every platform ------------------------

// The digits of a pointer as msvcrt prints them: all of them, in capitals.
std::string PointerDigits(const char* digits) {
    std::string text = digits;
    // Two digits for each byte of a pointer: "12AB" gets four zeros in front in a 32-bit build and
    // twelve in a 64-bit one. The digits passed in must not outnumber that width, since the
    // subtraction is unsigned.
    return std::string(2 * sizeof(void*) - text.size(), '0') + text;
}

struct PrintCase {
    const char* sentence;
    std::string expected;
    // Each row makes its own call, because arguments of different types for a variadic function
    // cannot be stored in one table.
    void (*format)(String& s);
};

void PrintTo(const PrintCase& c, std::ostream* out) { *out << c.sentence; }

class PrintTest : public ::testing::TestWithParam<PrintCase> {};

// Each row prints one format into a String: the text is the platform's print of it, whole,
// and the estimate held it (the block was never the bound).
TEST_P(PrintTest, PrintsWhatTheDLLPrintsWithinTheEstimate) {
    String s;
    GetParam().format(s);
    EXPECT_EQ(std::string(s.Text()), GetParam().expected) << GetParam().sentence;
    EXPECT_LT(s.Length(), s.Capacity() + 1);
    // Compared with the expected text and not the printed one: a print cut at the block would
    // always fit its block and prove nothing.
    EXPECT_GE(s.Capacity(), static_cast<std::int32_t>(GetParam().expected.size()));
}

// The precision rows go one past the flat 32 of a number: "%.32d" of -1 prints 32 digits and a
// sign, 33 characters, and the block must hold them. "%hd" keeps the low 16 bits, so 70000 prints
// as 70000 - 65536 = 4464. The prefixes are read as msvcrt reads them, not as the C standard does:
// F before s is a modifier and no conversion, and "%Lf" takes a plain double.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintTest,
    ::testing::Values(
        PrintCase{"a precision of 32 and a negative value: the sign comes in front",
                  "-" + std::string(31, '0') + "1", [](String& s) { s.Format("%.32d", -1); }},
        PrintCase{"a precision of 40 and the '+' flag", "+" + std::string(39, '0') + "1",
                  [](String& s) { s.Format("%+.40d", 1); }},
        PrintCase{"a precision of 32 and the blank flag", " " + std::string(31, '0') + "7",
                  [](String& s) { s.Format("% .32i", 7); }},
        PrintCase{"F before s changes nothing", "abc", [](String& s) { s.Format("%Fs", "abc"); }},
        PrintCase{"N before s changes nothing", "abc", [](String& s) { s.Format("%Ns", "abc"); }},
        PrintCase{"L before s changes nothing", "abc", [](String& s) { s.Format("%Ls", "abc"); }},
        PrintCase{"h before s is single-byte", "abc", [](String& s) { s.Format("%hs", "abc"); }},
        PrintCase{"h before S is single-byte", "abc", [](String& s) { s.Format("%hS", "abc"); }},
        PrintCase{"l before s is wide", "wide", [](String& s) { s.Format("%ls", L"wide"); }},
        PrintCase{"l before S is wide", "wl", [](String& s) { s.Format("%lS", L"wl"); }},
        PrintCase{"C alone is a wide character", "W",
                  [](String& s) { s.Format("%C", static_cast<int>(L'W')); }},
        PrintCase{"h before C is a single-byte character", "n",
                  [](String& s) { s.Format("%hC", 'n'); }},
        PrintCase{"L before d changes nothing", "5", [](String& s) { s.Format("%Ld", 5); }},
        PrintCase{"F before d changes nothing", "8", [](String& s) { s.Format("%Fd", 8); }},
        PrintCase{"h before d prints a short", "4464", [](String& s) { s.Format("%hd", 70000); }},
        PrintCase{"L before f changes nothing", "1.500000",
                  [](String& s) { s.Format("%Lf", 1.5); }},
        PrintCase{"a pointer prints all its digits in capitals", PointerDigits("12AB"),
                  [](String& s) { s.Format("%p", reinterpret_cast<void*>(0x12ab)); }},
        PrintCase{"a pointer's precision changes nothing", PointerDigits("12AB"),
                  [](String& s) { s.Format("%.40p", reinterpret_cast<void*>(0x12ab)); }},
        PrintCase{"a '%%' pair prints one '%'", "100%", [](String& s) { s.Format("100%%"); }},
        PrintCase{"flags, width and precision", "3    |  2.5|0xff|010",
                  [](String& s) { s.Format("%-5d|%5.1f|%#x|%#o", 3, 2.5, 255, 8); }},
        PrintCase{"a negative width from '*' pads on the right", "hello   |",
                  [](String& s) { s.Format("%*s|", -8, "hello"); }},
        PrintCase{"a negative precision from '*' cuts nothing", "hello",
                  [](String& s) { s.Format("%.*s", -1, "hello"); }},
        PrintCase{"a negative width from '*' before a number", "42    |",
                  [](String& s) { s.Format("%*d|", -6, 42); }}));

TEST(FormatTest, APercentInTheArgumentIsPrintedAsItself) {
    String s;
    // The argument is copied and not read as a format, so its %n writes nowhere and its %s and %x
    // fetch no arguments that were not passed.
    s.Format("[%s]", "100%s%n%x");
    EXPECT_STREQ(s.Text(), "[100%s%n%x]");
}

// A String may be its own format or argument: the print reads the old text, in the old
// block, which goes back only afterwards. Under AddressSanitizer a read of the released
// block would stop the test.
TEST(FormatTest, ItsOwnTextAsTheFormatOrTheArgument) {
    String format("abc");
    // The estimate for "abc" is 6 and the block holds 3, so a new block is needed while the format
    // still lies in the old one.
    format.Format(format.Text());
    EXPECT_STREQ(format.Text(), "abc");

    String grown("abc");
    // Here the old block holds the argument: 3 for the text and 1 for the exclamation mark make 4,
    // one more than it can take.
    grown.Format("%s!", grown.Text());
    EXPECT_STREQ(grown.Text(), "abc!");

    String inPlace;
    inPlace.OpenBuffer(100);
    inPlace.Format("%s", "xyz");
    inPlace.Format("<%s>", inPlace.Text());  // fits the block, and still reads it
    EXPECT_STREQ(inPlace.Text(), "<xyz>");
    EXPECT_EQ(inPlace.Capacity(), 100) << "the block keeps the larger size";
}

// The process's code page set to a multibyte one, for the life of a test.
class LocaleScope {
public:
    // Asking with a null name only reads the locale. The answer is copied at once, since the next
    // call may overwrite the text it points to. When the wanted locale does not exist the old one
    // stays in force and ok() says so.
    explicit LocaleScope(const char* name) {
        const char* current = std::setlocale(LC_ALL, nullptr);
        previous_ = current != nullptr ? current : "C";
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    // Restoring in the destructor covers a test that an ASSERT leaves early, so later tests do not
    // inherit the locale.
    ~LocaleScope() { std::setlocale(LC_ALL, previous_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

// Wide text converts to the code page as it prints, several bytes a unit: the estimate
// holds the whole conversion, never cutting inside a character.
TEST(FormatTest, WideTextInAMultibyteCodePageFitsItsEstimate) {
#if defined(_WIN32)
    const LocaleScope locale(".932");  // Japanese, double-byte
    // Three characters of two bytes each in this code page, six bytes in all.
    const wchar_t text[] = L"\x3042\x3044\x3046";
    const std::string expected = "\x82\xa0\x82\xa2\x82\xa4";
    const wchar_t character = L'\x3042';
    const std::string expectedCharacter = "\x82\xa0";
#else
    const LocaleScope locale("C.UTF-8");
    const wchar_t text[] = L"\u00e9\u00e9\u00e9";
    const std::string expected = "\xc3\xa9\xc3\xa9\xc3\xa9";
    // The euro sign takes three bytes in UTF-8, more than the 2 that a single-byte "%c" reserves,
    // so the row fails if wide characters are counted like narrow ones.
    const wchar_t character = L'\u20ac';
    const std::string expectedCharacter = "\xe2\x82\xac";
#endif
    // Without the locale the wide text could not be converted, and the checks below would blame
    // the estimate for it.
    ASSERT_TRUE(locale.ok()) << "the multibyte code page is not available here";
    String s;
    s.Format("%ls", text);
    EXPECT_EQ(std::string(s.Text()), expected);
    EXPECT_GE(s.Capacity(), static_cast<std::int32_t>(expected.size()));
    String c;
    c.Format("%lc", static_cast<int>(character));
    EXPECT_EQ(std::string(c.Text()), expectedCharacter);
}

// The estimate reads widths and precisions with the digit test: exactly '0' to '9',
// whatever locale the host process has set.
TEST(FormatTest, TheDigitTestIsTheRangeInAnyLocale) {
#if defined(_WIN32)
    // In this code page a C library's own isdigit may accept superscript digits such as 0xB2,
    // which would be misread as part of a width.
    const LocaleScope locale("English_United States.1252");
#else
    const LocaleScope locale("C.UTF-8");
#endif
    for (int c = 0; c < 256; ++c) {
        // The range covers each value a single byte can have. The result is compared with zero
        // because only its truth matters, not its number.
        EXPECT_EQ(host::IsDigit(c) != 0, c >= '0' && c <= '9') << "character " << c;
    }
}

TEST(FormatTest, ADryHeapLosesTheText) {
    HostSeam seam;
    String s("previous");
    seam.FailAllocationsFrom(1);
    // The estimate is 4 for the argument and 231 for the 21 ordinary characters, 235 in all. The
    // block holds 8, so a new one must be asked for, and that request fails.
    s.Format("%s and more than before", "text");
    EXPECT_TRUE(s.IsLost());
    EXPECT_STREQ(s.Text(), "");
    // The old block is given back too: a lost String keeps neither the new text nor the old one.
    EXPECT_EQ(seam.LiveBytes(), 0u);
    // Zero switches the failures off again, so the next format can get its block.
    seam.FailAllocationsFrom(0);
    s.Format("%d", 5);
    EXPECT_FALSE(s.IsLost()) << "a whole new text ends the loss";
    EXPECT_STREQ(s.Text(), "5");
}

}  // namespace
}  // namespace zeruviva
