/* RowFixture: a row laid out on a Windows disk (RowFixture.h). */
#include "programs/cases/RowFixture.h"

#include <windows.h>

#include "programs/kit/Text.h"

static void Copy(char* to, const char* from, size_t n) {
    size_t i;
    for (i = 0; i < n; ++i) to[i] = from[i];
}

/* The memory is not zeroed, so each user writes its own terminating NUL. NULL when the heap has no
   room. */
static char* Allocate(size_t size) { return (char*)HeapAlloc(GetProcessHeap(), 0, size); }

/* The code page a path's bytes are read in: the process's ANSI one unless a runner gives the
 * rows another (ZvUseCodePage). Every path goes to the system as UTF-16, converted with it. */
static unsigned g_codePage = CP_ACP;

/* The choice also sets the form of the settings file: with anything but CP_ACP, even the number of
   the process's own code page, ZvWriteSettings writes UTF-16. */
void ZvUseCodePage(unsigned codePage) { g_codePage = codePage != 0 ? codePage : CP_ACP; }

/* The first conversion only counts, and with a length of -1 the count includes the NUL: "C:\a"
   gives 5 units. NULL when the conversion or the allocation fails; the caller frees the result
   with ZvFree. */
static WCHAR* WidePath(const char* path) {
    const int n = MultiByteToWideChar(g_codePage, 0, path, -1, NULL, 0);
    WCHAR* wide = n > 0 ? (WCHAR*)HeapAlloc(GetProcessHeap(), 0, (SIZE_T)n * sizeof(WCHAR)) : NULL;
    if (wide != NULL) MultiByteToWideChar(g_codePage, 0, path, -1, wide, n);
    return wide;
}

/* Returns 0 for a folder that already exists too, which is why ZvMakeFolders can try every level
   without looking at the result. */
static int MakeFolder(const char* path) {
    WCHAR* wide = WidePath(path);
    const int made = wide != NULL && CreateDirectoryW(wide, NULL);
    ZvFree(wide);
    return made;
}

static void DeleteNamed(const char* path) {
    WCHAR* wide = WidePath(path);
    if (wide != NULL) DeleteFileW(wide);
    ZvFree(wide);
}

static void ChangeDirectory(const char* path) {
    WCHAR* wide = WidePath(path);
    if (wide != NULL) SetCurrentDirectoryW(wide);
    ZvFree(wide);
}

static size_t WideLength(const WCHAR* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

/* `path` and everything in it, by UTF-16 names: a name of another code page's may have no
 * form in this process's. */
static void RemoveWideTree(const WCHAR* path) {
    WIN32_FIND_DATAW found;
    const size_t n = WideLength(path);
    /* Three units more than the path, for the backslash, the star and the NUL. */
    WCHAR* pattern = (WCHAR*)HeapAlloc(GetProcessHeap(), 0, (n + 3) * sizeof(WCHAR));
    HANDLE search;
    size_t i;
    if (pattern == NULL) return;
    for (i = 0; i < n; ++i) pattern[i] = path[i];
    pattern[n] = L'\\';
    pattern[n + 1] = L'*';
    pattern[n + 2] = 0;
    search = FindFirstFileW(pattern, &found);
    ZvFree(pattern);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const WCHAR* name = found.cFileName;
            const size_t m = WideLength(name);
            WCHAR* full;
            /* Without this the recursion would enter the folder itself again, or its parent. In a
               do-while, continue still evaluates the condition, so the search moves on. */
            if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
            full = (WCHAR*)HeapAlloc(GetProcessHeap(), 0, (n + m + 2) * sizeof(WCHAR));
            if (full == NULL) continue;
            for (i = 0; i < n; ++i) full[i] = path[i];
            full[n] = L'\\';
            for (i = 0; i <= m; ++i) full[n + 1 + i] = name[i];
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                RemoveWideTree(full);
            else
                DeleteFileW(full);
            ZvFree(full);
        } while (FindNextFileW(search, &found));
        /* An open search holds a handle on the folder, so it is closed before the folder is
           removed. The removal works on an empty folder only: one entry that could not be deleted
           keeps every folder above it. */
        FindClose(search);
    }
    RemoveDirectoryW(path);
}

void ZvFree(void* text) {
    if (text != NULL) HeapFree(GetProcessHeap(), 0, text);
}

char* ZvExpandOnHeap(const char* text, size_t length, const char* root) {
    /* The first call has no room and only measures; its result leaves out the NUL, hence the 1. */
    const size_t size = ZvExpand(text, length, root, NULL, 0) + 1;
    char* out = Allocate(size);
    if (out != NULL) ZvExpand(text, length, root, out, size);
    return out;
}

