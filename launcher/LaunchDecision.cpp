// LaunchDecision: the setting, the manual path and the existence check of one call, each
// step on the call's record.
#include "launcher/LaunchDecision.h"

#include <cstdint>
#include <type_traits>

#include "host/HostServices.h"
#include "text/AnsiCharacters.h"

namespace zeruviva {
namespace {

// The setting, into a value area on the stack; whatever the lookup did, the area ends in a
// NUL. Never inlined: the stack protector checks the area's guard when this returns, before
// the decision acts on the value, not only when the whole call ends.
[[gnu::noinline]] void LookUpSetting(LaunchRecord& r) {
    char value[kValueAreaSize] = {};
    r.count = host::GetPrivateProfileStringA(kSettingsSection, kSettingsKey, kNotConfigured, value,
                                             kValueAreaSize, kSettingsFile);
    value[kValueAreaSize - 1] = '\0';
    r.value.Append(value);
}

// Where the record keeps the normalised value: nowhere in zeruviva.dll.
template <class Text>
String* Kept(Text& text) {
    if constexpr (std::is_same<Text, String>::value) {
        return &text;
    } else {
        return nullptr;
    }
}

// The one-text form, on the record's path: the value as given, normalised and resolved.
void ResolveDirectory(LaunchRecord& r) {
    r.directoryLooked = true;
    r.manualPath.GivenText.Assign(r.value);
    String* const normalised = Kept(r.normalised);
    r.resolution = r.manualPath.ResolveFull(r.manualPath.GivenText, normalised);
    if (normalised != nullptr) {
        r.form = FilePath::FormOf(normalised->Text());
        r.directory.Assign(r.manualPath.FullText);
    }
}

// The directory the name must stay in, as the platform resolves it: the text just
// resolved, which is the platform's own; the root of the current drive for an empty value,
// where "\" + name lands; a text the work area could not resolve, through the platform's
// own call.
String ConfiningDirectory(const LaunchRecord& r) {
    String directory;
    if (r.resolution == Resolution::kResolved) {
        directory.Assign(r.manualPath.FullText);
    } else {
        FilePath unresolved;
        unresolved.Assign(r.manualPath.FullText.IsEmpty() ? String("\\") : r.manualPath.FullText);
        directory = unresolved.PlatformFullText();
    }
    return directory;
}

// Whether the shell reads `text` as it is written. A '%' that names no set variable stays
// as it is, for the shell as for the expansion, so "man%s%n" is read as written; an
// expansion the platform cannot make, or not within kMostExpansionUnits, cannot be shown to
// be the text, and counts as another.
ShellReading ReadingOf(const String& text) {
    if (host::FindChar(text.Text(), '%') == nullptr) return ShellReading::kAsWritten;
    const std::uint32_t needed = host::ExpandEnvironmentStringsA(text.Text(), nullptr, 0);
    if (needed == 0 || needed > kMostExpansionUnits) return ShellReading::kExpanded;
    // The answer may count characters, not bytes: a block of its size can hold a cut text
    // with no terminator. Asked again into a larger block until the text ends inside it; a
    // character is never more than kMostBytesPerWideUnit bytes.
    const std::int32_t most = static_cast<std::int32_t>(needed) * host::kMostBytesPerWideUnit;
    String expanded;
    for (std::int32_t room = static_cast<std::int32_t>(needed);; room *= 2) {
        if (room > most) room = most;
        char* const block = expanded.OpenBuffer(room);
        if (block == nullptr) return ShellReading::kLost;
        block[room] = '\0';
        const std::uint32_t size = static_cast<std::uint32_t>(room) + 1;
        const std::uint32_t answer = host::ExpandEnvironmentStringsA(text.Text(), block, size);
        // An environment that changed between the calls: no answer is better than half.
        if (answer == 0) return ShellReading::kExpanded;
        std::int32_t length = 0;
        while (length < room && block[length] != '\0') ++length;
        if (answer <= size && block[length] == '\0') {
            expanded.CloseBuffer(length);
            break;
        }
        if (room == most) return ShellReading::kExpanded;
    }
    return Differs(expanded, text.Text()) == 0 ? ShellReading::kAsWritten : ShellReading::kExpanded;
}

// `text` with each ASCII letter that begins a character in lower case; the second byte of
// a double-byte character stays as it is.
String Lowered(const String& text) {
    String lowered(text);
    char* const at = lowered.OpenBuffer(lowered.Length());
    if (at == nullptr) return lowered;
    for (std::int32_t i = 0; i < lowered.Length(); i += CharacterLength(at + i)) {
        if (at[i] >= 'A' && at[i] <= 'Z') at[i] = static_cast<char>(at[i] - 'A' + 'a');
    }
    lowered.CloseBuffer(lowered.Length());
    return lowered;
}

// Why a path the platform resolved is not within the directory: elsewhere, or within it
// but for ASCII letter case, which counts in the judgement.
Confinement WhyOutside(const String& path, const String& base) {
    if (base.IsEmpty()) return Confinement::kUnresolvable;
    const Placement lowered = FilePath::LiesWithin(Lowered(path), Lowered(base));
    return lowered == Placement::kBelow || lowered == Placement::kTheDirectory
               ? Confinement::kLeavesByLetterCase
               : Confinement::kLeaves;
}

// The confinement judgement of `probe` in `directory`, both as the platform resolves them,
// on the record. The directory itself is no manual, whatever the setting names: a file
// configured as the directory is not opened through "." or "a\..".
Placement Confine(const FilePath& probe, const String& directory, LaunchRecord& r) {
    const String path = probe.PlatformFullText();
    const Placement placement = FilePath::LiesWithin(path, directory);
    if (placement == Placement::kTheDirectory) r.confinement = Confinement::kTheDirectory;
    // The export needs the judgement alone; why, only the record's readers.
    if (!kRecording || placement == Placement::kLost) return placement;
    r.platformPath.Assign(path);
    r.within.Assign(directory);
    if (placement == Placement::kBelow) {
        r.confinement = Confinement::kInside;
    } else if (placement == Placement::kTheDirectory) {
        // Said above, for the export too.
    } else if (path.IsEmpty()) {
        r.confinement = BeyondPlatformPathLimit(probe.FullText) ? Confinement::kBeyondPathLimit
                                                                : Confinement::kUnresolvable;
    } else {
        r.confinement = WhyOutside(path, directory);
    }
    return placement;
}

// The status query of `probe`, and whether it names a regular file.
bool IsFile(const FilePath& probe, LaunchRecord& r) {
    const StatusQueries asked = probe.Query();
    if (kRecording) {
        r.queryCount = asked.asked;
        // Only the last query can have been answered: a first one answered is the only one.
        for (int i = 0; i < asked.asked; ++i) {
            const bool last = i == asked.asked - 1;
            r.queries[i].result = last ? asked.answer : -1;
            r.queries[i].mode = last ? asked.mode : 0u;
            r.queries[i].name.Assign(probe.FullText.Left(asked.lengths[i]));
        }
    }
    return asked.answer == 0 && (asked.mode & host::kModeRegular) != 0;
}

Verdict Decide(const char* name, LaunchRecord& r) {
    LookUpSetting(r);
    // A lost copy could be "none" or a directory: neither box nor path can be trusted.
    if (r.value.IsLost()) return Verdict::kNothing;
    if (Differs(r.value, kNotConfigured) == 0) return Verdict::kMissingSetting;

    ResolveDirectory(r);
    if (r.manualPath.FullText.IsLost()) return Verdict::kNothing;
    const String given(name);
    if (given.IsLost()) return Verdict::kNothing;
    // A value or a name that is no text of the code page is never handed to the platform:
    // its path functions would drop or replace the bytes that are no character, and check
    // another path than the shell is handed. The box names the path as composed. Each is
    // asked apart: "m" + 95 and "x.pdf" join into text (95 5C is 表 in 932) that neither is.
    const bool text = r.resolution != Resolution::kNotText && host::TextUnits(given.Text()) >= 0;
    const String directory = text ? ConfiningDirectory(r) : String();
    r.manualPath.Append(given);
    // The probe is a FilePath of its own, made by Assign rather than by the one-text form,
    // so that the check sees the manual path's text exactly, with no second resolution.
    FilePath probe;
    probe.Assign(r.manualPath.FullText);
    if (probe.FullText.IsLost()) return Verdict::kNothing;
    const int units = text ? host::TextUnits(probe.FullText.Text()) : -1;
    if (units < 0) {
        r.confinement = Confinement::kNotText;
        return Verdict::kNoManual;
    }
    // The shell opens no path of kShellPathLimit characters or more: it answers "file not
    // found" and the user would see nothing.
    if (units >= kShellPathLimit) {
        r.confinement = Confinement::kBeyondShellLimit;
        return Verdict::kNoManual;
    }

    // What the shell is handed is what it opens: a text it would expand is not judged here.
    r.reading = ReadingOf(probe.FullText);
    if (r.reading == ShellReading::kLost) return Verdict::kNothing;
    if (r.reading == ShellReading::kExpanded) return Verdict::kShellExpands;
    switch (Confine(probe, directory, r)) {
    case Placement::kLost:
        return Verdict::kNothing;
    case Placement::kTheDirectory:
        return Verdict::kNoManual;
    case Placement::kOutside:
        return Verdict::kLeavesDirectory;
    case Placement::kBelow:
        break;
    }
    return IsFile(probe, r) ? Verdict::kOpen : Verdict::kMissingFile;
}

}  // namespace

Verdict DecideLaunch(const char* name, LaunchRecord& record) {
    record.verdict = Decide(name, record);
    return record.verdict;
}

}  // namespace zeruviva
