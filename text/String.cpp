// String: exact-size blocks, the shared empty text, and Format, which sizes its block by
// the length estimate of FormatEstimate.h.
#include "text/String.h"

#include <cassert>
#include <cstring>

#include "host/HostServices.h"
#include "text/Counts.h"
#include "text/FormatEstimate.h"

namespace zeruviva {

namespace {

// The one text every block-less String points at. Never written (Terminate passes it by),
// so it lies in read-only data: a stray write faults at once instead of giving every empty
// String a content, and the DLL's only writable data is its stack guard.
const char g_sharedEmpty[1] = {0};
// The text of a String that lost its content to a dry heap: as empty as the shared text,
// and as read-only, but a different address, so that the loss can be told.
const char g_lostText[1] = {0};

bool IsStaticText(const char* text) { return text == g_sharedEmpty || text == g_lostText; }

void CopyBytes(char* destination, const char* source, std::int32_t count) {
    if (count > 0) std::memmove(destination, source, static_cast<std::size_t>(count));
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
    return length > static_cast<std::size_t>(kLargestCount)
               ? static_cast<std::int32_t>(kLargestCount)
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
    text_ = const_cast<char*>(g_sharedEmpty);
    length_ = 0;
    capacity_ = 0;
}

void String::InitLost() {
    text_ = const_cast<char*>(g_lostText);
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

void String::Join(std::int32_t count1, const char* text1, std::int32_t count2, const char* text2) {
    const std::int64_t total = static_cast<std::int64_t>(count1) + count2;
    // A join beyond the largest text is not the text it was meant to be: lost, not empty.
    if (total > kLargestCount) {
        InitLost();
        return;
    }
    Allocate(static_cast<std::int32_t>(total));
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
    const std::int32_t estimate = EstimatePrintLength(format, args, capacity_ > 0 ? text_ : nullptr,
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
    return EstimatePrintLength(format, args, nullptr, nullptr, nullptr);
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

int Differs(const String& string, const char* text) { return string.Compare(text) != 0 ? 1 : 0; }

}  // namespace zeruviva
