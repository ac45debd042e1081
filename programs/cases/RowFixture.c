/* RowFixture: a row laid out on a Windows disk (RowFixture.h). */
#include "programs/cases/RowFixture.h"

#include <windows.h>

static size_t Length(const char* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

static int Same(const char* a, const char* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

static void Copy(char* to, const char* from, size_t n) {
    size_t i;
    for (i = 0; i < n; ++i) to[i] = from[i];
}

static char* Allocate(size_t size) { return (char*)HeapAlloc(GetProcessHeap(), 0, size); }

void ZvFree(void* text) {
    if (text != NULL) HeapFree(GetProcessHeap(), 0, text);
}

char* ZvExpandOnHeap(const char* text, size_t length, const char* root) {
    const size_t size = ZvExpand(text, length, root, NULL, 0) + 1;
    char* out = Allocate(size);
    if (out != NULL) ZvExpand(text, length, root, out, size);
    return out;
}

char* ZvJoin(const char* a, const char* b, const char* c) {
    const size_t la = Length(a), lb = Length(b), lc = Length(c);
    char* out = Allocate(la + lb + lc + 1);
    if (out == NULL) return NULL;
    Copy(out, a, la);
    Copy(out + la, b, lb);
    Copy(out + la + lb, c, lc);
    out[la + lb + lc] = 0;
    return out;
}

void ZvRemoveTree(const char* path) {
    WIN32_FIND_DATAA found;
    char* pattern = ZvJoin(path, "\\*", "");
    HANDLE search = FindFirstFileA(pattern, &found);
    ZvFree(pattern);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            char* full;
            if (found.cFileName[0] == '.' &&
                (found.cFileName[1] == 0 || (found.cFileName[1] == '.' && found.cFileName[2] == 0)))
                continue;
            full = ZvJoin(path, "\\", found.cFileName);
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                ZvRemoveTree(full);
            else
                DeleteFileA(full);
            ZvFree(full);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(path);
}

/* Whether the byte at `i` is a backslash, as a character of the process's ANSI code page: in
 * a double-byte one the second byte of a character can be 0x5C and is no separator. */
static int SeparatorAt(const char* path, size_t i) {
    size_t at = 0;
    while (at < i) at += IsDBCSLeadByte((BYTE)path[at]) && path[at + 1] != 0 ? 2 : 1;
    return at == i && path[i] == '\\';
}

void ZvMakeFolders(const char* path) {
    const size_t n = Length(path);
    char* part = Allocate(n + 1);
    size_t i;
    for (i = 3; i < n; ++i) {
        if (!SeparatorAt(path, i)) continue;
        Copy(part, path, i);
        part[i] = 0;
        CreateDirectoryA(part, NULL);
    }
    CreateDirectoryA(path, NULL);
    ZvFree(part);
}

int ZvWriteFile(const char* path, const char* contents, size_t length, int stamp) {
    static ULONGLONG tick;
    DWORD written = 0;
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    WriteFile(file, contents, (DWORD)length, &written, NULL);
    if (stamp) {
        FILETIME now;
        ULARGE_INTEGER t;
        GetSystemTimeAsFileTime(&now);
        t.LowPart = now.dwLowDateTime;
        t.HighPart = now.dwHighDateTime;
        t.QuadPart += (tick += 2) * 10000000ULL;
        now.dwLowDateTime = t.LowPart;
        now.dwHighDateTime = t.HighPart;
        SetFileTime(file, NULL, NULL, &now);
    }
    CloseHandle(file);
    return written == length;
}

void ZvMakeFile(const char* path) {
    static const char kPdf[] = "%PDF-1.4\n";
    size_t folder = Length(path);
    while (folder > 0 && !SeparatorAt(path, folder - 1)) --folder;
    if (folder > 3) {
        char* parent = Allocate(folder);
        Copy(parent, path, folder - 1);
        parent[folder - 1] = 0;
        ZvMakeFolders(parent);
        ZvFree(parent);
    }
    ZvWriteFile(path, kPdf, sizeof kPdf - 1, 0);
}

void ZvFlushProfileCache(const char* path) { WritePrivateProfileStringA(NULL, NULL, NULL, path); }

void ZvRemoveSettings(const char* path) {
    DeleteFileA(path);
    RemoveDirectoryA(path);
    ZvFlushProfileCache(path);
}

void ZvWriteSettings(const char* path, const char* contents) {
    const size_t n = Length(contents);
    char* crlf = Allocate(2 * n + 1);
    size_t i, at = 0;
    for (i = 0; i < n; ++i) {
        if (contents[i] == '\n') crlf[at++] = '\r';
        crlf[at++] = contents[i];
    }
    ZvRemoveSettings(path);
    ZvWriteFile(path, crlf, at, 1);
    ZvFlushProfileCache(path);
    ZvFree(crlf);
}

/* The root's drive ("C:"), for the entries that begin with '\'. */
static char* Drive(const char* root) {
    char* drive = Allocate(3);
    drive[0] = root[0];
    drive[1] = root[1];
    drive[2] = 0;
    return drive;
}

/* Calls `each` with the full path of every entry `c` makes; `atDriveRoot` says which. */
typedef void (*EntryVisit)(const char* full, int atDriveRoot, void* context);
static void EachEntry(const ZvRowFixture* f, const ZvLaunchCase* c, EntryVisit each,
                      void* context) {
    const char* at = c->made;
    while (*at != 0) {
        const char* end = ZvEntryEnd(at);
        const int underRoot = at[0] == '@';
        char* entry = ZvExpandOnHeap(at, (size_t)(end - at), underRoot ? f->root : "");
        if (entry[0] != 0) {
            char* full;
            if (underRoot) {
                full = ZvJoin(entry, "", "");
            } else if (entry[0] == '\\') {
                char* drive = Drive(f->root);
                full = ZvJoin(drive, entry, "");
                ZvFree(drive);
            } else {
                full = ZvJoin(f->root, "\\", entry);
            }
            each(full, !underRoot && entry[0] == '\\', context);
            ZvFree(full);
        }
        ZvFree(entry);
        at = *end == ';' ? end + 1 : end;
    }
}

static void MakeEntry(const char* full, int atDriveRoot, void* fixture) {
    const size_t n = Length(full);
    if (atDriveRoot && !((const ZvRowFixture*)fixture)->driveRoot) return;
    if (full[n - 1] == '\\') {
        char* folder = ZvJoin(full, "", "");
        folder[n - 1] = 0;
        ZvMakeFolders(folder);
        ZvFree(folder);
    } else {
        ZvMakeFile(full);
    }
}

static void RemoveAtDriveRoot(const char* full, int atDriveRoot, void* fixture) {
    if (atDriveRoot && ((const ZvRowFixture*)fixture)->driveRoot) DeleteFileA(full);
}

/* Out of the root, so that it can be removed: to the folder that holds it. */
static void LeaveRoot(const char* root) {
    size_t n = Length(root);
    char* parent;
    while (n > 0 && !SeparatorAt(root, n - 1)) --n;
    parent = ZvJoin(root, "", "");
    parent[n > 3 ? n - 1 : n] = 0;
    SetCurrentDirectoryA(parent);
    ZvFree(parent);
}

void ZvWriteRowSettings(const ZvRowFixture* f, const char* settings) {
    if (settings == NULL) {
        ZvRemoveSettings(f->settings);
    } else if (Same(settings, "<directory>")) {
        ZvRemoveSettings(f->settings);
        CreateDirectoryA(f->settings, NULL);
    } else {
        char* contents = ZvExpandOnHeap(settings, Length(settings), f->root);
        ZvWriteSettings(f->settings, contents);
        ZvFree(contents);
    }
}

int ZvLayOutRow(const ZvRowFixture* f, const ZvLaunchCase* c) {
    char* current;
    if (!f->driveRoot && c->outcome == kOpens && c->path[0] == '\\') return kNeedsDriveRoot;
    LeaveRoot(f->root);
    ZvRemoveTree(f->root);
    ZvMakeFolders(f->root);
    EachEntry(f, c, MakeEntry, (void*)f);
    current = c->current[0] != 0 ? ZvJoin(f->root, "\\", c->current) : ZvJoin(f->root, "", "");
    ZvMakeFolders(current);
    ZvWriteRowSettings(f, c->settings);
    SetCurrentDirectoryA(current);
    ZvFree(current);
    return kLaidOut;
}

void ZvClearRow(const ZvRowFixture* f, const ZvLaunchCase* c) {
    EachEntry(f, c, RemoveAtDriveRoot, (void*)f);
    ZvRemoveSettings(f->settings);
    LeaveRoot(f->root);
}
