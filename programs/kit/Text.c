/* Text: texts without a C runtime (Text.h). */
#include "programs/kit/Text.h"

#include <windows.h>

/* Gives programs without a C runtime their string comparison, code page conversion, number
   formatting and a growing buffer, on Windows calls alone. A Text starts as all zeros. Put is
   where its buffer is allocated and terminated, and the other writers go through it; Drop frees
   the buffer and restores the zero state, so the Text can be filled again. */
size_t Length(const char* text) {
    size_t n = 0;
    if (text == NULL) return 0;
    while (text[n] != 0) ++n;
    return n;
}

int Same(const char* a, const char* b) {
    /* Two nulls are the same, but null and an empty text are not. */
    if (a == NULL || b == NULL) return a == b;
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

int StartsWith(const char* text, const char* start) {
    while (*start != 0 && *text == *start) ++text, ++start;
    return *start == 0;
}

int Contains(const char* text, const char* part) {
    for (; *text != 0; ++text) {
        if (StartsWith(text, part)) return 1;
    }
    return *part == 0;
}

wchar_t* Widened(const char* text) {
    /* The length -1 makes the count include the terminator, so the second call writes it as well. */
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, NULL, 0);
    WCHAR* wide = n > 0 ? (WCHAR*)HeapAlloc(GetProcessHeap(), 0, (SIZE_T)n * sizeof(WCHAR)) : NULL;
    if (wide != NULL) MultiByteToWideChar(CP_ACP, 0, text, -1, wide, n);
    return wide;
}

void FreeWide(wchar_t* text) {
    if (text != NULL) HeapFree(GetProcessHeap(), 0, text);
}

char* Narrowed(const wchar_t* wide) {
    const int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, NULL, 0, NULL, NULL);
    char* narrow = n > 0 ? (char*)HeapAlloc(GetProcessHeap(), 0, (SIZE_T)n) : NULL;
    if (narrow != NULL) WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, n, NULL, NULL);
    return narrow;
}

int SameWide(const wchar_t* wide, const char* narrow) {
    wchar_t* back = Widened(narrow);
    size_t i = 0;
    int same = back != NULL;
    /* Runs until both texts end, so a mere beginning is not taken for equal: the shorter one's
       terminator differs and stops the loop. */
    while (same && (wide[i] != 0 || back[i] != 0)) {
        same = wide[i] == back[i];
        ++i;
    }
    FreeWide(back);
    return same;
}

void Put(Text* t, const char* from, size_t n) {
    size_t i;
    /* One more byte for the terminator. Holding 10 characters and adding 5 needs 16, and 32 are
       reserved so that later appends seldom allocate. */
    if (t->length + n + 1 > t->room) {
        const size_t room = (t->length + n + 1) * 2;
        char* grown = (char*)HeapAlloc(GetProcessHeap(), 0, room);
        /* Running out of memory ends the process here, so callers have no failure to handle. */
        if (grown == NULL) ExitProcess(3);
        for (i = 0; i < t->length; ++i) grown[i] = t->text[i];
        /* `from` must not point into this Text, whose old buffer is gone before `from` is read. */
        if (t->text != NULL) HeapFree(GetProcessHeap(), 0, t->text);
        t->text = grown;
        t->room = room;
    }
    for (i = 0; i < n; ++i) t->text[t->length + i] = from[i];
    t->length += n;
    t->text[t->length] = 0;
}

void PutText(Text* t, const char* from) { Put(t, from, Length(from)); }

void PutNumber(Text* t, unsigned long n) {
    char digits[12];
    int at = (int)sizeof digits;
    /* Digits fill the array from its end, 407 as 7, 0, 4. Testing after the first round makes zero
       come out as "0". */
    do {
        digits[--at] = (char)('0' + n % 10);
        n /= 10;
    } while (n != 0);
    Put(t, digits + at, sizeof digits - (size_t)at);
}

/* By shifts: a 64-bit division would call for libgcc on x86. */
void PutHex(Text* t, unsigned long long n) {
    char digits[16];
    int at = (int)sizeof digits;
    PutText(t, "0x");
    do {
        digits[--at] = "0123456789abcdef"[n & 15];
        n >>= 4;
    } while (n != 0);
    Put(t, digits + at, sizeof digits - (size_t)at);
}

void Clear(Text* t) {
    t->length = 0;
    /* Putting nothing still writes the terminator and gives an unused Text a buffer, so its text
       is not null afterwards. */
    Put(t, "", 0);
}

void Drop(Text* t) {
    if (t->text != NULL) HeapFree(GetProcessHeap(), 0, t->text);
    t->text = NULL;
    t->length = t->room = 0;
}

unsigned long long ReadHex(const char** at) {
    unsigned long long n = 0;
    const char* p = *at;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    for (;; ++p) {
        unsigned digit;
        if (*p >= '0' && *p <= '9')
            digit = (unsigned)(*p - '0');
        else if (*p >= 'a' && *p <= 'f')
            digit = (unsigned)(*p - 'a' + 10);
        else if (*p >= 'A' && *p <= 'F')
            digit = (unsigned)(*p - 'A' + 10);
        else
            break;
        /* "1f" gives 1, then 1 * 16 + 15 = 31. With no digit at all the result is 0. */
        n = n * 16 + digit;
    }
    *at = p;
    return n;
}
