/* GuardRow: whether the DLL's code checks the stack guard its load configuration names. A
 * child (zeruviva-check --guard-child ...) calls LaunchPDF with the settings lookup's recorder
 * changing that guard once the platform has answered, from inside the call; the DLL's frame
 * must then end the process with STATUS_STACK_BUFFER_OVERRUN before the call returns. A DLL
 * whose code checks another guard, or none, comes back from the call. */
#ifndef ZERUVIVA_PROGRAMS_CHECK_GUARDROW_H
#define ZERUVIVA_PROGRAMS_CHECK_GUARDROW_H

/* The child's part; it does not return. */
void GuardChild(const char* own, const char* dll);
/* The watching process's part: runs the child, confined, and reports the row. */
void CheckGuardRow(const char* self, const char* own, const char* dll);

#endif /* ZERUVIVA_PROGRAMS_CHECK_GUARDROW_H */
