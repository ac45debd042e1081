// String: exact-size blocks, the shared empty text, and Format with its length estimate.
#include "text/String.h"

#include <cassert>
#include <cstring>

#include "host/HostServices.h"

namespace zeruviva {

namespace {

// The one text every block-less String points at. Writable storage, as the pointer type
// asks, but never written: it holds its 0 from start to end of the process.
char g_sharedEmpty[1] = {0};
// The text of a String that lost its content to a dry heap: as empty as the shared text,
// and as never written, but a different address, so that the loss can be told.
char g_lostText[1] = {0};

constexpr std::int64_t kLargestCount = INT32_MAX - 1;  // so that count + 1 still fits

std::int64_t Larger(std::int64_t a, std::int64_t b) { return a > b ? a : b; }
std::int64_t Smaller(std::int64_t a, std::int64_t b) { return a < b ? a : b; }

bool IsStaticText(const char* text) { return text == g_sharedEmpty || text == g_lostText; }

void CopyBytes(char* destination, const char* source, std::int32_t count) {
    if (count > 0) std::memmove(destination, source, static_cast<std::size_t>(count));
}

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

bool IsFlag(char c) {
    return c == '-' || c == '+' || c == '0' || c == ' ' || c == '#' || c == '*';
}

// Reads a decimal number at `cursor` and moves the cursor past its digits.
std::int64_t ReadNumber(const char*& cursor) {
    const std::int64_t number = host::ParseDecimal(cursor);
    while (host::IsDigit(static_cast<unsigned char>(*cursor)) != 0) ++cursor;
    return number;
}

// Reads the conversion that starts behind a '%', taking the '*' arguments, and returns
// the position behind it (at the terminator when the format ends inside it).
const char* ReadConversion(const char* p, va_list* args, Conversion* out) {
    for (; IsFlag(*p); ++p) {
        if (*p == '#') ++out->alternates;
        if (*p == '*') out->width = va_arg(*args, int);
    }
    if (out->width == 0) out->width = ReadNumber(p);
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            out->precision = va_arg(*args, int);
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
        added += wide ? Larger(host::kMostBytesPerWideUnit, c.width) : FitItem(2, c.width, c.precision);
        break;
    }
    case 's':
    case 'S':
        if (c.size == 'l') {
            const wchar_t* text = va_arg(*args, const wchar_t*);
            *taken = text;
            // Converted to the code page as it prints: a unit can take several bytes.
            const std::int64_t bytes = static_cast<std::int64_t>(host::WideLength(text)) *
                                       host::kMostBytesPerWideUnit;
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

// The estimate of `format` with `args`; `reads` (when not null) learns whether the format or
// a pointer argument lies within [begin, end].
std::int32_t Estimate(const char* format, va_list args, const char* begin, const char* end,
                      bool* reads) {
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

}  // namespace

void ReleaseText(char* text) {
    if (!IsStaticText(text)) host::HeapRelease(text);
}

// Measured in line with the standard library rather than through the host's lstrlenA: it
// runs on every construction and append, and a call through the host table cannot be
// inlined. Texts beyond 2^31 - 2 characters count as that many.
std::int32_t MeasureText(const char* text) {
    if (text == nullptr) return 0;
    const std::size_t length = std::strlen(text);
    return length > static_cast<std::size_t>(kLargestCount) ? static_cast<std::int32_t>(kLargestCount)
                                                            : static_cast<std::int32_t>(length);
}

String::String() { InitEmpty(); }

String::String(const char* text) {
    const std::int32_t n = MeasureText(text);
    InitEmpty();
    if (n == 0) return;
    Allocate(n);
    CopyBytes(text_, text, capacity_);
}

String::String(const String& other) {
    InitEmpty();
    other.CopyRange(*this, other.length_);
}

String::~String() { ReleaseText(text_); }

bool String::IsLost() const { return text_ == g_lostText; }

void String::InitEmpty() {
    text_ = g_sharedEmpty;
    length_ = 0;
    capacity_ = 0;
}

void String::InitLost() {
    text_ = g_lostText;
    length_ = 0;
    capacity_ = 0;
}

void String::Allocate(std::int32_t n) {
    InitEmpty();
    if (n <= 0) return;
    void* block = n > kLargestCount ? nullptr : host::HeapAllocate(static_cast<std::size_t>(n) + 1);
    if (block == nullptr) {  // heap dry: valid, empty, and known to be incomplete
        InitLost();
        return;
    }
    text_ = static_cast<char*>(block);
    text_[n] = '\0';
    length_ = n;
    capacity_ = n;
}

void String::Terminate(std::int32_t index) {
    if (!IsStaticText(text_)) text_[index] = '\0';
}

void String::CopyRange(String& destination, std::int32_t count) const {
    destination.InitEmpty();
    if (IsLost()) {
        destination.InitLost();
        return;
    }
    if (count <= 0) return;
    destination.Allocate(count);
    CopyBytes(destination.text_, text_, destination.capacity_);
}

void String::AssignRange(std::int32_t count, const char* text) {
    if (count < 0) count = 0;
    if (IsLost()) InitEmpty();  // a whole new text ends the loss
    if (capacity_ < count) {
        Empty();
        Allocate(count);
        if (capacity_ < count) return;  // no block: lost
    }
    CopyBytes(text_, text, count);
    length_ = count;
    Terminate(count);
}

void String::Join(std::int32_t count1, const char* text1, std::int32_t count2,
                  const char* text2) {
    const std::int64_t total = static_cast<std::int64_t>(count1) + count2;
    Allocate(total > kLargestCount ? 0 : static_cast<std::int32_t>(total));
    if (capacity_ == 0) return;
    CopyBytes(text_, text1, count1);
    CopyBytes(text_ + count1, text2, count2);
}

void String::AppendRange(std::int32_t count, const char* text) {
    if (IsLost()) return;  // the front of the text is missing: so is the whole
    if (count < 0) count = 0;
    if (static_cast<std::int64_t>(length_) + count <= capacity_) {
        CopyBytes(text_ + length_, text, count);
        length_ += count;
    } else {
        // `text` may lie in the old block (a String appended to itself): copy, then release.
        char* oldText = text_;
        Join(length_, oldText, count, text);
        ReleaseText(oldText);
    }
    Terminate(length_);
}

String& String::Assign(const String& other) {
    if (other.IsLost()) {
        Empty();
        InitLost();
        return *this;
    }
    AssignRange(other.length_, other.text_);
    return *this;
}

void String::Empty() {
    ReleaseText(text_);
    InitEmpty();
}

String& String::Append(const char* text) {
    AppendRange(MeasureText(text), text);
    return *this;
}

String& String::Append(const String& other) {
    if (other.IsLost()) {
        Empty();
        InitLost();
        return *this;
    }
    AppendRange(other.length_, other.text_);
    return *this;
}

String String::Left(std::int32_t n) const {
    String result;
    CopyRange(result, n < length_ ? n : length_);
    return result;
}

char* String::OpenBuffer(std::int32_t n) {
    if (capacity_ >= n) return text_;
    char* oldText = text_;
    const std::int32_t oldLength = length_;
    Allocate(n);
    if (capacity_ == 0) {
        ReleaseText(oldText);
        return nullptr;
    }
    CopyBytes(text_, oldText, oldLength);
    length_ = oldLength;
    Terminate(length_);
    ReleaseText(oldText);
    return text_;
}

void String::CloseBuffer(std::int32_t n) {
    assert(n == -1 || (n >= 0 && n <= capacity_));  // a caller's limit; kept within it below
    if (n == -1) n = host::lstrlenA(text_);
    if (n < 0) n = 0;
    if (n > capacity_) n = capacity_;
    length_ = n;
    Terminate(n);
}

void String::Format(const char* format, ...) {
    if (IsLost()) InitEmpty();  // the print replaces the whole text
    if (format == nullptr) {
        CloseBuffer(0);
        return;
    }
    va_list args;
    va_start(args, format);
    bool readsOwnBlock = false;
    const std::int32_t estimate = Estimate(format, args, capacity_ > 0 ? text_ : nullptr,
                                           text_ + capacity_, &readsOwnBlock);
    char* oldText = nullptr;
    if (estimate > capacity_ || readsOwnBlock) {
        // A new block, and the old one released only after the print, which may read it.
        oldText = text_;
        Allocate(static_cast<std::int32_t>(Larger(estimate, capacity_)));
    }
    if (capacity_ > 0) {
        // Bounded by the block itself: within the estimate's limits the bound never bites,
        // outside them (a null text prints "(null)") it keeps the print inside the block.
        va_list printArgs;
        va_copy(printArgs, args);
        host::FormatPrint(text_, static_cast<std::size_t>(capacity_) + 1, format, printArgs);
        va_end(printArgs);
    }
    va_end(args);
    if (oldText != nullptr) ReleaseText(oldText);
    CloseBuffer(-1);
}

std::int32_t String::EstimateLength(const char* format, va_list args) {
    return Estimate(format, args, nullptr, nullptr, nullptr);
}

int String::Compare(const char* text) const {
    if (text == nullptr) text = "";
    const unsigned char* mine = reinterpret_cast<const unsigned char*>(text_);
    const unsigned char* theirs = reinterpret_cast<const unsigned char*>(text);
    while (*mine != 0 && *mine == *theirs) {
        ++mine;
        ++theirs;
    }
    if (*mine == *theirs) return 0;
    return *mine < *theirs ? -1 : 1;
}

String Concat(const char* text, const String& string) {
    String result;
    if (string.IsLost()) {
        result.InitLost();
        return result;
    }
    const std::int32_t count = MeasureText(text);
    if (count + static_cast<std::int64_t>(string.length_) > 0) {
        result.Join(count, text, string.length_, string.text_);
    }
    return result;
}

int Differs(const String& string, const char* text) {
    return string.Compare(text) != 0 ? 1 : 0;
}

}  // namespace zeruviva
