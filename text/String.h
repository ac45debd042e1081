// String: the owning, NUL-terminated single-byte text that holds every text the library
// handles.
//
// A String either points at the one shared empty text (capacity 0, no block) or owns a heap
// block of exactly capacity + 1 bytes that no other String shares. Blocks are reused when new
// content fits and replaced by an exact-size block when it does not; an empty String never
// touches the heap. All counts are bytes.
//
// When the heap cannot supply a block, the operation that needed it leaves the String valid,
// empty and *lost*: it points at a second static empty text, so that whoever built a text
// from it can tell that the text is incomplete. Lost is catching: a copy, an Assign, an
// Append or a Concat of a lost String gives a lost String, and appending to a lost String
// leaves it lost. Assigning or formatting a whole text, Empty and destruction end it.
// Nothing is ever written through a missing block.
#ifndef ZERUVIVA_TEXT_STRING_H
#define ZERUVIVA_TEXT_STRING_H

#include <cassert>
#include <cstdarg>
#include <cstdint>

namespace zeruviva {

class String {
public:
    // Empty, at the shared empty text.
    String();
    // A copy of `text` in an exact-size block; null or "" gives an empty String.
    String(const char* text);  // NOLINT(google-explicit-constructor): texts convert freely
    // An exact-size copy; an empty `other` gives a String at the shared empty text.
    String(const String& other);
    String& operator=(const String& other) { return Assign(other); }
    ~String();

    // Takes other's text, keeping this block when it fits: capacity 10 := "abcde" keeps
    // capacity 10, length 5.
    String& Assign(const String& other);
    // Releases the block and returns to the shared empty text.
    void Empty();
    // "ab".Append("cd") gives "abcd"; a null text appends nothing.
    String& Append(const char* text);
    // Appending a String to itself doubles it: "ab" gives "abab".
    String& Append(const String& other);
    // The first min(n, length) characters: "abcd".Left(2) gives "ab"; n <= 0 gives "".
    String Left(std::int32_t n) const;

    // Room for n characters and a terminator, without moving the text when it already fits;
    // the length stays as it was until CloseBuffer. Returns null, leaving the String lost,
    // when the heap cannot supply the room.
    char* OpenBuffer(std::int32_t n);
    // Sets the length to n (-1: up to the first NUL) and stores the terminator there. n is
    // kept within the capacity.
    void CloseBuffer(std::int32_t n);

    // printf-style print into this String, in a block sized beforehand by EstimateLength;
    // never writes beyond the block. The format and the arguments may be this String's own
    // text: the print then goes into a new block and the old one is released after it.
    void Format(const char* format, ...);

    std::int32_t Length() const { return length_; }
    int IsEmpty() const { return length_ == 0 ? 1 : 0; }
    const char* Text() const { return text_; }
    std::int32_t Capacity() const { return capacity_; }
    // The character at i, 0 <= i <= Length(); At(Length()) is the terminator.
    char At(std::int32_t i) const {
        assert(i >= 0 && i <= length_);  // a caller's limit, unchecked in release builds
        return text_[i];
    }
    // -1, 0 or 1 by unsigned bytes up to the first terminator; a proper prefix sorts first.
    int Compare(const char* text) const;

    // An upper bound of what `format` prints with `args`, for formats of one complete
    // conversion per unpaired '%': ordinary characters count generously (each adds the
    // number of characters from it to the end of the format), "%s" its text's length, "%ls"
    // its units times the most bytes a unit can print as. Saturates at INT32_MAX - 1.
    // `args` is read from a copy; the caller's list is unchanged.
    static std::int32_t EstimateLength(const char* format, va_list args);

    // True when this String owns a heap block (capacity above 0).
    bool OwnsBlock() const { return capacity_ > 0; }
    // True when an operation could not get the block it needed: the text is empty and is
    // not the text the String was meant to hold.
    bool IsLost() const;

private:
    friend String Concat(const char* text, const String& string);

    void InitEmpty();
    void InitLost();
    void Allocate(std::int32_t n);
    void CopyRange(String& destination, std::int32_t count) const;
    void AssignRange(std::int32_t count, const char* text);
    void Join(std::int32_t count1, const char* text1, std::int32_t count2, const char* text2);
    void AppendRange(std::int32_t count, const char* text);
    // Stores the terminator at `index`, except into the shared empty text, which already
    // holds it and is never written, so that threads can share it.
    void Terminate(std::int32_t index);

    char* text_;
    std::int32_t length_;
    std::int32_t capacity_;
};

// Gives `text`'s block back to the heap unless it is the shared empty text.
void ReleaseText(char* text);
// 0 for null, else the characters before the terminator.
std::int32_t MeasureText(const char* text);
// `text` followed by `string`, in a block of exactly the summed length; null counts as "".
String Concat(const char* text, const String& string);
// 1 when `string`'s text and `text` differ, 0 when they are equal.
int Differs(const String& string, const char* text);

}  // namespace zeruviva

#endif  // ZERUVIVA_TEXT_STRING_H
