// Messages: the texts a user sees, as the tests expect them, in one place.
#ifndef ZERUVIVA_TESTS_CASES_MESSAGES_H
#define ZERUVIVA_TESTS_CASES_MESSAGES_H

#include <string>

#include "programs/cases/MessageTexts.h"

namespace zeruviva {
namespace testkit {

inline constexpr char kExpectedCaption[] = ZV_EXPECTED_CAPTION;
inline constexpr char kExpectedMissingSetting[] = ZV_EXPECTED_MISSING_SETTING;

inline constexpr char kExpectedMissingFileTemplate[] =
    ZV_EXPECTED_MISSING_FILE_BEFORE "%s" ZV_EXPECTED_MISSING_FILE_AFTER;

inline std::string ExpectedMissingFile(const std::string& path) {
    return ZV_EXPECTED_MISSING_FILE_BEFORE + path + ZV_EXPECTED_MISSING_FILE_AFTER;
}

}  // namespace testkit
}  // namespace zeruviva

#endif  // ZERUVIVA_TESTS_CASES_MESSAGES_H
