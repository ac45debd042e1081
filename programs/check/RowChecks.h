/* RowChecks: the DLL's behaviour, checked through its one export: every Windows row of the
 * call-case table (its threads row among them, many threads calling at once), the export's
 * ordinal, the entry point's answers, load and unload cycles. */
#ifndef ZERUVIVA_TOOLS_CHECK_ROWCHECKS_H
#define ZERUVIVA_TOOLS_CHECK_ROWCHECKS_H

#include <windows.h>

#include "programs/cases/RowFixture.h"

/* Before the DLL is loaded for the rows: each cycle maps and unmaps the image. */
void CheckLoadCycles(const char* dll);
/* With the DLL loaded and recorded. */
void CheckExport(HMODULE module);
void CheckEntryPoint(HMODULE module);
void CheckRows(HMODULE module, const ZvRowFixture* fixture);

#endif /* ZERUVIVA_TOOLS_CHECK_ROWCHECKS_H */
