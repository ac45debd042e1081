/* DoubleByteCodePages: the double-byte code pages whose second bytes can be a backslash and
 * in which the Windows runners run the rows, each with the Unix locale Wine takes it from.
 * The one list of them: the rows' runners read it as C (ZvWindowsPlatforms, zeruviva-check's
 * reasons), tests/wine/CMakeLists.txt reads this macro's entries to make a Wine prefix in
 * each. */
#ifndef ZERUVIVA_PROGRAMS_CASES_DOUBLEBYTECODEPAGES_H
#define ZERUVIVA_PROGRAMS_CASES_DOUBLEBYTECODEPAGES_H

#define ZV_DOUBLE_BYTE_CODE_PAGES(X) \
    X(932, ja_JP)                    \
    X(936, zh_CN)

/* The other double-byte code pages the rows are spelled in (LaunchCase.c), 949 (whose second
 * bytes are never a backslash) and 950: no Wine prefix runs in them (tests/wine/CMakeLists.txt
 * reads the list above alone), zeruviva-check gives them to the DLL through its imports. */
#define ZV_GIVEN_CODE_PAGES(X) \
    X(949, ko_KR)              \
    X(950, zh_TW)

/* Their numbers as one text, " 932 936", for a report's line. */
#define ZV_CODE_PAGE_NUMBER(number, locale) " " #number
#define ZV_DOUBLE_BYTE_CODE_PAGE_NUMBERS ZV_DOUBLE_BYTE_CODE_PAGES(ZV_CODE_PAGE_NUMBER)

#endif /* ZERUVIVA_PROGRAMS_CASES_DOUBLEBYTECODEPAGES_H */
