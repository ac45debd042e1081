/* MachineChecks: the system's part, seen from inside the process (MachineChecks.h). */
#include "programs/check/MachineChecks.h"

#include "programs/check/Recorders.h"
#include "programs/kit/ChildProcess.h"
#include "programs/kit/ImportSlots.h"
#include "programs/kit/StackCookie.h"
#include "programs/kit/Report.h"
#include "programs/kit/Text.h"
#include "zeruviva.h"

/* The load configuration's fields this reads, by their offsets in IMAGE_LOAD_CONFIG_DIRECTORY32
 * and 64 (mingw-w64's headers stop short of the guard's). */
#if defined(_WIN64)
#define kGuardCheckAt 0x70
#define kGuardDispatchAt 0x78
#else
#define kGuardCheckAt 0x48
#define kGuardDispatchAt 0x4C
#endif

/* Mirrors the system's RTL_OSVERSIONINFOW, so the order and widths of the fields must stay: five
   ULONGs and 128 wide characters, 276 bytes in all. */
typedef struct {
    ULONG size;
    ULONG major;
    ULONG minor;
    ULONG build;
    ULONG platform;
    WCHAR servicePack[128];
} VersionRecord;
typedef LONG(WINAPI* RtlGetVersionFunction)(VersionRecord*);

/* Asks RtlGetVersion, since GetVersionEx answers according to the program's manifest. The size
   must be filled in before the call. If the function is not found the record stays zero, and
   AtLeast then says no to each version asked for here. */
static VersionRecord Version(void) {
    VersionRecord v;
    RtlGetVersionFunction get = (RtlGetVersionFunction)(void*)GetProcAddress(
        GetModuleHandleA("ntdll.dll"), "RtlGetVersion");
    ZeroMemory(&v, sizeof v);
    v.size = sizeof v;
    if (get != NULL) get(&v);
    return v;
}

/* The first number that differs decides, and the build counts only when major and minor are equal.
   Windows 10.0 passes AtLeast(6, 3, 0) because 10 > 6, though its minor is lower; 10.0.17763 fails
   AtLeast(10, 0, 18362) on the build. */
static int AtLeast(ULONG major, ULONG minor, ULONG build) {
    const VersionRecord v = Version();
    if (v.major != major) return v.major > major;
    if (v.minor != minor) return v.minor > minor;
    return v.build >= build;
}

/* Wine's ntdll exports this name and Windows' does not. CheckAslr and CheckGuard ask only after
   their passing test has failed, so Wine turns a failure into a skip but never hides a pass. */
int UnderWine(void) {
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != NULL;
}

/* The load configuration of a loaded module, or null. */
static BYTE* LoadConfigOf(HMODULE module) {
    IMAGE_DATA_DIRECTORY* d =
        &HeadersOf(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG];
    /* The directory must reach the end of the last field read here: 0x78 + 8 = 128 bytes on
       64-bit, 0x4C + 4 = 80 on 32-bit. A shorter one counts as no load configuration, so that
       FieldOf does not read past it. */
    if (d->VirtualAddress == 0 || d->Size < kGuardDispatchAt + sizeof(ULONG_PTR)) return NULL;
    return (BYTE*)module + d->VirtualAddress;
}

/* Reads a field as wide as a pointer. The caller must have a non-null configuration from
   LoadConfigOf and keep to offsets no higher than kGuardDispatchAt, the range whose size was
   checked there. */
static ULONG_PTR FieldOf(const BYTE* config, unsigned at) {
    return *(const ULONG_PTR*)(const void*)(config + at);
}

/* The image file as it is on disk, read whole, for the values the loader has not touched. */
typedef struct {
    /* From the process heap, and the holder's to free. It can be non-null while size is 0, when
       the read failed after the allocation. */
    BYTE* bytes;
    DWORD size;
} FileImage;

/* A size of 0 is the one sign of failure: the file does not open, memory runs out, the read fails
   or comes up short, or the file is smaller than a DOS header. FileHeaders relies on that minimum
   when it reads e_lfanew without a check. */
