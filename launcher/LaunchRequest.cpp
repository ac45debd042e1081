// LaunchRequest: the shell request or the box a verdict leads to, and the missing-file text.
#include "launcher/LaunchRequest.h"

#include "host/HostServices.h"

namespace zeruviva {

String MissingFileMessage(const String& fullText) {
    const String pattern(kMissingFileTemplate);
    String message;
    // The path is only ever the argument: a '%' in it prints as itself.
    message.Format(pattern.IsLost() ? kMissingFileTemplate : pattern.Text(), fullText.Text());
    return message;
}

void PrepareRequest(Verdict verdict, const FilePath& manualPath, LaunchRequest& request) {
    request.kind = RequestKind::kNothing;
    switch (verdict) {
    case Verdict::kOpen:
        request.kind = RequestKind::kShell;
        request.verb = kShellVerb;
        request.file = manualPath.FullText.Text();
        request.directory = kShellDirectory;
        request.show = host::kShowRestore;
        return;
    case Verdict::kMissingSetting:
        request.message = String(kMissingSettingMessage);
        request.text = request.message.IsLost() ? kMissingSettingMessage : request.message.Text();
        break;
    case Verdict::kMissingFile:
    case Verdict::kLeavesDirectory:
    case Verdict::kShellExpands:
    case Verdict::kNoManual:
        request.message = MissingFileMessage(manualPath.FullText);
        // Without its block the message would name no path, or the wrong one: show nothing.
        if (request.message.IsLost()) return;
        request.text = request.message.Text();
        break;
    case Verdict::kNothing:
        return;
    }
    // A fixed text whose copy the heap could not hold is shown from the literal itself.
    request.captionCopy = String(kCaption);
    request.caption = request.captionCopy.IsLost() ? kCaption : request.captionCopy.Text();
    request.style = host::kMessageBoxIconError;
    request.kind = RequestKind::kBox;
}

}  // namespace zeruviva
