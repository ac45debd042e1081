// LaunchDecision: the setting, the manual path and the existence check of one call.
#include "launcher/LaunchDecision.h"

#include "host/HostServices.h"

namespace zeruviva {

String MissingFileMessage(const String& fullText) {
    const String pattern(kMissingFileTemplate);
    String message;
    // The path is only ever the argument: a '%' in it prints as itself.
    message.Format(pattern.IsLost() ? kMissingFileTemplate : pattern.Text(), fullText.Text());
    return message;
}

Verdict DecideLaunch(const char* name, FilePath& manualPath) {
    char value[kValueAreaSize] = {};
    host::GetPrivateProfileStringA(kSettingsSection, kSettingsKey, kNotConfigured, value,
                                   kValueAreaSize, kSettingsFile);
    value[kValueAreaSize - 1] = '\0';  // whatever the lookup did, the area ends in a NUL
    const String valueString(value);
    // A lost copy could be "none" or a directory: neither box nor path can be trusted.
    if (valueString.IsLost()) return Verdict::kNothing;
    if (Differs(valueString, kNotConfigured) == 0) return Verdict::kMissingSetting;

    // The one-text form, on the FilePath the caller holds: the value as given, resolved.
    manualPath.GivenText.Assign(valueString);
    manualPath.ResolveFull(manualPath.GivenText);
    if (manualPath.FullText.IsLost()) return Verdict::kNothing;
    // The directory the name must stay in: the one just resolved, or for an empty value
    // the root of the current drive, where "\" + name lands.
    FilePath directory;
    directory.Assign(manualPath.FullText.IsEmpty() ? String("\\") : manualPath.FullText);
    {
        const String nameString(name);
        manualPath.Append(nameString);
    }
    // The probe is a FilePath of its own, made by Assign rather than by the one-text form,
    // so that the check sees the manual path's text exactly, with no second resolution.
    FilePath probePath;
    probePath.Assign(manualPath.FullText);
    if (probePath.FullText.IsLost()) return Verdict::kNothing;
    const int within = probePath.LiesWithin(directory);
    if (within < 0) return Verdict::kNothing;
    if (within == 0) return Verdict::kLeavesDirectory;
    return probePath.IsFile() == 1 ? Verdict::kOpen : Verdict::kMissingFile;
}

}  // namespace zeruviva