/* Always a new string, even when two parts are empty; the functions below use ZvJoin(x, "", "") to
   get a copy they may cut short. */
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
    WCHAR* wide = WidePath(path);
    if (wide != NULL) RemoveWideTree(wide);
    ZvFree(wide);
}

/* Whether the byte at `i` is a backslash, as a character of the paths' code page: in a
 * double-byte one the second byte of a character can be 0x5C and is no separator. */
static int SeparatorAt(const char* path, size_t i) {
    /* Walks from the start, because a byte alone does not tell whether it is the second half of a
       character. In 932 the bytes 0x83 0x5C are one character: asked about index 1, the walk steps
       from 0 to 2, misses 1, and the answer is no. The test for a NUL keeps a lone lead byte at
       the end from carrying the walk past the string. */
    size_t at = 0;
    while (at < i) at += IsDBCSLeadByteEx(g_codePage, (BYTE)path[at]) && path[at + 1] != 0 ? 2 : 1;
    return at == i && path[i] == '\\';
}

void ZvMakeFolders(const char* path) {
    const size_t n = Length(path);
    char* part = Allocate(n + 1);
    size_t i;
    /* Starts behind "C:\", which needs no making. For "C:\a\b" the loop makes "C:\a" at index 4,
       and the call after it makes the whole path. */
    for (i = 3; i < n; ++i) {
        if (!SeparatorAt(path, i)) continue;
        Copy(part, path, i);
        part[i] = 0;
        MakeFolder(part);
    }
    MakeFolder(path);
    ZvFree(part);
}

int ZvWriteFile(const char* path, const char* contents, size_t length, int stamp) {
    static ULONGLONG tick;
    DWORD written = 0;
    WCHAR* wide = WidePath(path);
    HANDLE file = wide != NULL ? CreateFileW(wide, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                             FILE_ATTRIBUTE_NORMAL, NULL)
                               : INVALID_HANDLE_VALUE;
    ZvFree(wide);
    if (file == INVALID_HANDLE_VALUE) return 0;
    WriteFile(file, contents, (DWORD)length, &written, NULL);
    if (stamp) {
        FILETIME now;
        ULARGE_INTEGER t;
        GetSystemTimeAsFileTime(&now);
        t.LowPart = now.dwLowDateTime;
        t.HighPart = now.dwHighDateTime;
        /* File times count units of 100 nanoseconds, 10000000 to the second. The counter lasts as
           long as the process, so the first stamped file is 2 seconds ahead of the clock, the
           second 4, and two writes within one clock tick still differ. */
        t.QuadPart += (tick += 2) * 10000000ULL;
        now.dwLowDateTime = t.LowPart;
        now.dwHighDateTime = t.HighPart;
        /* Set after the write, which would otherwise move the time again. */
        SetFileTime(file, NULL, NULL, &now);
    }
    CloseHandle(file);
    return written == length;
}

