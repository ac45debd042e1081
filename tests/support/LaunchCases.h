// LaunchCases: the call-case table (LaunchCase.h, whose rows are in LaunchCaseRows.inc) as the
// C++ runners of the rows take it.
//
// The same rows run natively (LaunchPDFTest, over the host seam) and against the real DLL
// under Wine, on each architecture: their outcomes through zeruviva-check.exe (programs/check),
// what needs C++ through tests/wine/DllRowsTest. LaunchCase.h says what a row holds.
#ifndef ZERUVIVA_TESTS_CASES_LAUNCHCASES_H
#define ZERUVIVA_TESTS_CASES_LAUNCHCASES_H

#include <ostream>
#include <string>
#include <vector>

#include "programs/cases/LaunchCase.h"

namespace zeruviva {
namespace testkit {

using LaunchCase = ::ZvLaunchCase;
using Outcome = ::ZvOutcome;

// The code page a row's call reads its texts in, natively: the one its copy names, else 932
// for kDoubleByte rows and 0 (the stand-in's own, single-byte) for the others.
unsigned CodePageOf(const LaunchCase& c);

// A row's relative path in the fixture's form: backslashes, as characters of the row's code
// page, turned into slashes.
std::string Slashed(const LaunchCase& c, const std::string& libraryPath);

// The rows that run on this platform (under Windows, in this process's ANSI code page);
// natively a double-byte row once in each code page of LeadBytes.h it is spelled in.
std::vector<LaunchCase> LaunchCasesHere();

// The folders and files a row makes under `root` (the library's form of it), one entry each,
// relative to it, repeats spelled out.
std::vector<std::string> MadeEntries(const LaunchCase& c, const std::string& root);

// A row's text with '@', '^', '~' and the repeats spelled out.
std::string Expand(const char* text, const std::string& root);

// The settings file whose [help] section sets pdfs to `value` (line ends as on Windows).
std::string SettingsWith(const std::string& value);

}  // namespace testkit
}  // namespace zeruviva

// GoogleTest names a row by its sentence.
inline void PrintTo(const ZvLaunchCase& c, std::ostream* out) {
    *out << c.sentence;
    if (c.codePage != 0) *out << " (code page " << c.codePage << ")";
}

#endif  // ZERUVIVA_TESTS_CASES_LAUNCHCASES_H