static FileImage ReadImage(const char* path) {
    FileImage image = {NULL, 0};
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    DWORD read = 0;
    if (file == INVALID_HANDLE_VALUE) return image;
    image.size = GetFileSize(file, NULL);
    image.bytes = (BYTE*)HeapAlloc(GetProcessHeap(), 0, image.size + 1);
    if (image.bytes == NULL || !ReadFile(file, image.bytes, image.size, &read, NULL) ||
        read != image.size || image.size < sizeof(IMAGE_DOS_HEADER)) {
        image.size = 0;
    }
    CloseHandle(file);
    return image;
}

static IMAGE_NT_HEADERS* FileHeaders(const FileImage* image) {
    const LONG at = ((const IMAGE_DOS_HEADER*)(const void*)image->bytes)->e_lfanew;
    /* The whole NT header must lie inside the file. With e_lfanew at 0x80 and a 64-bit header of
       264 bytes, the file must have at least 392 bytes. */
    if (at <= 0 || (DWORD)at + sizeof(IMAGE_NT_HEADERS) > image->size) return NULL;
    return (IMAGE_NT_HEADERS*)(void*)(image->bytes + at);
}

/* The bytes of the file at a relative virtual address, or null. */
static const BYTE* FileAt(const FileImage* image, DWORD rva, DWORD size) {
    IMAGE_NT_HEADERS* nt = FileHeaders(image);
    IMAGE_SECTION_HEADER* s;
    WORD i;
    if (nt == NULL) return NULL;
    s = IMAGE_FIRST_SECTION(nt);
    for (i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++s) {
        /* Only the part of a section that is stored in the file counts, hence SizeOfRawData and
           not the size in memory; an address in the zero-filled rest gives null. For a section at
           address 0x3000 stored at 0x1E00, the address 0x3040 is found at 0x1E40. */
        if (rva >= s->VirtualAddress && rva + size <= s->VirtualAddress + s->SizeOfRawData) {
            const DWORD at = s->PointerToRawData + (rva - s->VirtualAddress);
            return at + size <= image->size ? image->bytes + at : NULL;
        }
    }
    return NULL;
}

/* 0 stands for a cookie that could not be found. CheckStackGuard treats a 0 from another process
   as a failure, so the two cases need not be told apart. */
static ULONG_PTR CookieOf(HMODULE module) {
    volatile ULONG_PTR* cookie = ZvStackCookieOf(module);
    return cookie != NULL ? *cookie : 0;
}

/* The child's side of ImageFactsOfAnotherProcess: it writes the base, a space and the cookie on
   one line, and does not return. The two must agree on this form. Exit code 2 means that the DLL
   was refused or did not load. */
void SayImageFacts(const char* dll) {
    Text line = {NULL, 0, 0};
    HMODULE module;
    /* A program's entry point would run as the DLL's. */
    WhyNotLoadable(dll, &line);
    /* WhyNotLoadable leaves its reason in the line. Going on only when it is empty also keeps the
       base as the first thing written, where the parent looks for it. */
    if (line.length > 0) ExitProcess(2);
    module = LoadLibraryA(dll);
    if (module == NULL) ExitProcess(2);
    PutHex(&line, (ULONG_PTR)module);
    PutText(&line, " ");
    PutHex(&line, CookieOf(module));
    PutText(&line, "\r\n");
    Say(line.text);
    ExitProcess(0);
}

/* Runs this program again with --image-facts, since the base and the cookie of another process can
   be seen only from inside it. On each failure the facts come back with known at 0, and the checks
   look at known before they use the numbers. */
ImageFacts ImageFactsOfAnotherProcess(const char* self, const char* dll) {
    ImageFacts facts = {0, 0, 0};
    Text command = {NULL, 0, 0};
    char output[128];
    const char* at = output;
    WCHAR *program, *line;
    PutText(&command, "\"");
    PutText(&command, self);
    PutText(&command, "\" --image-facts \"");
    PutText(&command, dll);
    PutText(&command, "\"");
    program = Widened(self);
    line = Widened(command.text);
    /* Output that does not start with a hexadecimal number is refused even when the exit code is
       0, so that stray text is not read as a base of 0. */
    if (program != NULL && line != NULL &&
        ZvRunChild(program, line, 1, output, sizeof output, 30000) == 0 && StartsWith(at, "0x")) {
        /* ReadHex moves the pointer past the number it read, so the second call finds the cookie
           once the spaces are skipped. */
        facts.base = (ULONG_PTR)ReadHex(&at);
        while (*at == ' ') ++at;
        facts.cookie = (ULONG_PTR)ReadHex(&at);
        facts.known = 1;
    }
    FreeWide(program);
    FreeWide(line);
    Drop(&command);
    return facts;
}

