/* Report: zeruviva-check's output, one line per check and the closing count, or the same as
 * one JSON document (--json). */
#ifndef ZERUVIVA_TOOLS_CHECK_REPORT_H
#define ZERUVIVA_TOOLS_CHECK_REPORT_H

#include "programs/kit/Text.h"

typedef enum { kPassed, kFailed, kSkipped } CheckResult;

void ReportAsJson(void);
/* In a child the check watches: every check a record on standard output, which the watching
 * process hands to Relay. */
void ReportAsRecords(void);
/* Any other record: `kind` and the text, on one line. */
void ReportRecord(char kind, const char* text);
/* A check's record (without its line end) reported here; 0 when it is none. */
int Relay(const char* record);
/* A record's text after its kind, unescaped, into `t`. */
void RecordText(Text* t, const char* record);
/* `detail` says what was seen (passed), what went wrong (failed) or why not (skipped). */
void Report(CheckResult result, const char* what, const char* detail);
/* Passed when `ok`, failed otherwise, with `detail` either way. */
void Check(int ok, const char* what, const char* detail);
/* Writes `text` to standard output as it is. */
void Say(const char* text);
/* The closing line (or the JSON document); the number of failed checks. */
unsigned long ReportEnd(void);

#endif /* ZERUVIVA_TOOLS_CHECK_REPORT_H */
