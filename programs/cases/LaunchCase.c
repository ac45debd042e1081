/* LaunchCase: the rows of the call-case table, where each runs, and the expansion of their
 * texts (LaunchCase.h), in C with no C runtime, for every runner of the rows. */
#include "programs/cases/LaunchCase.h"

#include "programs/cases/DoubleByteCodePages.h"

/* The short names the rows use for the outcomes. */
#define kSetting kMissingSetting
#define kFile kMissingFile

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#define ZV_LAUNCH_CASE ZvLaunchCase
#include "programs/cases/LaunchCaseRows.inc"
#undef ZV_LAUNCH_CASE
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

const ZvLaunchCase* ZvLaunchCases(size_t* count) {
    *count = sizeof kCases / sizeof kCases[0];
    return kCases;
}

unsigned ZvWindowsPlatforms(unsigned codePage) {
#define ZV_IF_IT_IS(number, locale) \
    if (codePage == number) return kWindowsOnly | kDoubleByte;
    ZV_DOUBLE_BYTE_CODE_PAGES(ZV_IF_IT_IS)
    ZV_GIVEN_CODE_PAGES(ZV_IF_IT_IS)
#undef ZV_IF_IT_IS
    return kWindowsOnly | kUtf8Text;
}

/* The characters the double-byte rows name ("{&H}" and the like), in each code page's bytes;
 * null where the code page has no such character: 949's second bytes are never a backslash. */
typedef struct {
    unsigned codePage;
    const char* hyo;   /* H: a character whose second byte is 0x5C */
    const char* so;    /* S: another one */
    const char* ji;    /* J: a character whose second byte is no separator */
    const char* lead;  /* L: a lead byte */
    const char* other; /* D: a character of another lead byte than L */
} Spelling;

static const Spelling kSpellings[] = {
    /* 表, ソ, 示 and ・ in 932; the same bytes are characters of 936 too. */
    {932, "\x95\x5C", "\x83\x5C", "\x8E\xA6", "\x95", "\x81\x45"},
    {936, "\x95\x5C", "\x83\x5C", "\x8E\xA6", "\x95", "\x81\x45"},
    {949, NULL, NULL, "\x8E\xA6", "\x95", "\x81\x45"},
    /* 許, 功, 示 and ‧ in Big5. */
    {950, "\xB3\x5C", "\xA5\x5C", "\xA5\xDC", "\xA4", "\xA1\x45"},
};

static unsigned g_spelledIn = 932;

void ZvSpellIn(unsigned codePage) { g_spelledIn = codePage; }

/* The bytes of character `which` in `codePage`: null where it has none. */
static const char* SpelledIn(unsigned codePage, char which) {
    size_t i;
    for (i = 0; i < sizeof kSpellings / sizeof kSpellings[0]; ++i) {
        if (kSpellings[i].codePage == codePage) break;
    }
    /* A code page with no spelling of its own reads the rows as 932 does. */
    if (i == sizeof kSpellings / sizeof kSpellings[0]) i = 0;
    {
        const Spelling* s = &kSpellings[i];
        switch (which) {
        case 'H':
            return s->hyo;
        case 'S':
            return s->so;
        case 'J':
            return s->ji;
        case 'L':
            return s->lead;
        case 'D':
            return s->other;
        default:
            return NULL;
        }
    }
    return NULL;
}

static int IsCharacter(const char* p, const char* end) {
    return p + 3 < end && p[0] == '{' && p[1] == '&' && p[3] == '}';
}

/* Whether every character `text` names has bytes in `codePage`. */
static int Spells(const char* text, unsigned codePage) {
    const char* p;
    const char* end = text;
    if (text == NULL) return 1;
    while (*end != 0) ++end;
    for (p = text; p < end; ++p) {
        if (IsCharacter(p, end) && SpelledIn(codePage, p[2]) == NULL) return 0;
    }
    return 1;
}

int ZvSpelledIn(const ZvLaunchCase* c, unsigned codePage) {
    size_t i;
    int all = Spells(c->settings, codePage) && Spells(c->made, codePage) &&
              Spells(c->current, codePage) && Spells(c->name, codePage) &&
              Spells(c->path, codePage);
    for (i = 0; c->then != NULL && i < c->steps; ++i) {
        all = all && Spells(c->then[i].settings, codePage) && Spells(c->then[i].name, codePage) &&
              Spells(c->then[i].path, codePage);
    }
    return all;
}