static void CheckAslr(HMODULE module, const FileImage* file, const ImageFacts* other) {
    /* Windows places a DLL once per boot: every process has it at one place. */
    static const char kWhat[] = "ASLR moved zeruviva.dll from its preferred base";
    IMAGE_NT_HEADERS* nt = FileHeaders(file);
    const ULONG_PTR preferred = nt != NULL ? (ULONG_PTR)nt->OptionalHeader.ImageBase : 0;
    const ULONG_PTR here = (ULONG_PTR)module;
    Text detail = {NULL, 0, 0};
    PutText(&detail, "preferred ");
    PutHex(&detail, preferred);
    PutText(&detail, ", here at ");
    PutHex(&detail, here);
    if (other->known) {
        PutText(&detail, ", in a second process at ");
        PutHex(&detail, other->base);
    }
    /* This case must come first: without headers the preferred base is 0, every real address
       differs from it, and the row would pass on nothing. */
    if (nt == NULL) {
        Report(kFailed, kWhat, "the DLL's file cannot be read");
    } else if (here != preferred && other->known && other->base != preferred) {
        Report(kPassed, kWhat, detail.text);
    } else if (UnderWine()) {
        PutText(&detail, " (Wine loads an image at its preferred base: it has no ASLR)");
        Report(kSkipped, kWhat, detail.text);
    } else {
        Report(kFailed, kWhat, detail.text);
    }
    Drop(&detail);
}

/* Where the loader enforces Control Flow Guard it writes its own check (and, on 64-bit, its
 * own dispatch) into the DLL's guard pointers; the DLL's own do nothing, and lie inside it. */
static void CheckGuard(HMODULE module) {
    static const char kWhat[] = "Control Flow Guard is enforced for zeruviva.dll";
    const ULONG_PTR base = (ULONG_PTR)module;
    const ULONG_PTR end = base + HeadersOf(module)->OptionalHeader.SizeOfImage;
    BYTE* config = LoadConfigOf(module);
    ULONG_PTR check = 0, dispatch = 0;
    int ours;
    Text detail = {NULL, 0, 0};
    /* A missing directory and an empty check field give the same failure. The dispatch field may
       be empty, and is then left out of the verdict. */
    if (config == NULL || FieldOf(config, kGuardCheckAt) == 0) {
        Report(kFailed, kWhat, "the DLL's load configuration has no guard check pointer");
        return;
    }
    /* There are two steps here: the field holds the address of a pointer variable in the DLL, and
       that variable holds the function's address. The loader replaces the variable's value, so it
       is the function that tells whose check runs. */
    check = *(const ULONG_PTR*)FieldOf(config, kGuardCheckAt);
    if (FieldOf(config, kGuardDispatchAt) != 0)
        dispatch = *(const ULONG_PTR*)FieldOf(config, kGuardDispatchAt);
    /* One pointer still inside the image is enough to say that the guard is not enforced. The
       range is half open: with a base of 0x10000000 and a size of 0x20000, 0x1001FFFF is inside
       and 0x10020000 is not. */
    ours = (check >= base && check < end) || (dispatch != 0 && dispatch >= base && dispatch < end);
    PutText(&detail, "the check pointer goes to ");
    PutHex(&detail, check);
    if (dispatch != 0) {
        PutText(&detail, ", the dispatch pointer to ");
        PutHex(&detail, dispatch);
    }
    PutText(&detail, ours ? ", the DLL's own" : ", the system's");
    if (!ours) {
        Report(kPassed, kWhat, detail.text);
    } else if (UnderWine()) {
        PutText(&detail, " (Wine does not enforce Control Flow Guard)");
        Report(kSkipped, kWhat, detail.text);
    } else if (!AtLeast(6, 3, 0)) {
        PutText(&detail, " (Windows before 8.1 has no Control Flow Guard)");
        Report(kSkipped, kWhat, detail.text);
    } else {
        Report(kFailed, kWhat, detail.text);
    }
    Drop(&detail);
}

