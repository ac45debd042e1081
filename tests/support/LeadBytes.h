// LeadBytes: the lead bytes of the double-byte ANSI code pages, for tests that run the
// library as if the process ran in one (natively, where the stand-in has none of its own).
//
// In 932 (Japanese) a lead byte is 0x81-0x9F or 0xE0-0xFC; in 936 (Simplified Chinese), 949
// (Korean) and 950 (Traditional Chinese) it is 0x81-0xFE. In all four a second byte can be
// 0x5C, the backslash: 表 is 95 5C and ソ is 83 5C in 932. A lead byte with no byte behind
// it that can follow it is no character.
#ifndef ZERUVIVA_TESTS_SUPPORT_LEADBYTES_H
#define ZERUVIVA_TESTS_SUPPORT_LEADBYTES_H

namespace zeruviva {
namespace testkit {

// Whether `c` is a lead byte of `codePage`; no byte is one of any other code page.
constexpr bool IsLeadByteOf(unsigned codePage, unsigned char c) {
    switch (codePage) {
    case 932:
        return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936:
    case 949:
    case 950:
        return c >= 0x81 && c <= 0xFE;
    default:
        return false;
    }
}

// Whether `c` can follow a lead byte of `codePage` as the second byte of its character.
constexpr bool IsTrailByteOf(unsigned codePage, unsigned char c) {
    switch (codePage) {
    case 932:
        return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
    case 936:
        return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE);
    case 949:
        return (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A) || (c >= 0x81 && c <= 0xFE);
    case 950:
        return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE);
    default:
        return false;
    }
}

}  // namespace testkit
}  // namespace zeruviva

#endif  // ZERUVIVA_TESTS_SUPPORT_LEADBYTES_H
