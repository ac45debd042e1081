/* Text: what zeruviva-check needs of texts without a C runtime: lengths, comparisons,
 * numbers, and a text that grows on the process heap. */
#ifndef ZERUVIVA_TOOLS_CHECK_TEXT_H
#define ZERUVIVA_TOOLS_CHECK_TEXT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    char* text; /* NUL-terminated once anything was put */
    size_t length;
    size_t room;
} Text;

size_t Length(const char* text); /* 0 for null */
int Same(const char* a, const char* b);
int StartsWith(const char* text, const char* start);
int Contains(const char* text, const char* part);
void Put(Text* t, const char* from, size_t n);
void PutText(Text* t, const char* from);
void PutNumber(Text* t, unsigned long n);
void PutHex(Text* t, unsigned long long n); /* 0x and the digits */
void Clear(Text* t);                        /* empty, room kept */
void Drop(Text* t);
/* `text` as UTF-16, from the process's ANSI code page, on the process heap (FreeWide); null
 * when there is no room. */
wchar_t* Widened(const char* text);
void FreeWide(wchar_t* text);
/* `wide` in the process's ANSI code page, on the process heap (HeapFree); null when there is
 * no room. */
char* Narrowed(const wchar_t* wide);
/* Whether `narrow`, read in the process's ANSI code page, is `wide`: whether that code page
 * has every character of it. */
int SameWide(const wchar_t* wide, const char* narrow);
/* The hexadecimal number at `*at`, which moves past it. */
unsigned long long ReadHex(const char** at);

#ifdef __cplusplus
}
#endif

#endif /* ZERUVIVA_TOOLS_CHECK_TEXT_H */
