/* zeruviva.h: what a host application needs to call zeruviva.dll from C or C++.
 *
 * LaunchPDF opens one of the host's PDF manuals: it reads the manuals' directory from
 * key "pdfs" of section [help] in the settings file "tavo.ini", checks that the named
 * manual is a regular file there, and asks the shell to open it; otherwise it tells the
 * user why in a modal error box. It always returns 0.
 */
#ifndef ZERUVIVA_H
#define ZERUVIVA_H

/* ZERUVIVA_CALL: __stdcall on 32-bit Windows (x86), where the export is LaunchPDF@4 to the
 * linker; nothing on x64, which has one convention. ZERUVIVA_EXPORT: an import from the DLL
 * for hosts (mingw and the Microsoft compilers alike), nothing when building the library,
 * whose module definition exports it. */
#if defined(_WIN32)
#if defined(_WIN64)
#define ZERUVIVA_CALL
#else
#define ZERUVIVA_CALL __stdcall
#endif
#if defined(ZERUVIVA_BUILDING)
#define ZERUVIVA_EXPORT
#else
#define ZERUVIVA_EXPORT __declspec(dllimport)
#endif
#elif defined(ZERUVIVA_BUILDING)
#define ZERUVIVA_CALL
#define ZERUVIVA_EXPORT __attribute__((visibility("default")))
#else
#define ZERUVIVA_CALL
#define ZERUVIVA_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* `name`: the manual's file name, relative to the manuals' directory; null counts as "".
 * Only read during the call. The call returns once the shell has been asked to open the
 * manual or the user has closed the error box. */
ZERUVIVA_EXPORT int ZERUVIVA_CALL LaunchPDF(const char* name);

/* The type of LaunchPDF, for hosts that look it up with GetProcAddress or dlsym. */
typedef int(ZERUVIVA_CALL* LaunchPDFFunction)(const char* name);

#ifdef __cplusplus
}
#endif

#endif /* ZERUVIVA_H */
