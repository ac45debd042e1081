/* MessageTexts: the texts a user sees, as the tests expect them, for C and C++ alike
 * (Messages.h gives them to the C++ tests). */
#ifndef ZERUVIVA_TESTS_CASES_MESSAGETEXTS_H
#define ZERUVIVA_TESTS_CASES_MESSAGETEXTS_H

#define ZV_EXPECTED_CAPTION "ZeruViva Error"
/* The box's style (MB_OK | MB_ICONERROR) and the shell request's verb, directory and show
 * command (SW_RESTORE) around the manual's path. */
#define ZV_EXPECTED_STYLE 0x10
#define ZV_EXPECTED_VERB "open"
#define ZV_EXPECTED_DIRECTORY "c:\\"
#define ZV_EXPECTED_SHOW 9
#define ZV_EXPECTED_MISSING_SETTING \
    "Unable to get \"PDFS\" entry in [Help] section from tavo.ini.\nUnabled to find manual."
/* The missing-file message is these two around the manual's full path. */
#define ZV_EXPECTED_MISSING_FILE_BEFORE "The PDF file \""
#define ZV_EXPECTED_MISSING_FILE_AFTER "\" does not exist.\nUnable to display."

#endif /* ZERUVIVA_TESTS_CASES_MESSAGETEXTS_H */