/* The stack guard's value, through the load configuration's SecurityCookie: in this process
 * and in kOtherProcesses more, never the value the image was built with, and not one value in
 * all of them. Wine seeds its values from the tick count and the process id, so that two
 * processes started one after the other can share one: they need not all differ. */
static void CheckStackGuard(HMODULE module, const FileImage* file, const ImageFacts* others) {
    static const char kWhat[] = "the stack guard has a value of each process's own";
    const ULONG_PTR at = (ULONG_PTR)ZvStackCookieOf(module);
    const BYTE* built;
    ULONG_PTR value, original;
    int i, replaced, another = 0;
    Text detail = {NULL, 0, 0};
    if (at == 0) {
        Report(kFailed, kWhat, "the DLL's load configuration names no stack-guard cookie");
        return;
    }
    /* The cookie's address less the module's base is its relative address, which FileAt turns into
       a place in the file. The loaded copy cannot serve, because its value may already have been
       replaced. */
    built = FileAt(file, (DWORD)(at - (ULONG_PTR)module), sizeof(ULONG_PTR));
    if (built == NULL) {
        Report(kFailed, kWhat, "the cookie is not in the DLL's file");
        return;
    }
    value = *(const ULONG_PTR*)at;
    original = *(const ULONG_PTR*)(const void*)built;
    /* From here on replaced can only fall to 0: one process with the built value, with zero, or
       with no answer fails the row. The loop still goes on, so that the detail shows every
       process. */
    replaced = value != original && value != 0;
    PutText(&detail, "built as ");
    PutHex(&detail, original);
    PutText(&detail, "; here ");
    PutHex(&detail, value);
    PutText(&detail, ", in other processes");
    for (i = 0; i < kOtherProcesses; ++i) {
        PutText(&detail, " ");
        if (!others[i].known) {
            PutText(&detail, "(none)");
            replaced = 0;
            continue;
        }
        PutHex(&detail, others[i].cookie);
        replaced = replaced && others[i].cookie != original && others[i].cookie != 0;
        /* One value that differs from this process's is enough. If this one has 0x1111 and the
           others 0x1111 and 0x2222, another becomes 1; if all have 0x1111 it stays 0 and the row
           fails, even though the built value was replaced. */
        another = another || others[i].cookie != value;
    }
    Check(replaced && another, kWhat, detail.text);
    Drop(&detail);
}

typedef BOOL(WINAPI* MitigationQuery)(HANDLE, int, PVOID, SIZE_T);
#define kUserShadowStackPolicy 15

/* This row passes or is skipped but never fails, because the state depends on the processor and on
   Windows as well as on the DLL. The query is looked up by name, so that the program still starts
   on a Windows that lacks it. */
static void CheckShadowStack(void) {
    static const char kWhat[] = "the shadow stack (CET) guards this process's returns";
    MitigationQuery query = (MitigationQuery)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"),
                                                                   "GetProcessMitigationPolicy");
    DWORD policy = 0;
#if !defined(__x86_64__)
    Report(kSkipped, kWhat, "only x64 processes have a shadow stack");
    return;
#endif
    if (UnderWine()) {
        Report(kSkipped, kWhat, "Wine has no shadow stack");
    } else if (query == NULL ||
               !query(GetCurrentProcess(), kUserShadowStackPolicy, &policy, sizeof policy)) {
        /* A Windows that has the function but does not know this policy makes the query fail, and
           lands here together with one that has no such function. */
        Report(kSkipped, kWhat,
               "this Windows reports no shadow-stack state (Windows 10 version 2004 and later do)");
    } else if ((policy & 1) != 0) {
        Report(kPassed, kWhat, "on, and zeruviva.dll runs under it");
    } else {
        Report(kSkipped, kWhat,
               "off in this process: the processor has none, or Windows does not turn it on");
    }
}

