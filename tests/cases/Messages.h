// Messages: the texts a user sees, as the tests expect them, in one place.
#ifndef ZERUVIVA_TESTS_CASES_MESSAGES_H
#define ZERUVIVA_TESTS_CASES_MESSAGES_H

#include <string>

namespace zeruviva {
namespace testing {

inline constexpr char kExpectedCaption[] = "ZeruViva Error";
inline constexpr char kExpectedMissingSetting[] =
    "Unable to get \"PDFS\" entry in [Help] section from tavo.ini.\nUnabled to find manual.";

inline constexpr char kExpectedMissingFileTemplate[] =
    "The PDF file \"%s\" does not exist.\nUnable to display.";

inline std::string ExpectedMissingFile(const std::string& path) {
    return "The PDF file \"" + path + "\" does not exist.\nUnable to display.";
}

}  // namespace testing
}  // namespace zeruviva

#endif  // ZERUVIVA_TESTS_CASES_MESSAGES_H
