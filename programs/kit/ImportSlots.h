/* ImportSlots: a loaded module's import slots, rewritten, and its headers read. */
#ifndef ZERUVIVA_TOOLS_CHECK_IMPORTSLOTS_H
#define ZERUVIVA_TOOLS_CHECK_IMPORTSLOTS_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Puts `replacement` into the slot of `function` from `dll` in `module`; returns what was
 * there (the system's function, or what an earlier patch put), null when there is no such
 * slot. */
void* PatchImport(HMODULE module, const char* dll, const char* function, void* replacement);

IMAGE_NT_HEADERS* HeadersOf(HMODULE module);

/* Calls `visit` for each import slot of `module`: the DLL it imports from, the function's name
 * (null for an import by ordinal, then `ordinal`) and the slot. */
typedef void (*ImportVisit)(const char* dll, const char* function, unsigned ordinal, void** slot,
                            void* context);
void EachImport(HMODULE module, ImportVisit visit, void* context);
/* Puts `replacement` into `slot`. */
void WriteSlot(void** slot, void* replacement);

#ifdef __cplusplus
}
#endif

#endif /* ZERUVIVA_TOOLS_CHECK_IMPORTSLOTS_H */
