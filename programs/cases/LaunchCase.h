/* LaunchCase: one row of the call-case table and what every runner of the rows reads from it,
 * in C, for the runners with a C++ runtime and the one without: the row type, the table
 * itself (LaunchCaseRows.inc), where a row runs, the expansion of a row's texts and the walk
 * over the folders and files a row makes. LaunchCase.c holds them; it uses no C runtime.
 *
 * A row says:
 *   - the contents of the settings file "tavo.ini" (null: there is none; "<directory>": a
 *     folder of that name; "<fifo>": a FIFO, natively);
 *   - the folders and files made under the test's root before the call, ';' between them,
 *     a folder ending in '\', an entry beginning with '\' in the root of the root's drive,
 *     one beginning with '@' the full path under the root (so that "{c:N}" counts the root);
 *   - the current directory during the call, relative to the root ("" is the root);
 *   - the name passed (null: a null pointer), expanded like the other texts;
 *   - what must follow: the shell opening a path, or one of the two boxes, with the path
 *     the missing-file box names;
 *   - for a sequence row, the calls that follow the first in the same folders, each after
 *     the settings file is written anew (ZvLaunchStep).
 * In texts, '@' stands for the test's root in the library's form ("\tmp\zv-1" natively,
 * a folder of the runner's own under Windows), '^' for the root's drive ("C:"; nothing
 * natively) and '~' for the root without its drive; "{c*N}" for N copies of c, "{[text]*N}"
 * for N copies of a text, and "{c:N}" for as many copies of c as make the line N characters
 * long. A double-byte row names its characters "{&H}" and the like (LaunchCase.c's spellings),
 * which are expanded into the bytes of the code page the rows are spelled in (ZvSpellIn). */
#ifndef ZERUVIVA_TESTS_CASES_LAUNCHCASE_H
#define ZERUVIVA_TESTS_CASES_LAUNCHCASE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The variable every runner of the rows sets in its environment before it calls, and its
 * value: a name that holds it is one the shell expands into a climb out of the directory. */
#define ZV_ROW_VARIABLE "ZVUP"
#define ZV_ROW_VARIABLE_VALUE "%ZVUP%\\..\\..\\x.pdf"

typedef enum ZvOutcome { kOpens, kMissingSetting, kMissingFile } ZvOutcome;

/* Where a row runs. */
enum ZvPlatforms {
    kEverywhere = 0,  /* what a row that names no platforms means */
    kNativeOnly = 1,  /* the POSIX stand-in's own ground (a FIFO as the settings file) */
    kWindowsOnly = 2, /* drives, the root of the current drive, network shares */
    kDoubleByte = 4,  /* a double-byte code page's texts: natively in each code page it is
                         spelled in (the runner gives the stand-in its lead bytes), under
                         Windows in a process whose ANSI code page is one of
                         DoubleByteCodePages.h's or one given to the DLL through its imports */
    kUtf8Text = 8,    /* UTF-8 bytes, which are no text in those: everywhere else */
};

/* A call that follows the first of a sequence row: the settings file gets `settings` (null:
 * it is removed) and nothing else changes, then `name` is passed and `outcome` must follow,
 * as in a row. */
typedef struct ZvLaunchStep {
    const char* settings;
    const char* name;
    ZvOutcome outcome;
    const char* path;
} ZvLaunchStep;

typedef struct ZvLaunchCase {
    const char* sentence;
    const char* settings;
    const char* made;
    const char* current;
    const char* name;
    ZvOutcome outcome;
    const char* path;         /* opened or named in the box; unused for the missing-setting box */
    unsigned platforms;       /* kEverywhere when a row leaves it out */
    const ZvLaunchStep* then; /* a sequence row's later calls (ZV_THEN), or none */
    size_t steps;
    unsigned threads;  /* a threads row's threads (ZV_THREADS), or 0 */
    unsigned codePage; /* rows leave it out; a runner that runs a double-byte row in several
                          code pages sets it on its copy of the row */
} ZvLaunchCase;

/* A sequence row's later calls, as the row's last two fields. */
#define ZV_THEN(steps) steps, sizeof steps / sizeof steps[0]
/* A threads row, after its ZV_THEN: `count` threads at once make the row's calls over and
 * over, ZV_CALLS_PER_THREAD calls each, each thread beginning at another call; the settings
 * file is written once, so every step names the row's own settings. Every call returns 0 and
 * gets its own answer: of its calls at most one opens and one gets a box, so that a runner
 * tells each answer apart by what it holds. */
#define ZV_THREADS(count) count
#define ZV_CALLS_PER_THREAD 40

/* How many calls row `c` makes: 1, or 1 + its steps. */
size_t ZvCallsOf(const ZvLaunchCase* c);
/* Call `call` of row `c` as a row of its own, into `out`: call 0 is the row itself; a later
 * one has its step's settings, name, outcome and path, and no steps. */
void ZvCallOf(const ZvLaunchCase* c, size_t call, ZvLaunchCase* out);

/* The whole table, every platform's rows; `count` gets their number. */
const ZvLaunchCase* ZvLaunchCases(size_t* count);

/* Where a Windows process whose ANSI code page is `codePage` is, as a row names it. */
unsigned ZvWindowsPlatforms(unsigned codePage);
/* Whether row `c` runs in `here` (what ZvWindowsPlatforms says, or natively kNativeOnly,
 * kDoubleByte and kUtf8Text). */
int ZvRunsHere(const ZvLaunchCase* c, unsigned here);

/* The code page whose bytes the double-byte rows' characters are expanded into: 932 until it
 * is set (936 has the same bytes for them), and for a code page with no spelling of its own. */
void ZvSpellIn(unsigned codePage);
/* Whether every character row `c` names is one of `codePage`: a row whose characters have a
 * second byte 0x5C does not run in 949, which has none. */
int ZvSpelledIn(const ZvLaunchCase* c, unsigned codePage);

/* Writes `length` bytes of a row's text, expanded against `root`, into `out` (at most
 * `room` bytes, the last a NUL, when `room` is not 0) and returns the whole expansion's
 * length: called with no room first, it tells how much to allocate. */
size_t ZvExpand(const char* text, size_t length, const char* root, char* out, size_t room);

/* The entry of a row's `made` text that begins at `at` ends at the returned pointer (a ';'
 * or the end); the next one begins after it, while *end is ';'. */
const char* ZvEntryEnd(const char* at);

#ifdef __cplusplus
}
#endif

#endif /* ZERUVIVA_TESTS_CASES_LAUNCHCASE_H */
