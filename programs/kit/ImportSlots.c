/* ImportSlots: import slots rewritten (ImportSlots.h). */
#include "programs/kit/ImportSlots.h"

#include "programs/kit/Text.h"

IMAGE_NT_HEADERS* HeadersOf(HMODULE module) {
    BYTE* base = (BYTE*)module;
    return (IMAGE_NT_HEADERS*)(void*)(base + ((IMAGE_DOS_HEADER*)(void*)base)->e_lfanew);
}

void* PatchImport(HMODULE module, const char* dll, const char* function, void* replacement) {
    BYTE* base = (BYTE*)module;
    IMAGE_DATA_DIRECTORY* imports =
        &HeadersOf(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    IMAGE_IMPORT_DESCRIPTOR* entry;
    if (imports->VirtualAddress == 0) return NULL;
    for (entry = (IMAGE_IMPORT_DESCRIPTOR*)(void*)(base + imports->VirtualAddress);
         entry->Name != 0; ++entry) {
        IMAGE_THUNK_DATA* names;
        IMAGE_THUNK_DATA* slots;
        if (lstrcmpiA((const char*)(base + entry->Name), dll) != 0) continue;
        names = (IMAGE_THUNK_DATA*)(void*)(base + (entry->OriginalFirstThunk != 0
                                                       ? entry->OriginalFirstThunk
                                                       : entry->FirstThunk));
        slots = (IMAGE_THUNK_DATA*)(void*)(base + entry->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            IMAGE_IMPORT_BY_NAME* byName;
            DWORD protection = 0;
            void* old;
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            byName = (IMAGE_IMPORT_BY_NAME*)(void*)(base + names->u1.AddressOfData);
            if (!Same((const char*)byName->Name, function)) continue;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                           &protection);
            old = (void*)slots->u1.Function;
            slots->u1.Function = (ULONG_PTR)replacement;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            return old;
        }
    }
    return NULL;
}
