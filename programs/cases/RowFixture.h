/* RowFixture: a row of the call-case table laid out on a Windows disk, in C with no C runtime,
 * for every Windows runner of the rows: the folders and files it makes under the root, the
 * settings file, the current directory. Texts are on the process heap. It reads texts with
 * the kit's Text (programs/kit/Text.c), which every program that links it links too. */
#ifndef ZERUVIVA_TESTS_CASES_ROWFIXTURE_H
#define ZERUVIVA_TESTS_CASES_ROWFIXTURE_H

#include <stddef.h>

#include "programs/cases/LaunchCase.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZvRowFixture {
    const char* root;     /* what '@' stands for: a folder the fixture removes and makes anew */
    const char* settings; /* the full path of the settings file the rows write */
    int driveRoot;        /* whether entries in the root of the root's drive may be made */
} ZvRowFixture;

/* What laying out a row came to. */
enum { kLaidOut = 0, kNeedsDriveRoot = 1 };

/* A fresh root holding what `c` makes, its settings file, its current directory. A row that
 * opens a file in the drive's root is not laid out unless the fixture may make one there;
 * other entries there are then left out (the row still shows an escape that lands in the
 * folders above the manuals). */
int ZvLayOutRow(const ZvRowFixture* f, const ZvLaunchCase* c);
/* The settings file as a row's `settings` has it (null: none; "<directory>": a folder), as
 * laying out a row writes it and a sequence row's later calls write it anew. */
void ZvWriteRowSettings(const ZvRowFixture* f, const char* settings);
/* Takes away what a row made outside the root, and its settings file. */
void ZvClearRow(const ZvRowFixture* f, const ZvLaunchCase* c);

/* `length` bytes of a row's text expanded against `root`, on the process heap (ZvFree). */
char* ZvExpandOnHeap(const char* text, size_t length, const char* root);
char* ZvJoin(const char* a, const char* b, const char* c);
void ZvFree(void* text);

/* The code page the paths below are read in, their bytes converted with it for the system;
 * 0, the process's ANSI code page, until set. */
void ZvUseCodePage(unsigned codePage);

void ZvRemoveTree(const char* path);
void ZvMakeFolders(const char* path); /* `path` and every folder above it */
void ZvMakeFile(const char* path);    /* a small PDF, and the folders above it */
/* With `stamp`, the file's modification time is two seconds on from the last stamped one:
 * the platform's profile cache, keyed on that time, never serves an old copy. */
int ZvWriteFile(const char* path, const char* contents, size_t length, int stamp);
/* The settings file `path` with `contents`, line ends as Windows writes them. */
void ZvWriteSettings(const char* path, const char* contents);
void ZvRemoveSettings(const char* path);
void ZvFlushProfileCache(const char* path);

#ifdef __cplusplus
}
#endif

#endif /* ZERUVIVA_TESTS_CASES_ROWFIXTURE_H */
