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
#undef ZV_IF_IT_IS
    return kWindowsOnly | kUtf8Text;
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
            while (n-- > 0) Emit(&e, piece, (size_t)(close - piece));
        } else if (p + 2 < end && p[0] == '{' && (p[2] == '*' || p[2] == ':')) {
            const char c = p[1];
            const int toLength = p[2] == ':';
            size_t n;
            p += 3;
            n = Count(&p, end);
            if (toLength) n = n > e.line ? n - e.line : 0;
            while (n-- > 0) Emit(&e, &c, 1);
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
