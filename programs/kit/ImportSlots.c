/* ImportSlots: import slots rewritten (ImportSlots.h). */
#include "programs/kit/ImportSlots.h"

#include "programs/kit/Text.h"

/* Walks the import table of a module already mapped into memory and swaps function pointers in it.
   Addresses are the module's base plus an offset read from its headers, so the handle has to be
   that of a loaded image. EachImport does the walk and calls a visitor for each slot. PatchImport
   runs it with PatchOne, whose state is a Patch on PatchImport's stack, and the pointer itself is
   written by WriteSlot. */
IMAGE_NT_HEADERS* HeadersOf(HMODULE module) {
    BYTE* base = (BYTE*)module;
    return (IMAGE_NT_HEADERS*)(void*)(base + ((IMAGE_DOS_HEADER*)(void*)base)->e_lfanew);
}

void EachImport(HMODULE module, ImportVisit visit, void* context) {
    BYTE* base = (BYTE*)module;
    IMAGE_DATA_DIRECTORY* imports =
        &HeadersOf(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    IMAGE_IMPORT_DESCRIPTOR* entry;
    if (imports->VirtualAddress == 0) return;
    for (entry = (IMAGE_IMPORT_DESCRIPTOR*)(void*)(base + imports->VirtualAddress);
         entry->Name != 0; ++entry) {
        /* The loader overwrites the entries of FirstThunk with addresses, so names come from
           OriginalFirstThunk where there is one. Both arrays advance together, which pairs a name
           with its slot. */
        IMAGE_THUNK_DATA* names = (IMAGE_THUNK_DATA*)(void*)(base + (entry->OriginalFirstThunk != 0
                                                                         ? entry->OriginalFirstThunk
                                                                         : entry->FirstThunk));
        IMAGE_THUNK_DATA* slots = (IMAGE_THUNK_DATA*)(void*)(base + entry->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            void** slot = (void**)(void*)&slots->u1.Function;
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                visit((const char*)(base + entry->Name), NULL,
                      (unsigned)IMAGE_ORDINAL(names->u1.Ordinal), slot, context);
            } else {
                const IMAGE_IMPORT_BY_NAME* byName =
                    (const IMAGE_IMPORT_BY_NAME*)(void*)(base + names->u1.AddressOfData);
                visit((const char*)(base + entry->Name), (const char*)byName->Name, 0, slot,
                      context);
            }
        }
    }
}

void WriteSlot(void** slot, void* replacement) {
    DWORD protection = 0;
    /* Import slots can lie in read-only pages. The former protection is kept and put back after
       the write. */
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    *slot = replacement;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
}

typedef struct {
    const char* dll;
    const char* function;
    void* replacement;
    void* old;
    int found;
} Patch;

static void PatchOne(const char* dll, const char* function, unsigned ordinal, void** slot,
                     void* context) {
    Patch* p = (Patch*)context;
    (void)ordinal;
    /* The first match wins: once found is set, a second slot of the same name is neither patched
       nor allowed to overwrite old. */
    if (p->found || function == NULL || lstrcmpiA(dll, p->dll) != 0 || !Same(function, p->function))
        return;
    p->old = *slot;
    p->found = 1;
    WriteSlot(slot, p->replacement);
}

void* PatchImport(HMODULE module, const char* dll, const char* function, void* replacement) {
    Patch p = {dll, function, replacement, NULL, 0};
    EachImport(module, PatchOne, &p);
    return p.found ? p.old : NULL;
}
