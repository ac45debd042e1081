/* Report: the lines, the closing count and the JSON form (Report.h). */
#include "programs/kit/Report.h"

#include <windows.h>

#include "programs/kit/Text.h"

/* Turns check results into a line of text, a record for a watching process, or an entry of a JSON
   document. Report counts each result and picks the form from two flags, so the form is chosen
   before the first result; records win when both flags are set. Text and records go out at once
   through Say, while JSON entries gather in g_checks until ReportEnd wraps them with the counts.
   The watching process gives a child's record to Relay, which unescapes it and calls Report, so
   the child's results join its own counts. */
static unsigned long g_counts[3];
static int g_json;
static int g_records; /* a child's: each line a record for the process that watches it */
static Text g_checks; /* the JSON form's entries, written at the end */
static CRITICAL_SECTION* g_lock;

void Say(const char* text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (DWORD)Length(text), &written, NULL);
}

void ReportAsJson(void) { g_json = 1; }

void ReportAsRecords(void) { g_records = 1; }

/* A line's text: a control character as its escape, so that one check stays one line. */
static void PutEscaped(Text* t, const char* text) {
    const char* p = text != NULL ? text : "";
    for (; *p != 0; ++p) {
        const unsigned char c = (unsigned char)*p;
        /* The unsigned copy keeps bytes of 0x80 and up from comparing as negative, so they pass
           through unchanged. */
        if (c >= 0x20 && c != 0x7F) {
            Put(t, p, 1);
        } else if (c == '\n') {
            PutText(t, "\\n");
        } else if (c == '\r') {
            PutText(t, "\\r");
        } else if (c == '\t') {
            PutText(t, "\\t");
        } else {
            PutText(t, "\\x");
            /* The high four bits give the first digit and the low four the second: byte 0x1B
               becomes \x1b. */
            Put(t, &"0123456789abcdef"[c >> 4], 1);
            Put(t, &"0123456789abcdef"[c & 15], 1);
        }
    }
}

/* A record's field: tabs, line ends and backslashes escaped, read back by Unescape. */
static void PutField(Text* t, const char* text) {
    const char* p = text != NULL ? text : "";
    for (; *p != 0; ++p) {
        /* The backslash has to be escaped too, or a text holding a backslash and a t would come
           back as a tab. */
        if (*p == '\\')
            PutText(t, "\\\\");
        else if (*p == '\t')
            PutText(t, "\\t");
        else if (*p == '\n')
            PutText(t, "\\n");
        else if (*p == '\r')
            PutText(t, "\\r");
        else
            Put(t, p, 1);
    }
}

/* Reads one field into `t` and returns where the next begins, or the terminator when there is
   none. PutField writes a field's own tabs as \t, so a raw tab can only be a separator. */
static const char* Unescape(Text* t, const char* p) {
    Clear(t);
    for (; *p != 0 && *p != '\t'; ++p) {
        /* A backslash at the very end has nothing to escape and is kept as it is. */
        if (*p == '\\' && p[1] != 0) {
            ++p;
            /* An escaped character other than t, n or r stands for itself, which covers the
               doubled backslash. */
            Put(t, *p == 't' ? "\t" : *p == 'n' ? "\n" : *p == 'r' ? "\r" : p, 1);
        } else {
            Put(t, p, 1);
        }
    }
    return *p == '\t' ? p + 1 : p;
}

void RecordText(Text* t, const char* record) { Unescape(t, record + 1); }

void ReportRecord(char kind, const char* text) {
    Text line = {NULL, 0, 0};
    Put(&line, &kind, 1);
    PutField(&line, text);
    PutText(&line, "\n");
    Say(line.text);
    Drop(&line);
}

int Relay(const char* record) {
    Text what = {NULL, 0, 0}, detail = {NULL, 0, 0};
    const char* p;
    /* A check's record is R, the result's digit and a tab, then the two fields: R1, tab, name,
       tab, detail is a failed check. The digit is the CheckResult value itself, so both processes
       must agree on the enum's order. */
    if (record[0] != 'R' || record[1] < '0' || record[1] > '2' || record[2] != '\t') return 0;
    p = Unescape(&what, record + 3);
    Unescape(&detail, p);
    Report((CheckResult)(record[1] - '0'), what.text, detail.text);
    Drop(&what);
    Drop(&detail);
    return 1;
}

/* Whether `text` is UTF-8 throughout. */
static int WellFormed(const unsigned char* p) {
    while (*p != 0) {
        /* How many continuation bytes the lead byte calls for. 0x80 to 0xC1 give -1: they are
           continuation bytes or would begin an overlong form. 0xF5 and up land in the branch for 2
           and are turned away by the test below. */
        const int trail = *p < 0x80                  ? 0
                          : *p >= 0xF0 && *p <= 0xF4 ? 3
                          : *p >= 0xE0               ? 2
                          : *p >= 0xC2               ? 1
                                                     : -1;
        int i;
        if (trail < 0 || (*p >= 0xF5)) return 0;
        /* The terminator fails this test as well, so a sequence cut short by the end of the text
           is rejected before anything past the end is read. */
        for (i = 1; i <= trail; ++i)
            if ((p[i] & 0xC0) != 0x80) return 0;
        p += trail + 1;
    }
    return 1;
}

