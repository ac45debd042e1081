// FormatEstimate: the upper bound of what a printf-style format prints, read one conversion
// at a time, for String::Format to size its block before the print.
#include "text/FormatEstimate.h"

#include "host/HostServices.h"
#include "text/Counts.h"
#include "text/String.h"

namespace zeruviva {
namespace {

// ---- the length estimate: one conversion read, then what it adds ------------------------

// One conversion as the estimate reads it: flags, width, precision, at most
// one size modifier and the conversion character, in that order.
struct Conversion {
    std::int64_t alternates = 0;  // '#' flags, 2 characters each
    std::int64_t width = 0;
    std::int64_t precision = 0;
    char size = '\0';  // 'h', 'l', or 0 (F, L and N change nothing)
    char type = '\0';  // 0 when the format ended inside the conversion
};

bool IsFlag(char c) { return c == '-' || c == '+' || c == '0' || c == ' ' || c == '#' || c == '*'; }

// Reads a decimal number at `cursor` and moves the cursor past its digits.
std::int64_t ReadNumber(const char*& cursor) {
    const std::int64_t number = host::ParseDecimal(cursor);
    while (host::IsDigit(static_cast<unsigned char>(*cursor)) != 0) ++cursor;
    return number;
}

// Reads the conversion that starts behind a '%', taking the '*' arguments, and returns
// the position behind it (at the terminator when the format ends inside it). As the print
// reads them, a negative width from '*' is the '-' flag and that width, and a negative
// precision from '*' is no precision: "%*s" with -8 pads to 8, "%.*s" with -1 cuts nothing.
const char* ReadConversion(const char* p, va_list* args, Conversion* out) {
    for (; IsFlag(*p); ++p) {
        if (*p == '#') ++out->alternates;
        if (*p == '*') {
            const std::int64_t width = va_arg(*args, int);
            out->width = width < 0 ? -width : width;
        }
    }
    if (out->width == 0) out->width = ReadNumber(p);
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            const std::int64_t precision = va_arg(*args, int);
            out->precision = precision < 0 ? 0 : precision;
            ++p;
        } else {
            out->precision = ReadNumber(p);
        }
    }
    if (*p == 'F' || *p == 'L' || *p == 'N') {
        ++p;
    } else if (*p == 'h' || *p == 'l') {
        out->size = *p;
        ++p;
    }
    out->type = *p;
    return *p == '\0' ? p : p + 1;
}

// Length of a text or character conversion, fitted to its width and cut to its precision.
std::int64_t FitItem(std::int64_t item, std::int64_t width, std::int64_t precision) {
    item = Larger(item, width);
    if (precision != 0) item = Smaller(item, precision);
    return item;
}

// What one conversion adds to the estimate, taking its argument; `taken` learns the
// pointer it took, if any, so that Format can tell whether the print reads its own block.
std::int64_t ConversionLength(const Conversion& c, va_list* args, const void** taken) {
    std::int64_t added = 2 * c.alternates;
    switch (c.type) {
    case 'c':
    case 'C': {
        (void)va_arg(*args, int);
        // A wide character ('l', or 'C' without 'h') prints as a whole multibyte sequence,
        // which no precision cuts.
        const bool wide = c.size == 'l' || (c.type == 'C' && c.size != 'h');
        added +=
            wide ? Larger(host::kMostBytesPerWideUnit, c.width) : FitItem(2, c.width, c.precision);
        break;
    }
    case 's':
    case 'S':
        if (c.size == 'l') {
            const wchar_t* text = va_arg(*args, const wchar_t*);
            *taken = text;
            // Converted to the code page as it prints: a unit can take several bytes.
            const std::int64_t bytes =
                static_cast<std::int64_t>(host::WideLength(text)) * host::kMostBytesPerWideUnit;
            added += FitItem(Larger(bytes, 1), c.width, c.precision);
        } else {
            const char* text = va_arg(*args, const char*);
            *taken = text;
            added += FitItem(Larger(host::lstrlenA(text), 1), c.width, c.precision);
        }
        break;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
        (void)va_arg(*args, double);
        added += Larger(128, c.width + c.precision);
        break;
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        (void)va_arg(*args, int);
        // A precision counts digits only: a sign or blank goes in front of them.
        added += Larger(Larger(32, c.width + c.precision), c.precision + 1);
        break;
    case 'p':
        *taken = va_arg(*args, void*);
        added += Larger(32, c.width + c.precision);
        break;
    case 'n':
        *taken = va_arg(*args, int*);
        break;
    default:
        break;
    }
    return added;
}

}  // namespace

std::int32_t EstimatePrintLength(const char* format, va_list args, const char* begin,
                                 const char* end, bool* reads) {
    if (format == nullptr) return 0;
    auto inside = [begin, end](const void* p) {
        const char* c = static_cast<const char*>(p);
        return begin != nullptr && c != nullptr && c >= begin && c <= end;
    };
    if (reads != nullptr) *reads = inside(format);
    va_list cursorArgs;
    va_copy(cursorArgs, args);
    const std::int64_t formatLength = MeasureText(format);
    std::int64_t estimate = 0;
    const char* p = format;
    while (*p != '\0' && estimate <= kLargestCount) {
        if (*p != '%') {
            estimate += formatLength - (p - format);
            ++p;
            continue;
        }
        if (p[1] == '%') {
            estimate += formatLength - (p + 1 - format);
            p += 2;
            continue;
        }
        Conversion conversion;
        p = ReadConversion(p + 1, &cursorArgs, &conversion);
        const void* taken = nullptr;
        estimate += ConversionLength(conversion, &cursorArgs, &taken);
        if (reads != nullptr && inside(taken)) *reads = true;
    }
    va_end(cursorArgs);
    if (estimate < 0) return 0;
    return static_cast<std::int32_t>(Smaller(estimate, kLargestCount));
}

}  // namespace zeruviva
