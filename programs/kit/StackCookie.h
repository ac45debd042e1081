/* StackCookie: a loaded module's stack guard as the loader finds it, through the SecurityCookie
 * field of its load configuration, for the programs with no C runtime that look at it. */
#ifndef ZERUVIVA_PROGRAMS_KIT_STACKCOOKIE_H
#define ZERUVIVA_PROGRAMS_KIT_STACKCOOKIE_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The guard the load configuration names, or null when it names none inside the image. */
volatile ULONG_PTR* ZvStackCookieOf(HMODULE module);

#ifdef __cplusplus
}
#endif

#endif /* ZERUVIVA_PROGRAMS_KIT_STACKCOOKIE_H */