/* `text`, which is no UTF-8, read in the process's ANSI code page and written as UTF-8. */
static void PutFromCodePage(Text* t, const char* text) {
    const int units = MultiByteToWideChar(CP_ACP, 0, text, -1, NULL, 0);
    WCHAR* wide =
        units > 0 ? (WCHAR*)HeapAlloc(GetProcessHeap(), 0, (SIZE_T)units * sizeof(WCHAR)) : NULL;
    int bytes;
    if (wide == NULL) return;
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide, units);
    bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, NULL, 0, NULL, NULL);
    if (bytes > 1) {
        const size_t at = t->length;
        Put(t, "", (size_t)bytes);
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, t->text + at, bytes, NULL, NULL);
        t->length = at + (size_t)bytes - 1;
    }
    HeapFree(GetProcessHeap(), 0, wide);
}

/* A JSON string: control characters, quotes and backslashes escaped; a text that is no UTF-8
 * read in the code page it is in, the process's; a byte that still begins no well-formed
 * UTF-8 sequence as the code point of that byte. */
static void PutJson(Text* t, const char* text) {
    Text converted = {NULL, 0, 0};
    const unsigned char* p = (const unsigned char*)(text != NULL ? text : "");
    if (!WellFormed(p)) {
        PutFromCodePage(&converted, (const char*)p);
        /* When the conversion gave nothing, p stays on the original bytes and the loop below deals
           with the malformed ones singly. */
        if (converted.length > 0) p = (const unsigned char*)converted.text;
    }
    PutText(t, "\"");
    while (*p != 0) {
        int trail = *p >= 0xF0 && *p <= 0xF4 ? 3 : *p >= 0xE0 ? 2 : *p >= 0xC2 ? 1 : 0;
        int i, whole = 1;
        if (*p < 0x80) {
            if (*p == '"' || *p == '\\') {
                Put(t, "\\", 1);
                Put(t, (const char*)p, 1);
            } else if (*p < 0x20) {
                PutText(t, "\\u00");
                Put(t, &"0123456789abcdef"[*p >> 4], 1);
                Put(t, &"0123456789abcdef"[*p & 15], 1);
            } else {
                Put(t, (const char*)p, 1);
            }
            ++p;
            continue;
        }
        /* Stops at the first byte that is no continuation, the terminator included, so a truncated
           sequence is not read beyond its end. */
        for (i = 1; i <= trail && whole; ++i) whole = (p[i] & 0xC0) == 0x80;
        if (trail > 0 && whole) {
            Put(t, (const char*)p, (size_t)trail + 1);
            p += trail + 1;
        } else {
            PutText(t, "\\u00");
            Put(t, &"0123456789abcdef"[*p >> 4], 1);
            Put(t, &"0123456789abcdef"[*p & 15], 1);
            ++p;
        }
    }
    PutText(t, "\"");
    Drop(&converted);
}

void Report(CheckResult result, const char* what, const char* detail) {
    static const char* const kWords[] = {"passed", "failed", "skipped"};
    static const char* const kMarks[] = {"passed   ", "FAILED   ", "skipped  "};
    static CRITICAL_SECTION lock;
    Text line = {NULL, 0, 0};
    if (g_lock == NULL) {
        InitializeCriticalSection(&lock);
        g_lock = &lock;
    }
    EnterCriticalSection(g_lock);
    /* Counted under the lock, which also keeps a JSON entry's pieces together when several threads
       report. */
    ++g_counts[result];
    if (g_records) {
        Put(&line, "R", 1);
        PutNumber(&line, (unsigned long)result);
        PutText(&line, "\t");
        PutField(&line, what);
        PutText(&line, "\t");
        PutField(&line, detail);
        PutText(&line, "\n");
        Say(line.text);
        Drop(&line);
    } else if (g_json) {
        /* The comma goes in front of an entry, and an empty g_checks marks the first one, so none
           trails at the end. */
        PutText(&g_checks, g_checks.length == 0 ? "\n    {\"check\": " : ",\n    {\"check\": ");
        PutJson(&g_checks, what);
        PutText(&g_checks, ", \"result\": \"");
        PutText(&g_checks, kWords[result]);
        PutText(&g_checks, "\", \"detail\": ");
        PutJson(&g_checks, detail);
        PutText(&g_checks, "}");
    } else {
        /* The marks are padded to nine characters each, so the names line up. */
        PutText(&line, kMarks[result]);
        PutEscaped(&line, what);
        if (detail != NULL && detail[0] != 0) {
            PutText(&line, ": ");
            PutEscaped(&line, detail);
        }
        PutText(&line, "\r\n");
        Say(line.text);
        Drop(&line);
    }
    LeaveCriticalSection(g_lock);
}

void Check(int ok, const char* what, const char* detail) {
    Report(ok ? kPassed : kFailed, what, detail);
}

/* Takes no lock while it reads the counts and entries, so the threads that report must have
   finished by then. */
unsigned long ReportEnd(void) {
    Text out = {NULL, 0, 0};
    if (g_json) {
        PutText(&out, "{\n  \"checks\": [");
        if (g_checks.length > 0) PutText(&out, g_checks.text);
        PutText(&out, "\n  ],\n  \"passed\": ");
        PutNumber(&out, g_counts[kPassed]);
        PutText(&out, ",\n  \"failed\": ");
        PutNumber(&out, g_counts[kFailed]);
        PutText(&out, ",\n  \"skipped\": ");
        PutNumber(&out, g_counts[kSkipped]);
        PutText(&out, "\n}\n");
    } else {
        PutNumber(&out, g_counts[kPassed]);
        PutText(&out, " passed, ");
        PutNumber(&out, g_counts[kFailed]);
        PutText(&out, " failed, ");
        PutNumber(&out, g_counts[kSkipped]);
        PutText(&out, " skipped\r\n");
    }
    Say(out.text);
    Drop(&out);
    return g_counts[kFailed];
}
