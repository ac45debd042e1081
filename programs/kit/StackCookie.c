/* StackCookie: the guard found through the load configuration (StackCookie.h). */
#include "programs/kit/StackCookie.h"

#include <stddef.h>

#include "programs/kit/ImportSlots.h"

/* Follows a module's headers to its load configuration and returns the address held in
   SecurityCookie, provided the directory entry and the structure reach that far. */
volatile ULONG_PTR* ZvStackCookieOf(HMODULE module) {
    BYTE* base = (BYTE*)module;
    IMAGE_NT_HEADERS* nt = HeadersOf(module);
    IMAGE_DATA_DIRECTORY* entry =
        &nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG];
    IMAGE_LOAD_CONFIG_DIRECTORY* config;
    ULONG_PTR cookie;
    if (entry->VirtualAddress == 0 ||
        entry->Size < offsetof(IMAGE_LOAD_CONFIG_DIRECTORY, SecurityCookie) + sizeof cookie)
        return NULL;
    config = (IMAGE_LOAD_CONFIG_DIRECTORY*)(void*)(base + entry->VirtualAddress);
    /* The structure states its own size, and an older, shorter one ends before this field. */
    if (config->Size < offsetof(IMAGE_LOAD_CONFIG_DIRECTORY, SecurityCookie) + sizeof cookie)
        return NULL;
    cookie = (ULONG_PTR)config->SecurityCookie;
    /* The upper bound leaves room for the whole value, so its last byte may be the image's last. */
    if (cookie < (ULONG_PTR)base ||
        cookie > (ULONG_PTR)base + nt->OptionalHeader.SizeOfImage - sizeof cookie)
        return NULL;
    return (volatile ULONG_PTR*)cookie;
}
