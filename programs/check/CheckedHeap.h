/* CheckedHeap: the heap the DLL's C runtime imports (malloc and free) are pointed at while
 * the rows run, as a page heap checks a program's heap on Windows: every block has a guard
 * of known bytes behind it, checked when the block is given back and, for every block still
 * out, at the end; a block given back twice, or one the heap never gave, is caught too. */
#ifndef ZERUVIVA_TOOLS_CHECK_CHECKEDHEAP_H
#define ZERUVIVA_TOOLS_CHECK_CHECKEDHEAP_H

#include <stddef.h>

void StartCheckedHeap(void);
void* CheckedAllocate(size_t size);
void CheckedRelease(void* block);
/* One line: every block's guard whole and every block given back, or the first fault. */
void ReportCheckedHeap(void);

#endif /* ZERUVIVA_TOOLS_CHECK_CHECKEDHEAP_H */