/* Whether this program's own manifest asks for UTF-8 as its ANSI code page. */
static int ManifestAsksUtf8(void) {
    /* Type 24 is RT_MANIFEST, and 1 is the name under which a program's own manifest is stored.
       The resource is part of the loaded image, so there is nothing to free. */
    HRSRC found = FindResourceA(NULL, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    const char* text = found != NULL ? (const char*)LockResource(LoadResource(NULL, found)) : NULL;
    const DWORD size = found != NULL ? SizeofResource(NULL, found) : 0;
    DWORD i;
    /* The resource is raw bytes with no closing zero, so the search stops where fewer than the
       seven characters of the pattern are left. The match is exact: spaces around the name or
       lower-case letters would not be found. */
    for (i = 0; text != NULL && i + 7 <= size; ++i) {
        if (StartsWith(text + i, ">UTF-8<")) return 1;
    }
    return 0;
}

/* The page the run asks for is checked first, and a mismatch fails whatever the manifest says.
   When nothing is asked or the page agrees, the manifest decides: without a UTF-8 request each
   page passes, with one only 65001 does. */
void CheckCodePage(void) {
    const UINT page = GetACP();
    CPINFO info;
    char asked[16];
    Text detail = {NULL, 0, 0};
    Text number = {NULL, 0, 0};
    PutNumber(&number, page);
    PutText(&detail, "ANSI code page ");
    PutText(&detail, number.text);
    /* A MaxCharSize of 2 marks code pages such as 932, where a character takes one or two bytes.
       UTF-8 has a larger maximum and is not labelled so. */
    if (GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 2) PutText(&detail, ", double-byte");
    /* The two are compared as text, so the variable must hold the plain decimal number, such as
       1252. */
    if (GetEnvironmentVariableA("ZERUVIVA_CODE_PAGE", asked, sizeof asked) > 0 &&
        !Same(asked, number.text)) {
        /* A test run meant for one code page that got another would leave its rows out. */
        PutText(&detail, ", not the ");
        PutText(&detail, asked);
        PutText(&detail, " the run asks for (ZERUVIVA_CODE_PAGE)");
        Report(kFailed, "the code page the rows run in is the one the run asks for", detail.text);
    } else if (!ManifestAsksUtf8()) {
        Report(kPassed, "the code page the rows run in, the one the system gives every host",
               detail.text);
    } else {
        static const char kWhat[] =
            "the rows run in the UTF-8 ANSI code page, as the manifest asks";
        if (page == 65001) {
            Report(kPassed, kWhat, detail.text);
        } else if (!UnderWine() && !AtLeast(10, 0, 18362)) {
            PutText(&detail,
                    " (Windows before 10 version 1903 takes no code page from a manifest)");
            Report(kSkipped, kWhat, detail.text);
        } else {
            Report(kFailed, kWhat, detail.text);
        }
    }
    Drop(&detail);
    Drop(&number);
}

/* The system's own readers, from the system folder, loaded when asked for. */
static FARPROC SystemFunction(const char* dll, const char* name) {
    /* The 32 extra characters hold the backslash, the DLL's name and the closing zero. The copy
       below has no check of its own, so a name passed in must stay under 31 characters;
       wintrust.dll has 12. */
    char path[MAX_PATH + 32];
    UINT n = GetSystemDirectoryA(path, MAX_PATH);
    const char* p;
    HMODULE module;
    /* On success the length leaves out the closing zero, so it is also the index where the
       backslash goes. A result of MAX_PATH or more means that the folder did not fit and the
       buffer cannot be used. */
    if (n == 0 || n >= MAX_PATH) return NULL;
    path[n++] = '\\';
    for (p = dll; *p != 0; ++p) path[n++] = *p;
    path[n] = 0;
    module = LoadLibraryA(path);
    return module != NULL ? GetProcAddress(module, name) : NULL;
}

typedef DWORD(WINAPI* VersionSizeFunction)(LPCSTR, LPDWORD);
typedef BOOL(WINAPI* VersionInfoFunction)(LPCSTR, DWORD, DWORD, LPVOID);
typedef BOOL(WINAPI* VersionQueryFunction)(LPCVOID, LPCSTR, LPVOID*, PUINT);

static void CheckVersionResource(const char* dll) {
    static const char kWhat[] = "the version resource, as the system reads it, is this release's";
    VersionSizeFunction size =
        (VersionSizeFunction)(void*)SystemFunction("version.dll", "GetFileVersionInfoSizeA");
    VersionInfoFunction info =
        (VersionInfoFunction)(void*)SystemFunction("version.dll", "GetFileVersionInfoA");
    VersionQueryFunction query =
        (VersionQueryFunction)(void*)SystemFunction("version.dll", "VerQueryValueA");
    DWORD handle = 0, n;
    void* data;
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    Text detail = {NULL, 0, 0};
    if (size == NULL || info == NULL || query == NULL) {
        Report(kFailed, kWhat, "version.dll cannot be read");
        return;
    }
    /* A size of 0 means that no version data was found. The data pointer then stays null, and the
       test below stops there without calling the other two functions. */
    n = size(dll, &handle);
    data = n != 0 ? HeapAlloc(GetProcessHeap(), 0, n) : NULL;
    if (data == NULL || !info(dll, 0, n, data) || !query(data, "\\", (LPVOID*)&fixed, &length) ||
        fixed == NULL || length < sizeof *fixed) {
        Report(kFailed, kWhat, "the system finds no version resource in the DLL");
    } else {
        /* The system packs two numbers into each DWORD, major in the high half and minor in the
           low: version 1.2 is 0x00010002. The patch is the high half of the second DWORD; the
           fourth number is shown but not compared. */
        const DWORD expected = (DWORD)(ZERUVIVA_VERSION_MAJOR << 16 | ZERUVIVA_VERSION_MINOR);
        PutText(&detail, "file version ");
        PutNumber(&detail, HIWORD(fixed->dwFileVersionMS));
        PutText(&detail, ".");
        PutNumber(&detail, LOWORD(fixed->dwFileVersionMS));
        PutText(&detail, ".");
        PutNumber(&detail, HIWORD(fixed->dwFileVersionLS));
        PutText(&detail, ".");
        PutNumber(&detail, LOWORD(fixed->dwFileVersionLS));
        PutText(&detail, ", this runner's " ZERUVIVA_VERSION_STRING);
        Check(fixed->dwFileVersionMS == expected &&
                  HIWORD(fixed->dwFileVersionLS) == ZERUVIVA_VERSION_PATCH,
              kWhat, detail.text);
    }
    /* The fixed record points into this block, so the block may go only after the numbers have
       been read. */
    if (data != NULL) HeapFree(GetProcessHeap(), 0, data);
    Drop(&detail);
}

/* WinVerifyTrust's records, as wintrust.h lays them out. */
typedef struct {
    /* These two records are handed to the system as they stand, so the order and types of their
       fields must not change, and each size field must hold the size of its own record. */
    DWORD size;
    LPCWSTR path;
    HANDLE file;
    const GUID* subject;
} TrustFile;
typedef struct {
    DWORD size;
    LPVOID policy;
    LPVOID sip;
    DWORD ui;
    DWORD revocation;
    DWORD choice;
    TrustFile* file;
    DWORD action;
    HANDLE state;
    LPWSTR url;
    DWORD provider;
    DWORD context;
    LPVOID signature;
} TrustData;
typedef LONG(WINAPI* VerifyFunction)(HWND, GUID*, LPVOID);
#define kTrustNoSignature ((LONG)0x800B0100L)

/* 0 when `path` is signed and the signature verifies on this machine; the system's answer
 * otherwise. */
static LONG Signature(VerifyFunction verify, const char* path) {
    GUID action = {0xaac56b, 0xcd44, 0x11d0, {0x8c, 0xc2, 0x00, 0xc0, 0x4f, 0xc2, 0x95, 0xee}};
    WCHAR wide[MAX_PATH * 2];
    TrustFile file;
    TrustData data;
    LONG result;
    /* A path that cannot be converted, or is too long for the buffer, gives -1. That is not 0, so
       it cannot pass for a verified signature. */
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH * 2) == 0) return -1;
    ZeroMemory(&file, sizeof file);
    file.size = sizeof file;
    file.path = wide;
    ZeroMemory(&data, sizeof data);
    data.size = sizeof data;
    data.ui = 2;         /* WTD_UI_NONE */
    data.revocation = 0; /* WTD_REVOKE_NONE: no network */
    data.choice = 1;     /* WTD_CHOICE_FILE */
    data.file = &file;
    data.action = 1; /* WTD_STATEACTION_VERIFY */
    result = verify((HWND)INVALID_HANDLE_VALUE, &action, &data);
    /* The verify call leaves a state in the same record, and this second call releases it. It must
       therefore get the record unchanged but for the action, and be made whatever the first answer
       was; its own result is not used. */
    data.action = 2; /* WTD_STATEACTION_CLOSE */
    verify((HWND)INVALID_HANDLE_VALUE, &action, &data);
    return result;
}

