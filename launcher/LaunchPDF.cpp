// LaunchPDF: the library's one export. Reads the manuals' directory from the settings,
// builds and checks the manual's full path, and opens it through the shell or tells the
// user in an error box why it cannot. Every object is local to the call.
#include "launcher/zeruviva.h"

#include "host/HostServices.h"
#include "path/FilePath.h"
#include "text/String.h"

namespace zeruviva {
namespace {

constexpr const char kSettingsFile[] = "tavo.ini";
constexpr const char kSettingsSection[] = "help";
constexpr const char kSettingsKey[] = "pdfs";
// The default and, at once, the marker of a directory that is not configured.
constexpr const char kNotConfigured[] = "none";
constexpr int kValueAreaSize = 1024;

constexpr const char kShellVerb[] = "open";
constexpr const char kShellDirectory[] = "c:\\";

constexpr const char kCaption[] = "ZeruViva Error";
constexpr const char kMissingSettingMessage[] =
    "Unable to get \"PDFS\" entry in [Help] section from tavo.ini.\nUnabled to find manual.";
constexpr const char kMissingFileTemplate[] = "The PDF file \"%s\" does not exist.\nUnable to display.";

void ShowMissingSetting() {
    const String message(kMissingSettingMessage);
    const String caption(kCaption);
    host::MessageBoxA(nullptr, message.Text(), caption.Text(), host::kMessageBoxIconError);
}

void ShowMissingFile(const String& fullText) {
    const String pattern(kMissingFileTemplate);
    const String caption(kCaption);
    String message;
    // The path is only ever the argument: a '%' in it prints as itself.
    message.Format(pattern.Text(), fullText.Text());
    host::MessageBoxA(nullptr, message.Text(), caption.Text(), host::kMessageBoxIconError);
}

void OpenManual(const char* name) {
    char value[kValueAreaSize] = {};
    host::GetPrivateProfileStringA(kSettingsSection, kSettingsKey, kNotConfigured, value,
                                   kValueAreaSize, kSettingsFile);
    value[kValueAreaSize - 1] = '\0';  // whatever the lookup did, the area ends in a NUL
    const String valueString(value);
    if (Differs(valueString, kNotConfigured) == 0) {
        ShowMissingSetting();
        return;
    }
    FilePath manualPath(value);
    {
        const String nameString(name);
        manualPath.Append(nameString);
    }
    FilePath probePath;
    probePath.Assign(manualPath.FullText);
    if (probePath.IsFile() == 1) {
        host::ShellExecuteA(nullptr, kShellVerb, manualPath.FullText.Text(), nullptr,
                            kShellDirectory, host::kShowRestore);
    } else {
        ShowMissingFile(manualPath.FullText);
    }
}

}  // namespace
}  // namespace zeruviva

extern "C" ZERUVIVA_EXPORT int ZERUVIVA_CALL LaunchPDF(const char* name) {
    zeruviva::OpenManual(name);
    return 0;
}
