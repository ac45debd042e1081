// LaunchPDF: the library's one export. Decides what the call does with the name, then does
// exactly that: asks the shell to open the manual, or tells the user in an error box why it
// cannot. Every object is local to the call.
#include "zeruviva.h"

#include "host/HostServices.h"
#include "launcher/LaunchDecision.h"
#include "path/FilePath.h"
#include "text/String.h"

namespace zeruviva {
namespace {

// A fixed text whose copy the heap could not hold is shown from the literal itself.
const char* Shown(const String& copy, const char* literal) {
    return copy.IsLost() ? literal : copy.Text();
}

void ShowMissingSetting() {
    const String message(kMissingSettingMessage);
    const String caption(kCaption);
    host::MessageBoxA(nullptr, Shown(message, kMissingSettingMessage), Shown(caption, kCaption),
                      host::kMessageBoxIconError);
}

void ShowMissingFile(const String& fullText) {
    const String caption(kCaption);
    const String message = MissingFileMessage(fullText);
    // Without its block the message would name no path, or the wrong one: show nothing.
    if (message.IsLost()) return;
    host::MessageBoxA(nullptr, message.Text(), Shown(caption, kCaption),
                      host::kMessageBoxIconError);
}

void OpenManual(const char* name) {
    FilePath manualPath;
    switch (DecideLaunch(name, manualPath)) {
    case Verdict::kOpen:
        host::ShellExecuteA(nullptr, kShellVerb, manualPath.FullText.Text(), nullptr,
                            kShellDirectory, host::kShowRestore);
        break;
    case Verdict::kMissingSetting:
        ShowMissingSetting();
        break;
    case Verdict::kMissingFile:
    case Verdict::kLeavesDirectory:
        ShowMissingFile(manualPath.FullText);
        break;
    case Verdict::kNothing:
        break;
    }
}

}  // namespace
}  // namespace zeruviva

extern "C" ZERUVIVA_EXPORT int ZERUVIVA_CALL LaunchPDF(const char* name) {
    zeruviva::OpenManual(name);
    return 0;
}