size_t ZvCallsOf(const ZvLaunchCase* c) { return 1 + (c->then != NULL ? c->steps : 0); }

void ZvCallOf(const ZvLaunchCase* c, size_t call, ZvLaunchCase* out) {
    const ZvLaunchStep* step = call > 0 ? &c->then[call - 1] : NULL;
    out->sentence = c->sentence;
    out->settings = step != NULL ? step->settings : c->settings;
    out->made = c->made;
    out->current = c->current;
    out->name = step != NULL ? step->name : c->name;
    out->outcome = step != NULL ? step->outcome : c->outcome;
    out->path = step != NULL ? step->path : c->path;
    out->platforms = c->platforms;
    out->then = NULL;
    out->steps = 0;
    out->threads = c->threads;
    out->codePage = c->codePage;
}

int ZvRunsHere(const ZvLaunchCase* c, unsigned here) {
    /* The stand-in's own ground, whatever else the row names. */
    if ((c->platforms & kNativeOnly) != 0 && (here & kWindowsOnly) != 0) return 0;
    return c->platforms == kEverywhere || (c->platforms & here) != 0;
}

/* The expansion as it is written: `out` takes what fits, `length` counts it all, and the
 * length of the line written so far is kept for "{c:N}". */
typedef struct {
    char* out;
    size_t room;
    size_t length;
    size_t line;
} Expansion;

static void Emit(Expansion* e, const char* from, size_t n) {
    size_t i;
    for (i = 0; i < n; ++i) {
        if (e->length + 1 < e->room) e->out[e->length] = from[i];
        ++e->length;
        e->line = from[i] == '\n' ? 0 : e->line + 1;
    }
}

/* `n` bytes of a row's text, its characters ("{&H}") in the code page the rows are spelled in. */
static void EmitSpelled(Expansion* e, const char* from, size_t n) {
    const char* end = from + n;
    const char* p;
    for (p = from; p < end; ++p) {
        const char* bytes = IsCharacter(p, end) ? SpelledIn(g_spelledIn, p[2]) : NULL;
        if (bytes != NULL) {
            size_t length = 0;
            while (bytes[length] != 0) ++length;
            Emit(e, bytes, length);
            p += 3;
        } else {
            Emit(e, p, 1);
        }
    }
}

static size_t Count(const char** at, const char* end) {
    size_t n = 0;
    while (*at < end && **at >= '0' && **at <= '9') n = n * 10 + (size_t)(*(*at)++ - '0');
    return n;
}

size_t ZvExpand(const char* text, size_t length, const char* root, char* out, size_t room) {
    Expansion e = {out, room, 0, 0};
    const char* end = text + length;
    const char* p;
    size_t rootLength = 0;
    size_t driveLength = 0;
    while (root[rootLength] != 0) ++rootLength;
    if (rootLength >= 2 && root[1] == ':') driveLength = 2;
    for (p = text; p < end; ++p) {
        if (*p == '@') {
            Emit(&e, root, rootLength);
        } else if (*p == '^') {
            Emit(&e, root, driveLength);
        } else if (*p == '~') {
            Emit(&e, root + driveLength, rootLength - driveLength);
        } else if (p + 1 < end && p[0] == '{' && p[1] == '[') {
            const char* piece = p + 2;
            const char* close = piece;
            size_t n;
            while (close + 1 < end && !(close[0] == ']' && close[1] == '*')) ++close;
            p = close + 2;
            n = Count(&p, end);
            while (n-- > 0) EmitSpelled(&e, piece, (size_t)(close - piece));
        } else if (p + 2 < end && p[0] == '{' && (p[2] == '*' || p[2] == ':')) {
            const char c = p[1];
            const int toLength = p[2] == ':';
            size_t n;
            p += 3;
            n = Count(&p, end);
            if (toLength) n = n > e.line ? n - e.line : 0;
            while (n-- > 0) Emit(&e, &c, 1);
        } else if (IsCharacter(p, end)) {
            EmitSpelled(&e, p, 4);
            p += 3;
        } else {
            Emit(&e, p, 1);
        }
    }
    if (room > 0) out[e.length < room ? e.length : room - 1] = 0;
    return e.length;
}

const char* ZvEntryEnd(const char* at) {
    while (*at != 0 && *at != ';') ++at;
    return at;
}
