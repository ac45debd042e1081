// LaunchDecision: what a LaunchPDF call does with a name, decided without doing it.
//
// The export runs the decision and then makes the request its verdict leads to
// (LaunchRequest.h): open the manual path through the shell, or show one of the two boxes,
// or nothing. The command-line host's --explain runs the same decision and formats its
// record.
#ifndef ZERUVIVA_LAUNCHER_LAUNCHDECISION_H
#define ZERUVIVA_LAUNCHER_LAUNCHDECISION_H

#include "launcher/LaunchRecord.h"

namespace zeruviva {

// The settings the decision reads, and the fixed texts of what it leads to.
constexpr const char kSettingsFile[] = "tavo.ini";
constexpr const char kSettingsSection[] = "help";
constexpr const char kSettingsKey[] = "pdfs";
// The default and, at once, the marker of a directory that is not configured.
constexpr const char kNotConfigured[] = "none";
constexpr int kValueAreaSize = 1024;

constexpr const char kShellVerb[] = "open";
constexpr const char kShellDirectory[] = "c:\\";
// The shell opens a file whose full path has at most 255 characters (UTF-16 units, as it
// reads the path); for a longer one it answers "file not found", though the status query
// finds the file.
constexpr int kShellPathLimit = 256;
// The most the platform expands a text into, in characters: its environment strings and
// their expansion are limited to 32K.
constexpr unsigned kMostExpansionUnits = 32768;

constexpr const char kCaption[] = "ZeruViva Error";
constexpr const char kMissingSettingMessage[] =
    "Unable to get \"PDFS\" entry in [Help] section from tavo.ini.\nUnabled to find manual.";
constexpr const char kMissingFileTemplate[] =
    "The PDF file \"%s\" does not exist.\nUnable to display.";

// Decides what a call with `name` (null counts as "") does, on `record`, a fresh one, and
// returns the verdict it records. The record's manualPath is the path that is opened or
// reported. Only a path that stays inside the manuals' directory, as the platform resolves
// both, is a manual: whoever wrote the name, it cannot open or run a file elsewhere.
Verdict DecideLaunch(const char* name, LaunchRecord& record);

}  // namespace zeruviva

#endif  // ZERUVIVA_LAUNCHER_LAUNCHDECISION_H