/* The runner's signature serves as the measure: when both files are unsigned the row is skipped as
   a private build, but an unsigned DLL beside a signed runner fails on Windows. */
static void CheckSignature(const char* dll, const char* self) {
    static const char kWhat[] = "zeruviva.dll is signed, and the system verifies the signature";
    VerifyFunction verify = (VerifyFunction)(void*)SystemFunction("wintrust.dll", "WinVerifyTrust");
    LONG mine, runner;
    Text detail = {NULL, 0, 0};
    if (verify == NULL) {
        Report(kFailed, kWhat, "wintrust.dll cannot be read");
        return;
    }
    mine = Signature(verify, dll);
    runner = Signature(verify, self);
    if (mine == kTrustNoSignature && runner == kTrustNoSignature) {
        Report(kSkipped, kWhat,
               "neither zeruviva.dll nor this runner is signed: a build of one's own, not a "
               "release");
    } else if (UnderWine()) {
        /* This comes before the test for success, so that under Wine even an answer of 0 is a skip
           and not a pass. */
        PutText(&detail,
                "Wine checks a signature's digest, not its chain to a trusted root: only "
                "Windows verifies it (Wine's answer: ");
        PutHex(&detail, (ULONG)mine);
        PutText(&detail, ")");
        Report(kSkipped, kWhat, detail.text);
    } else if (mine == 0) {
        Report(kPassed, kWhat, "the signature verifies");
    } else {
        PutText(&detail, mine == kTrustNoSignature ? "not signed, though this runner is"
                                                   : "the system does not verify it: ");
        if (mine != kTrustNoSignature) PutHex(&detail, (ULONG)mine);
        if (mine != kTrustNoSignature && !AtLeast(6, 2, 0))
            PutText(&detail,
                    " (Windows 7 verifies the release's SHA-256 signature only once it "
                    "has the SHA-2 code-signing update, KB4474419)");
        Report(kFailed, kWhat, detail.text);
    }
    Drop(&detail);
}

/* The file is read once and lent to the two checks that compare the loaded image with it. The
   others argument must hold kOtherProcesses entries: the ASLR check uses the first, the stack
   guard's uses them all. */
void CheckMachine(HMODULE module, const char* dll, const char* self,
                  const ImageFacts others[kOtherProcesses]) {
    FileImage file = ReadImage(dll);
    /* An unreadable file costs one failed row in place of two; the checks below do not use this
       copy and run in either case. */
    if (file.size == 0) {
        Report(kFailed, "zeruviva.dll's file can be read", dll);
    } else {
        CheckAslr(module, &file, &others[0]);
        CheckStackGuard(module, &file, others);
    }
    CheckGuard(module);
    CheckShadowStack();
    CheckVersionResource(dll);
    CheckSignature(dll, self);
    /* The test is on the pointer and not on the size, because a failed read can leave a block
       allocated with the size set to 0. */
    if (file.bytes != NULL) HeapFree(GetProcessHeap(), 0, file.bytes);
}
