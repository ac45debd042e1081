/* Report: zeruviva-check's output, one line per check and the closing count, or the same as
 * one JSON document (--json). */
#ifndef ZERUVIVA_TOOLS_CHECK_REPORT_H
#define ZERUVIVA_TOOLS_CHECK_REPORT_H

typedef enum { kPassed, kFailed, kSkipped } CheckResult;

void ReportAsJson(void);
/* `detail` says what was seen (passed), what went wrong (failed) or why not (skipped). */
void Report(CheckResult result, const char* what, const char* detail);
/* Passed when `ok`, failed otherwise, with `detail` either way. */
void Check(int ok, const char* what, const char* detail);
/* Writes `text` to standard output as it is. */
void Say(const char* text);
/* The closing line (or the JSON document); the number of failed checks. */
unsigned long ReportEnd(void);

#endif /* ZERUVIVA_TOOLS_CHECK_REPORT_H */