void ZvMakeFile(const char* path) {
    static const char kPdf[] = "%PDF-1.4\n";
    /* Ends one past the last separator: 5 for "C:\a\x.pdf", whose first 4 bytes are the parent
       "C:\a". For "C:\x.pdf" it is 3, and there is no folder to make. */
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

/* With section, key and value all null, nothing is written; the call asks the system to drop its
   cached copy of the file. */
void ZvFlushProfileCache(const char* path) { WritePrivateProfileStringA(NULL, NULL, NULL, path); }

/* The last row may have left a file or a folder of this name. Both removals are tried, and the one
   that does not apply fails without effect. */
void ZvRemoveSettings(const char* path) {
    WCHAR* wide = WidePath(path);
    if (wide != NULL) {
        DeleteFileW(wide);
        RemoveDirectoryW(wide);
    }
    ZvFree(wide);
    ZvFlushProfileCache(path);
}

void ZvWriteSettings(const char* path, const char* contents) {
    const size_t n = Length(contents);
    /* Room for the worst case, in which every byte is a line feed and doubles. The contents must
       use a bare '\n': a "\r\n" would come out with two carriage returns. */
    char* crlf = Allocate(2 * n + 1);
    size_t i, at = 0;
    for (i = 0; i < n; ++i) {
        if (contents[i] == '\n') crlf[at++] = '\r';
        crlf[at++] = contents[i];
    }
    /* A folder left here by a "<directory>" row would keep the file from being created. */
    ZvRemoveSettings(path);
    if (g_codePage == CP_ACP) {
        ZvWriteFile(path, crlf, at, 1);
    } else {
        /* In another code page than the process's, the file is UTF-16 with its mark: the
         * system reads it as the text it is, as a system of that code page reads the bytes. */
        const int units = MultiByteToWideChar(g_codePage, 0, crlf, (int)at, NULL, 0);
        WCHAR* wide = (WCHAR*)HeapAlloc(GetProcessHeap(), 0, ((SIZE_T)units + 1) * sizeof(WCHAR));
        if (wide != NULL) {
            wide[0] = 0xFEFF;
            MultiByteToWideChar(g_codePage, 0, crlf, (int)at, wide + 1, units);
            /* The length is in bytes and counts the mark: 3 converted units make 8 bytes. */
            ZvWriteFile(path, (const char*)wide, ((size_t)units + 1) * sizeof(WCHAR), 1);
            ZvFree(wide);
        }
    }
    ZvFlushProfileCache(path);
    ZvFree(crlf);
}

/* The root's drive ("C:"), for the entries that begin with '\'. */
static char* Drive(const char* root) {
    /* The root must begin with a drive letter and a colon; "D:\zv" gives "D:". */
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
        /* Only an '@' entry is expanded against the root, and is then a full path already. The
           others get an empty root and are joined to the root or its drive below, so a "{c:N}" in
           them counts the entry alone. */
        char* entry = ZvExpandOnHeap(at, (size_t)(end - at), underRoot ? f->root : "");
        /* Two ';' in a row, or an entry that expands to nothing, make nothing; this also lets
           MakeEntry read the last character of its path. */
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
            /* The path is freed right after the call, so a visitor must not keep it. */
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
    /* The same condition as in MakeEntry, so an entry that was left out there is not deleted here. */
    if (atDriveRoot && ((const ZvRowFixture*)fixture)->driveRoot) DeleteNamed(full);
}

/* Out of the root, so that it can be removed: to the folder that holds it. */
static void LeaveRoot(const char* root) {
    size_t n = Length(root);
    char* parent;
    while (n > 0 && !SeparatorAt(root, n - 1)) --n;
    parent = ZvJoin(root, "", "");
    /* The separator is dropped, except behind a drive: "C:\tmp\zv" leads to "C:\tmp", but "C:\zv"
       to "C:\", since "C:" alone means the current directory on that drive. */
    parent[n > 3 ? n - 1 : n] = 0;
    ChangeDirectory(parent);
    ZvFree(parent);
}

void ZvWriteRowSettings(const ZvRowFixture* f, const char* settings) {
    if (settings == NULL) {
        ZvRemoveSettings(f->settings);
    } else if (Same(settings, "<directory>")) {
        /* CreateDirectoryW fails while a file of that name exists, so the old settings go first. */
        ZvRemoveSettings(f->settings);
        MakeFolder(f->settings);
    } else {
        char* contents = ZvExpandOnHeap(settings, Length(settings), f->root);
        ZvWriteSettings(f->settings, contents);
        ZvFree(contents);
    }
}

int ZvLayOutRow(const ZvRowFixture* f, const ZvLaunchCase* c) {
    char* current;
    /* Decided before anything is touched: the disk and the current directory stay as the last row
       left them. */
    if (!f->driveRoot && c->outcome == kOpens && c->path[0] == '\\') return kNeedsDriveRoot;
    /* The last row's current directory may lie in the root, and Windows does not remove a
       directory that is a process's current one. */
    LeaveRoot(f->root);
    ZvRemoveTree(f->root);
    ZvMakeFolders(f->root);
    EachEntry(f, c, MakeEntry, (void*)f);
    current = c->current[0] != 0 ? ZvJoin(f->root, "\\", c->current) : ZvJoin(f->root, "", "");
    /* Made even when no entry of the row names it, so that the change of directory below has
       somewhere to go. */
    ZvMakeFolders(current);
    ZvWriteRowSettings(f, c->settings);
    ChangeDirectory(current);
    ZvFree(current);
    return kLaidOut;
}

/* The root and its contents stay on the disk until the next ZvLayOutRow or a ZvRemoveTree; the
   process only steps out of it, so that it can then be removed. */
void ZvClearRow(const ZvRowFixture* f, const ZvLaunchCase* c) {
    EachEntry(f, c, RemoveAtDriveRoot, (void*)f);
    ZvRemoveSettings(f->settings);
    LeaveRoot(f->root);
}
