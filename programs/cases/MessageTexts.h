/* MessageTexts: the texts a user sees, as the tests expect them, for C and C++ alike
 * (Messages.h gives them to the C++ tests). */
#ifndef ZERUVIVA_TESTS_CASES_MESSAGETEXTS_H
#define ZERUVIVA_TESTS_CASES_MESSAGETEXTS_H

#define ZV_EXPECTED_CAPTION "ZeruViva Error"
#define ZV_EXPECTED_MISSING_SETTING \
    "Unable to get \"PDFS\" entry in [Help] section from tavo.ini.\nUnabled to find manual."
/* The missing-file message is these two around the manual's full path. */
#define ZV_EXPECTED_MISSING_FILE_BEFORE "The PDF file \""
#define ZV_EXPECTED_MISSING_FILE_AFTER "\" does not exist.\nUnable to display."

#endif /* ZERUVIVA_TESTS_CASES_MESSAGETEXTS_H */
