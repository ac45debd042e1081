// String: exact-size blocks, the shared empty text, and Format with its length estimate.
#include "text/String.h"

#include <cstring>

#include "host/HostServices.h"

namespace zeruviva {

namespace {

// The one text every block-less String points at. Writable storage, as the pointer type
// asks, but never written: it holds its 0 from start to end of the process.
char g_sharedEmpty[1] = {0};

constexpr std::int64_t kLargestCount = INT32_MAX - 1;  // so that count + 1 still fits

std::int64_t Larger(std::int64_t a, std::int64_t b) { return a > b ? a : b; }
std::int64_t Smaller(std::int64_t a, std::int64_t b) { return a < b ? a : b; }

void CopyBytes(char* destination, const char* source, std::int32_t count) {
    if (count > 0) std::memmove(destination, source, static_cast<std::size_t>(count));
}

// Length of a text or character conversion, fitted to its width and cut to its precision.
std::int64_t FitItem(std::int64_t item, std::int64_t width, std::int64_t precision) {
    item = Larger(item, width);
    if (precision != 0) item = Smaller(item, precision);
    return item;
}

bool IsFlag(char c) {
    return c == '-' || c == '+' || c == '0' || c == ' ' || c == '#' || c == '*';
}

// Reads a decimal number at `cursor` and moves the cursor past its digits.
std::int64_t ReadNumber(const char*& cursor) {
    const std::int64_t number = host::ParseDecimal(cursor);
    while (host::IsDigit(static_cast<unsigned char>(*cursor)) != 0) ++cursor;
    return number;
}

}  // namespace

void ReleaseText(char* text) {
    if (text != g_sharedEmpty) host::HeapRelease(text);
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

bool String::IsShared() const { return text_ == g_sharedEmpty; }

void String::InitEmpty() {
    text_ = g_sharedEmpty;
    length_ = 0;
    capacity_ = 0;
}

void String::Allocate(std::int32_t n) {
    InitEmpty();
    if (n <= 0 || n > kLargestCount) return;
    void* block = host::HeapAllocate(static_cast<std::size_t>(n) + 1);
    if (block == nullptr) return;  // heap dry: stay valid and empty
    text_ = static_cast<char*>(block);
    text_[n] = '\0';
    length_ = n;
    capacity_ = n;
}

void String::Terminate(std::int32_t index) {
    if (text_ != g_sharedEmpty) text_[index] = '\0';
}

void String::CopyRange(String& destination, std::int32_t count) const {
    destination.InitEmpty();
    if (count <= 0) return;
    destination.Allocate(count);
    CopyBytes(destination.text_, text_, destination.capacity_);
}

void String::AssignRange(std::int32_t count, const char* text) {
    if (count < 0) count = 0;
    if (capacity_ < count) {
        Empty();
        Allocate(count);
        if (capacity_ < count) return;  // no block: left empty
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
    if (n == -1) n = host::lstrlenA(text_);
    if (n < 0) n = 0;
    if (n > capacity_) n = capacity_;
    length_ = n;
    Terminate(n);
}

void String::Format(const char* format, ...) {
    if (format == nullptr) {
        CloseBuffer(0);
        return;
    }
    va_list args;
    va_start(args, format);
    char* block = OpenBuffer(EstimateLength(format, args));
    if (block != nullptr && capacity_ > 0) {
        // Bounded by the block itself: within the estimate's limits the bound never bites,
        // outside them (a null text prints "(null)") it keeps the print inside the block.
        va_list printArgs;
        va_copy(printArgs, args);
        host::FormatPrint(block, static_cast<std::size_t>(capacity_) + 1, format, printArgs);
        va_end(printArgs);
    }
    va_end(args);
    CloseBuffer(-1);
}

std::int32_t String::EstimateLength(const char* format, va_list args) {
    if (format == nullptr) return 0;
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
        ++p;
        std::int64_t width = 0;
        for (; IsFlag(*p); ++p) {
            if (*p == '#') estimate += 2;
            if (*p == '*') width = va_arg(cursorArgs, int);
        }
        if (width == 0) width = ReadNumber(p);
        std::int64_t precision = 0;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                precision = va_arg(cursorArgs, int);
                ++p;
            } else {
                precision = ReadNumber(p);
            }
        }
        bool wide = false;
        if (*p == 'F' || *p == 'L' || *p == 'N' || *p == 'h') {
            ++p;
        } else if (*p == 'l') {
            wide = true;
            ++p;
        }
        switch (*p) {
        case 'c':
        case 'C':
            (void)va_arg(cursorArgs, int);
            estimate += FitItem(2, width, precision);
            break;
        case 's':
        case 'S':
            if (wide) {
                const std::int64_t units =
                    static_cast<std::int64_t>(host::WideLength(va_arg(cursorArgs, const wchar_t*)));
                estimate += FitItem(Larger(units, 1), width, precision);
            } else {
                const std::int64_t bytes = host::lstrlenA(va_arg(cursorArgs, const char*));
                estimate += FitItem(Larger(bytes, 1), width, precision);
            }
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G':
            (void)va_arg(cursorArgs, double);
            estimate += Larger(128, width + precision);
            break;
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            (void)va_arg(cursorArgs, int);
            estimate += Larger(32, width + precision);
            break;
        case 'p':
            (void)va_arg(cursorArgs, void*);
            estimate += Larger(32, width + precision);
            break;
        case 'n':
            (void)va_arg(cursorArgs, int*);
            break;
        case '\0':
            // The format ended inside a conversion: stop at its terminator, not past it.
            --p;
            break;
        default:
            break;
        }
        ++p;
    }
    va_end(cursorArgs);
    if (estimate < 0) return 0;
    return static_cast<std::int32_t>(Smaller(estimate, kLargestCount));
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
