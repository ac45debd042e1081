// Explain: the steps made of the decision's record and the tool's own facts, and their two
// writers.
//
// The structure of this file:
//   1. how values are written: quoted for a line of text, as JSON;
//   2. the words of each enum, one table each (its JSON word, its sentence, the exit code it
//      decides), and one function a step, each making its sentence and its fields from the
//      same facts;
//   3. Explain: the decision run on a record, the request, the tool's facts, the steps and
//      the exit code;
//   4. the two writers.
#include "programs/launchpdf/Explain.h"

#include <cstdint>
#include <cstdio>

#include "text/AnsiCharacters.h"
#include "zeruviva.h"

namespace zeruviva {
namespace explain {
namespace {

// ---- 1. how values are written ----------------------------------------------------------

std::string Of(const String& text) {
    // Explains one launch decision as numbered sentences and as JSON. Explain gathers facts about
    // the machine, runs the decision, and asks why the setting is missing or what the shell would
    // start only where the outcome calls for it. The step functions read those finished facts and
    // change none of them, so they must run after the gathering. Each Step holds a sentence and
    // JSON fields made together; AsText prints the sentences and AsJson joins the fields into one
    // object. ExitCodeOf takes its code from the same tables that supply the words.
    return std::string(text.Text(), static_cast<std::size_t>(text.Length()));
}

// Backslashes are not doubled, so a path reads as it is written. The result is for people: a line
// break and a literal backslash followed by n look the same in it.
std::string Shown(const std::string& text) {  // a line break as \n, so a step stays one line
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string Quoted(const std::string& text) { return "\"" + Shown(text) + "\""; }

std::string Json(const std::string& text) {
    std::string out = "\"";
    for (const char byte : text) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c > 0x7E) {
            // An escape takes six characters and the terminator. The unsigned byte is at most
            // 0xFF, so four digits are enough; a signed char would be widened to a longer number.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Without this overload a string literal would pick Json(bool), because pointer to bool is a
// standard conversion and beats the one to std::string, and would print true. The pointer must not
// be null.
std::string Json(const char* text) { return Json(std::string(text)); }
const char kNull[] = "null";
std::string Json(bool value) { return value ? "true" : "false"; }
std::string Json(int value) { return std::to_string(value); }
// Tells an absent value (null) from an empty one (""). The text is evaluated either way, so it has
// to be valid even when it is not present.
std::string JsonOr(bool present, const std::string& text) { return present ? Json(text) : kNull; }
std::string Object(const std::vector<Field>& fields) {
    std::string out = "{";
    // A size above 1 means that something follows the opening brace, so a comma is due. The name
    // is quoted here but f.json goes in as it stands, so it must already be JSON.
    for (const Field& f : fields) out += (out.size() > 1 ? "," : "") + Json(f.name) + ":" + f.json;
    return out + "}";
}
// Items have to be finished JSON values; they are joined without quoting. No items give "[]".
std::string Array(const std::vector<std::string>& items) {
    std::string out = "[";
    for (const std::string& item : items) out += (out.size() > 1 ? "," : "") + item;
    return out + "]";
}

// How long a text is, in characters of the code page, and in bytes where they differ: the
// platform's limits count bytes.
std::string Size(const std::string& text) {
    std::int32_t characters = 0;
    // Moves a whole character at a time, so a double-byte character counts once. The loop ends
    // only because each character is at least one byte long. Three characters of which one takes
    // two bytes give "3 characters in 4 bytes".
    for (std::size_t at = 0; at < text.size(); ++characters)
        at += static_cast<std::size_t>(CharacterLength(text.c_str() + at));
    const std::string said =
        std::to_string(characters) + (characters == 1 ? " character" : " characters");
    if (static_cast<std::size_t>(characters) == text.size()) return said;
    return said + " in " + std::to_string(text.size()) + " bytes";
}

// The area's size includes the terminator, so the longest path is one less. The unit is named only
// when Size has named bytes itself; otherwise the limit reads in the same characters as the length
// before it.
std::string Limit(const std::string& text) {
    return " (" + Size(text) + ": too long for the platform's path limit of " +
           std::to_string(kFullPathAreaSize - 1) +
           (Size(text).find(" bytes") != std::string::npos ? " bytes)" : ")");
}

// ---- 2. the steps ---------------------------------------------------------------------------

// What a value of one of the decision's or the tool's enums is called: its word in the JSON,
// its sentence in the text ("{}" stands for the facts put in, in order), and the exit code it
// decides, or kDecidesNone.
constexpr int kDecidesNone = -1;
// Rows are found by value and not by position, so a table may list its enum in any order. Only the
// first row has a special place, as the one Entry falls back to.
template <typename E>
struct Words {
    E value;
    const char* word;
    const char* sentence;
    int exitCode;
};

// The table is taken by reference so that its length is deduced and the returned row stays valid.
// A value without a row gets the first one, so callers can use the result unchecked; a new enum
// value needs its row, or it will borrow those words.
template <typename E, std::size_t N>
const Words<E>& Entry(const Words<E> (&table)[N], E value) {
    for (const Words<E>& words : table) {
        if (words.value == value) return words;
    }
    return table[0];
}

// "{}" takes the next fact, "{1}" the second.
std::string Filled(const char* sentence, const std::vector<std::string>& facts) {
    std::string out;
    std::size_t next = 0;
    for (const char* at = sentence; *at != '\0'; ++at) {
        // The tests stop at the first that fails, so at[2] is read only after at[1] proved to be a
        // digit and the look-ahead never passes the terminator.
        const bool numbered = at[0] == '{' && at[1] >= '0' && at[1] <= '9' && at[2] == '}';
        if (at[0] == '{' && (at[1] == '}' || numbered)) {
            // A numbered placeholder leaves next alone, so it can repeat a fact or change the
            // order without shifting the plain ones.
            const std::size_t which = numbered ? static_cast<std::size_t>(at[1] - '0') : next++;
            // A placeholder with no fact for it vanishes. The facts themselves are not scanned, so
            // braces in a path stay as they are.
            if (which < facts.size()) out += facts[which];
            // The loop's own step takes the closing part, so this skips one character less than
            // the placeholder has: 1 for "{}", 2 for "{1}".
            at += numbered ? 2 : 1;
        } else {
            out += *at;
        }
    }
    return out;
}

// LibraryStep supplies the facts in this order: the path, then the library's processor or the
// failure, then this program's processor. The states after the first carry an exit code, which
// ExitCodeOf puts ahead of the launch's own.
constexpr Words<LibraryState> kLibraryWords[] = {
    {LibraryState::kLoads, "loads", "a host here loads {}", kDecidesNone},
    {LibraryState::kMissing, "missing",
     "a host here would load {}, which is not there: it cannot load it", kNoLibrary},
    {LibraryState::kWrongArchitecture, "another processor",
     "a host here would load {}, which is built for {}, not for {}: a host like this one cannot "
     "load it",
     kLibraryOfAnotherProcessor},
    {LibraryState::kNotALibrary, "not a library",
     "a host here would load {}, which is not a library: it cannot load it", kNotALibrary},
    {LibraryState::kDoesNotLoad, "does not load",
     "a host here would load {}, which the loader refuses with {}: it cannot load it",
     kLibraryUnusable},
    {LibraryState::kNoExport, "no LaunchPDF",
     "a host here loads {}, which has no LaunchPDF {}: a host that looks it up so cannot call it",
     kLibraryUnusable},
};

// The linked library's version in the four parts of a version resource.
std::string OwnVersion() { return std::string(ZERUVIVA_VERSION_STRING) + ".0"; }

// Whether the library beside decides as the linked one: the same version of the same build.
std::string VersionSaid(const Library& l) {
    // The tests go from coarse to fine and the first difference ends them: no version, another
    // version, no build, another build. Builds are compared only within the same version, and a
    // sentence without a warning means that both agree.
    if (l.version.empty()) return ", which has no version resource";
    std::string said = ", version " + l.version;
    if (l.version != OwnVersion())
        return said + ", which is not this version: a host may act otherwise";
    if (l.build.empty()) {
        return said +
               ", which names no build: it may be another build of this version, and a host may "
               "act otherwise";
    }
    if (l.build != kOwnBuild) {
        return said + ", build " + l.build + ", which is not launchpdf's build " + kOwnBuild +
               ": a host may act otherwise";
    }
    return said + ", build " + l.build;
}

Step LibraryStep(const ToolFacts& tool) {
    const Library& l = tool.library;
    // An empty path would leave a hole in the sentence. The JSON field below keeps it empty.
    const std::string path = l.path.empty() ? std::string("the library") : l.path;
    Step step{
        "library",
        "the decision of zeruviva " + OwnVersion() + ", linked into launchpdf; " +
            Filled(Entry(kLibraryWords, l.state).sentence,
                   {path, l.state == LibraryState::kWrongArchitecture ? l.architecture : l.failure,
                    OwnArchitecture()}),
        {}};
    // In the remaining states the sentence already says that the library cannot be loaded, so its
    // version would add nothing. Where libraries carry no versions, the constant keeps an empty
    // one from being reported as a lack.
    if (kLibrariesHaveVersions &&
        (l.state == LibraryState::kLoads || l.state == LibraryState::kNoExport)) {
        step.text += VersionSaid(l);
    }
    // The fields are filled whatever the sentence mentioned, with null for a fact that was not
    // found, so a reader of the JSON meets the same names in each state.
    step.fields = {
        {"version", Json(OwnVersion())},
        {"build", Json(kOwnBuild)},
        {"libraryBeside", Object({{"path", Json(l.path)},
                                  {"state", Json(Entry(kLibraryWords, l.state).word)},
                                  {"architecture", JsonOr(!l.architecture.empty(), l.architecture)},
                                  {"version", JsonOr(!l.version.empty(), l.version)},
                                  {"build", JsonOr(!l.build.empty(), l.build)},
                                  {"failure", JsonOr(!l.failure.empty(), l.failure)}})},
    };
    return step;
}

// A missing file has no word, which SettingsFileStep turns into a JSON null. That null pointer has
// to be tested before Json is called, since a std::string cannot be built from it.
constexpr Words<FileKind> kFileKindWords[] = {
    {FileKind::kMissing, nullptr, "not there", kDecidesNone},
    {FileKind::kFile, "file", "exists", kDecidesNone},
    {FileKind::kDirectory, "directory", "a directory, not a file", kDecidesNone},
    {FileKind::kOther, "other", "neither a file nor a directory", kDecidesNone},
};

Step SettingsFileStep(const ToolFacts& tool) {
    const Words<FileKind>& kind = Entry(kFileKindWords, tool.settingsKind);
    Step step{"settings file", "", {}};
    // With a mapping the lookup never reaches the file, so the sentence leaves out whether it
    // exists. The fields below still give its kind.
    if (!tool.settingsMapping.empty()) {
        step.text = "the registry key " + tool.settingsMapping + ", to which the platform maps [" +
                    kSettingsSection + "] of " + kSettingsFile + ": the lookup reads it, not " +
                    tool.settingsFile;
    } else {
        step.text = tool.settingsFile + " (" + kind.sentence;
        // Explain fills this only for an unmapped path that is a file, so the words always
        // continue "exists" and not "not there".
        if (!tool.settingsUnreadable.empty())
            step.text += ", but cannot be read: " + tool.settingsUnreadable;
        step.text += ")";
    }
    // Added after either form of the sentence, mapped or not, because the copy is looked for
    // independently of the mapping.
    if (!tool.virtualStore.empty()) {
        step.text += "; a per-user copy exists at " + tool.virtualStore +
                     ": Windows Vista and later give a 32-bit host without a manifest that copy "
                     "in place of this file";
    }
    step.fields = {
        {"settingsFile", Json(tool.settingsFile)},
        {"settingsFileKind", kind.word == nullptr ? kNull : Json(kind.word)},
        {"settingsFileUnreadable",
         JsonOr(!tool.settingsUnreadable.empty(), tool.settingsUnreadable)},
        {"settingsMappedTo", JsonOr(!tool.settingsMapping.empty(), tool.settingsMapping)},
        {"virtualStoreCopy", JsonOr(!tool.virtualStore.empty(), tool.virtualStore)}};
    return step;
}

// The sentences take the section, as "[help]", and the key.
constexpr Words<MissingCause> kMissingWords[] = {
    {MissingCause::kNoFile, "no file", "no file", kDecidesNone},
    {MissingCause::kUnreadable, "unreadable", "the file could not be read: {2}", kDecidesNone},
    {MissingCause::kNoSection, "no section", "no section: the file has no {}", kDecidesNone},
    {MissingCause::kEmptySection, "empty section",
     "empty section: {} is there, with no line the lookup reads", kDecidesNone},
    {MissingCause::kNoEquals, "no equals sign", "no equals sign: the line {1} in {0} has no '='",
     kDecidesNone},
    {MissingCause::kNoKey, "no key", "no key: {} is there, without {}", kDecidesNone},
    {MissingCause::kNoMappedValue, "no value in the registry",
     "no value in the registry: the key {} is mapped to has no {}, or is not there", kDecidesNone},
    {MissingCause::kMarkedNotConfigured, "none", "", kDecidesNone},
};

Step SettingStep(const LaunchRecord& t, const ToolFacts& tool) {
    Step step{"setting",
              std::string(kSettingsKey) + " in [" + kSettingsSection + "] of " + kSettingsFile +
                  " (default \"" + kNotConfigured + "\", " + std::to_string(kValueAreaSize) +
                  "-byte area): ",
              {}};
    const bool missing = t.verdict == Verdict::kMissingSetting;
    // The lookup's default is the same text as the marker for "not configured", so the verdict is
    // a missing setting both when the key is absent and when it holds that text. The cause tells
    // the two apart.
    const bool none = missing && tool.missing.cause == MissingCause::kMarkedNotConfigured;
    std::string state = "set";
    if (!missing) {
        step.text += Quoted(Of(t.value)) + ", " + Size(Of(t.value));
    } else if (none) {
        state = "none";
        step.text += std::string("exactly \"") + kNotConfigured + "\", which means not configured";
    } else {
        // The marker's row has an empty sentence and is handled above, so the parentheses below
        // are not left empty on its account.
        const Words<MissingCause>& cause = Entry(kMissingWords, tool.missing.cause);
        state = cause.word;
        // The facts by number are the section in brackets, the key, and why the file could not be
        // read. The last is empty unless the cause is an unreadable file, the one row that asks
        // for {2}.
        step.text += "missing (" +
                     Filled(cause.sentence, {std::string("[") + kSettingsSection + "]",
                                             kSettingsKey, tool.settingsUnreadable}) +
                     ")";
    }
    std::vector<std::string> notes;
    // Notes belong to a missing setting; otherwise the loop gets an empty list. The conditional
    // yields a temporary vector, which lives as long as the loop does. A note goes plain into the
    // sentence and quoted into the JSON.
    for (const std::string& note : missing ? tool.missing.notes : std::vector<std::string>()) {
        step.text += "; " + note;
        notes.push_back(Json(note));
    }
    // The value is null only when the setting is really absent. In the marker's case it is given,
    // with "none" as its state, so the three outcomes stay distinct in the JSON.
    step.fields = {
        {"lookup", Object({{"section", Json(kSettingsSection)},
                           {"key", Json(kSettingsKey)},
                           {"default", Json(kNotConfigured)},
                           {"file", Json(kSettingsFile)},
                           {"area", Json(kValueAreaSize)},
                           {"answered", std::to_string(t.count)}})},
        {"value", JsonOr(!missing || none, Of(t.value))},
        {"valueState", Json(state)},
        {"sections", missing ? Json(tool.missing.sections) : kNull},
        {"readingNotes", Array(notes)},
    };
    return step;
}

// The sentences take the normalised text's drive and the current directory.
constexpr Words<PathForm> kFormWords[] = {
    {PathForm::kEmpty, "empty", "empty: the manual is looked for in the root of the current drive",
     kDecidesNone},
    {PathForm::kNetwork, "network", "a network path", kDecidesNone},
    {PathForm::kAbsolute, "absolute", "an absolute path", kDecidesNone},
    {PathForm::kDriveRelative, "drive-relative", "relative to drive {}'s own current directory",
     kDecidesNone},
    {PathForm::kRootRelative, "root-relative", "from the root of the current drive", kDecidesNone},
    {PathForm::kCurrentDirectory, "relative", "relative to the current directory, {1}",
     kDecidesNone},
};

// "\\?\C:\m" and "\\.\C:\m" begin as a network path does, but name a local one: the
// platform's own prefixes for a path it takes as written, or a device's.
bool IsLocalDevicePath(const std::string& normalised) {
    // Only the third and fourth characters are tested, because the caller has already established
    // the network form. The length check comes first to keep the indexes in range. "\\?\C:\m"
    // passes with '?' and '\', while "\\server\m" fails at 's'.
    return normalised.size() >= 4 && (normalised[2] == '?' || normalised[2] == '.') &&
           (normalised[3] == '\\' || normalised[3] == '/');
}

constexpr Words<Resolution> kResolutionWords[] = {
    {Resolution::kResolved, "resolved", "resolved", kDecidesNone},
    {Resolution::kTooLong, "260 characters or more", "260 characters or more", kDecidesNone},
    {Resolution::kFailed, "resolution failed", "resolution failed", kDecidesNone},
    {Resolution::kNotText, "no text of the code page", "no text of the code page", kDecidesNone},
};

Step DirectoryStep(const LaunchRecord& t, const ToolFacts& tool) {
    Step step{"directory", "not looked at", {}};
    // The decision can end before it reaches the directory, as with a missing setting. The text
    // then stays "not looked at" and the fields drawn from the record become null.
    const bool looked = t.directoryLooked;
    const std::string normalised = Of(t.normalised);
    // The record's form is left as network; only its wording is replaced, here and in
    // directoryForm. The constant limits this to platforms whose paths have drives.
    const bool device =
        host::kPathsHaveDrives && t.form == PathForm::kNetwork && IsLocalDevicePath(normalised);
    if (looked) {
        // The first fact is the start of the text, "D:" for "D:manuals", and the second the
        // current directory; a sentence takes the one it needs. substr from position 0 is valid
        // even for an empty text.
        step.text = Quoted(normalised) + " normalised, " +
                    (device ? std::string("a local path in the platform's device form")
                            : Filled(Entry(kFormWords, t.form).sentence,
                                     {normalised.substr(0, 2), tool.currentDirectory})) +
                    "; ";
        if (t.resolution == Resolution::kResolved) {
            // Size mentions bytes only when they outnumber the characters. The table's "260
            // characters or more" would then be untrue: 200 characters in 270 bytes fill the area
            // as well, so the sentence gives the measured size instead.
            step.text += "resolved to " + Quoted(Of(t.directory));
        } else if (t.resolution == Resolution::kTooLong &&
                   Size(normalised).find(" bytes") != std::string::npos) {
            // The work area counts bytes: in a double-byte code page fewer characters fill it.
            step.text +=
                "not resolved (" + Size(normalised) + ": 260 bytes or more), used as it stands";
        } else {
            step.text += std::string("not resolved (") +
                         Entry(kResolutionWords, t.resolution).sentence + "), used as it stands";
        }
    }
    // The current directory is given even when the directory was not looked at, since it is the
    // tool's own fact and not part of the record.
    step.fields = {
        {"directoryNormalised", JsonOr(looked, normalised)},
        {"directoryForm",
         looked ? Json(device ? "local device" : Entry(kFormWords, t.form).word) : kNull},
        {"directoryResolved", JsonOr(looked, Of(t.directory))},
        {"resolution", looked ? Json(Entry(kResolutionWords, t.resolution).word) : kNull},
        {"currentDirectory", Json(tool.currentDirectory)}};
    return step;
}

// What the status of a path says when the shell would read it otherwise: it expands a
// %NAME% in the text into another path.
constexpr const char kShellExpandsStatus[] = "expanded by the shell";

// The confinement judgement: its status word, the manual step's sentence (which takes the
// directory it must stay in and the limit), and why no status query follows it ("" where
// one does).
struct ConfinementWords {
    Confinement value;
    const char* status;
    const char* sentence;
    const char* noQuery;
};
// ManualStep supplies the directory in quotes as {0} and the length against the limit as {1}. One
// row needs the second fact before the first, which is why it numbers them. The first row is all
// empty and also serves as the fallback, so a value without a row adds no words.
constexpr ConfinementWords kConfinementWords[] = {
    {Confinement::kNotJudged, "", "", ""},
    {Confinement::kInside, "", "; inside the manuals' directory {}", ""},
    {Confinement::kLeaves, "leaves the manuals' directory", "; it leaves the manuals' directory {}",
     "the name leaves the manuals' directory"},
    {Confinement::kLeavesByLetterCase, "comes back in another letter case",
     "; it leaves the manuals' directory {}: it comes back into it in another letter case, and "
     "letter case counts",
     "the name leaves the manuals' directory"},
    {Confinement::kBeyondPathLimit, "beyond the platform's path limit",
     "; the platform cannot resolve it{1}, so it cannot be shown to stay inside the manuals' "
     "directory {0}",
     "the path is not a manual's"},
    {Confinement::kUnresolvable, "not resolved by the platform",
     "; the platform cannot resolve it, so it cannot be shown to stay inside the manuals' "
     "directory {}",
     "the path is not a manual's"},
    {Confinement::kNotText, "no text of the code page",
     "; the value or the name is no text of the code page, so it is no manual",
     "the path is not a manual's"},
    {Confinement::kBeyondShellLimit, "longer than the shell opens",
     "; the shell opens no path of 256 characters or more, so it is no manual",
     "the path is not a manual's"},
    {Confinement::kTheDirectory, "the manuals' directory itself",
     "; it is the manuals' directory {} itself, which is no manual", "the path is not a manual's"},
};
static_assert(kShellPathLimit == 256, "the sentence of kBeyondShellLimit names the limit");

// Entry takes only tables of Words, and these rows have other members, so they need a lookup of
// their own with the same fallback to the first row.
const ConfinementWords& EntryOf(Confinement value) {
    for (const ConfinementWords& words : kConfinementWords) {
        if (words.value == value) return words;
    }
    return kConfinementWords[0];
}

// The reason the path is outside: the record's, and beyond ASCII the platform's own letter
// case, which the library's reason does not read.
Confinement ReasonOf(const LaunchRecord& t) {
    // Only a plain "leaves" is looked at again. Both paths are folded to one letter case and
    // compared once more; if the path now lies below the directory, as "C:\MANUALS\a.pdf" does
    // below "C:\Manuals", letter case alone set them apart. The record keeps its own reason, so
    // this alters the words and not the verdict.
    if (t.confinement == Confinement::kLeaves &&
        FilePath::LiesWithin(String(FoldedCase(Of(t.platformPath)).c_str()),
                             String(FoldedCase(Of(t.within)).c_str())) == Placement::kBelow) {
        return Confinement::kLeavesByLetterCase;
    }
    return t.confinement;
}

std::string StatusOf(const LaunchRecord& t) {
    // The verdict is asked first, so a path the shell would expand gets this status whatever its
    // confinement says.
    if (t.verdict == Verdict::kShellExpands) return kShellExpandsStatus;
    const Confinement reason = ReasonOf(t);
    // Only a path inside the directory takes its status from the queries. StatusFound can answer
    // null, which must become an empty text before it turns into a std::string.
    if (reason == Confinement::kInside) return StatusFound(t) != nullptr ? StatusFound(t) : "";
    return EntryOf(reason).status;
}

Step ManualStep(const LaunchRecord& t) {
    Step step{"manual", "not looked at", {}};
    const bool looked = t.directoryLooked;
    if (looked) {
        step.text = Quoted(Of(t.manualPath.FullText));
        // An empty platform path means there is no resolved form to show, so the clause is dropped
        // and the field below becomes null.
        if (!t.platformPath.IsEmpty())
            step.text += ", which the platform resolves to " + Quoted(Of(t.platformPath));
        // Comes before the confinement's words and does not replace them, so a sentence can carry
        // both.
        if (t.verdict == Verdict::kShellExpands) {
            step.text +=
                "; the shell would expand a %NAME% in it and open another file than "
                "this one, so it is no manual";
        }
        // The limit's text is built for each reason but appears only where the sentence has {1};
        // Filled ignores facts that no placeholder asks for.
        step.text += Filled(EntryOf(ReasonOf(t)).sentence,
                            {Quoted(Of(t.within)), Limit(Of(t.manualPath.FullText))});
    }
    // insideDirectory has three answers: true, false, and null where the confinement was not
    // judged. A plain false would claim that the path had been tested.
    step.fields = {
        {"fullPath", JsonOr(looked, Of(t.manualPath.FullText))},
        {"platformPath", JsonOr(looked && !t.platformPath.IsEmpty(), Of(t.platformPath))},
        {"insideDirectory", t.confinement != Confinement::kNotJudged
                                ? Json(t.confinement == Confinement::kInside)
                                : kNull}};
    return step;
}

// The sentences say why no status query follows the verdict; the one of a name that leaves
// the directory takes the confinement's reason.
constexpr Words<Verdict> kVerdictWords[] = {
    {Verdict::kOpen, "open", "", kDecidesNone},
    {Verdict::kMissingSetting, "missing setting", "", kMissingSettingBox},
    {Verdict::kMissingFile, "missing file", "", kMissingFileBox},
    {Verdict::kLeavesDirectory, "missing file", "{}", kMissingFileBox},
    {Verdict::kShellExpands, "missing file", "the shell would not open the path as written",
     kMissingFileBox},
    {Verdict::kNoManual, "missing file", "{}", kMissingFileBox},
    {Verdict::kNothing, "nothing", "", kOutOfMemory},
};

// Why no status query was made: read from the verdict the decision reached before one.
std::string WhyNoQuery(const LaunchRecord& t) {
    // Uses the record's own confinement and not ReasonOf's. Both rows for a name that leaves the
    // directory hold the same noQuery text, so the answer does not differ; keep them alike. An
    // empty result means there is no reason to tell.
    return Filled(Entry(kVerdictWords, t.verdict).sentence, {EntryOf(t.confinement).noQuery});
}

Step StatusStep(const LaunchRecord& t) {
    Step step{"status query", "not made", {}};
    // A verdict with no such reason, a missing setting for one, keeps the bare "not made".
    if (t.queryCount == 0 && !WhyNoQuery(t).empty()) step.text = "not made: " + WhyNoQuery(t);
    std::vector<std::string> queries;
    for (int i = 0; i < t.queryCount; ++i) {
        const StatusAnswer& q = t.queries[i];
        // The first round replaces "not made" and a later one appends to what is there. Two
        // queries read: "C:\m\" refused, then without the trailing separator "C:\m" answered. A
        // result of 0 is the success.
        step.text = (i == 0 ? "" : step.text + ", then without the trailing separator ") +
                    Quoted(Of(q.name)) + (q.result == 0 ? " answered" : " refused");
        if (BeyondPathLimit(q)) step.text += Limit(Of(q.name));
        queries.push_back(Object({{"name", Json(Of(q.name))},
                                  {"answered", Json(q.result == 0)},
                                  {"beyondPathLimit", Json(BeyondPathLimit(q))}}));
    }
    if (StatusFound(t) != nullptr) step.text += std::string(": ") + StatusFound(t);
    // StatusOf also speaks where no query was made, so the status can be set beside an empty list
    // of queries: a name that leaves the directory is such a case.
    const std::string status = StatusOf(t);
    step.fields = {{"statusQueries", Array(queries)},
                   {"status", JsonOr(t.directoryLooked && !status.empty(), status)}};
    return step;
}

// The sentences take the application and the program types.
constexpr Words<ShellOutcome> kShellWords[] = {
    {ShellOutcome::kOpens, "opens", "; it starts {}", kWouldOpen},
    {ShellOutcome::kRunsProgram, "runs the file",
     "; the file is a program, which the shell runs itself ({1} files are run, not opened)",
     kRunsProgram},
    {ShellOutcome::kNoApplication, "no application",
     "; no application is associated with the file's type", kOpensNothing},
    {ShellOutcome::kApplicationMissing, "application not there",
     "; the application associated with the file's type, {}, is not there: the shell opens "
     "nothing",
     kOpensNothing},
    {ShellOutcome::kNoFile, "no file",
     "; the shell finds no file at a path that ends in a separator", kOpensNothing},
    {ShellOutcome::kOpensUnknown, "the platform picks", "; {} picks the program", kWouldOpen},
};

Step VerdictStep(const Report& r) {
    const LaunchRequest& q = r.request;
    const ShellAnswer& shell = r.tool.shell;
    Step step{"verdict", "", {}};
    // There is no default case, so a new kind of request needs its own sentence here, or the
    // step's text stays empty.
    switch (q.kind) {
    case RequestKind::kShell:
        // The facts are the application and the file's extension. The extension is taken from the
        // path as the platform resolved it, the same path that Explain asks the shell about.
        step.text = "the shell is asked to " + Quoted(q.verb) + " " + Quoted(q.file) + " in " +
                    Quoted(q.directory) + ", show command " + std::to_string(q.show) +
                    Filled(Entry(kShellWords, shell.outcome).sentence,
                           {shell.application, ExtensionOf(Of(r.record.platformPath))});
        break;
    case RequestKind::kBox:
        // Quoted also turns the line breaks of a box's text into \n, which keeps the step on one
        // line.
        step.text = std::string("the box [") + q.caption + "] " + Quoted(q.text);
        break;
    case RequestKind::kNothing:
        step.text = "nothing: the process ran out of memory on the way";
        break;
    }
    // Explain fills the shell's answer only for a shell request. For the other kinds it holds
    // nothing that was found out, so the fields are null and no initial value passes for a result.
    const bool asked = q.kind == RequestKind::kShell;
    step.fields = {
        {"verdict", Json(Entry(kVerdictWords, r.record.verdict).word)},
        {"shell", asked ? Object({{"verb", Json((q.verb))},
                                  {"file", Json((q.file))},
                                  {"directory", Json((q.directory))},
                                  {"show", Json(q.show)}})
                        : kNull},
        {"shellOutcome", asked ? Json(Entry(kShellWords, shell.outcome).word) : kNull},
        {"application", JsonOr(asked, shell.application)},
        {"box", q.kind == RequestKind::kBox
                    ? Object({{"caption", Json((q.caption))}, {"text", Json((q.text))}})
                    : kNull},
    };
    return step;
}

int ExitCodeOf(const Report& r) {
    // The library goes first: a host that cannot load it or find its function gets nowhere, even
    // where the linked decision would open the manual.
    const int library = Entry(kLibraryWords, r.tool.library.state).exitCode;
    if (library != kDecidesNone) return library;
    if (r.request.kind == RequestKind::kShell)
        return Entry(kShellWords, r.tool.shell.outcome).exitCode;
    // Asked of the request and not of the verdict, so the code is that of running out of memory
    // whatever verdict had been reached.
    if (r.request.kind == RequestKind::kNothing) return kOutOfMemory;
    // Only a box is left at this point, and its verdict tells which one it was. An opened manual
    // has no code in that table because the shell's outcome supplies it above.
    return Entry(kVerdictWords, r.record.verdict).exitCode;
}

// Where the lookup read: the registry key the section is mapped to, a file it could not
// read, or the file's sections.
Missing WhyTheSettingIsMissing(const ToolFacts& tool) {
    Missing missing;
    // The sources are tried in the order the lookup itself prefers them: a mapped section replaces
    // the file, so the file's state must not be blamed for a value missing from the registry.
    if (!tool.settingsMapping.empty()) {
        // The setting already counts as missing here, so a value that is there after all is taken
        // for the "not configured" text.
        missing.cause = MappingHasValue(tool.settingsMapping, kSettingsKey)
                            ? MissingCause::kMarkedNotConfigured
                            : MissingCause::kNoMappedValue;
        return missing;
    }
    if (!tool.settingsUnreadable.empty()) {
        missing.cause = MissingCause::kUnreadable;
        return missing;
    }
    return WhyMissing(kSettingsFile, tool.settingsKind, kSettingsSection, kSettingsKey);
}

}  // namespace

// ---- 3. Explain -------------------------------------------------------------------------------

void Explain(const char* name, Report& r) {
    ToolFacts& tool = r.tool;
    tool.library = CheckLibraryBeside();
    // The place has to be known first: the kind, the readability and the per-user copy are all
    // asked of it.
    tool.settingsFile = SettingsFilePlace(kSettingsFile);
    tool.settingsKind = KindOf(tool.settingsFile);
    tool.settingsMapping = SectionMapping(kSettingsFile, kSettingsSection);
    // Asked only of an existing file that the lookup really reads. A missing file or a directory
    // has words of its own, and a mapped section leaves the file unread.
    if (tool.settingsMapping.empty() && tool.settingsKind == FileKind::kFile)
        tool.settingsUnreadable = WhyUnreadable(tool.settingsFile);
    tool.virtualStore = VirtualStoreCopy(tool.settingsFile);
    tool.currentDirectory = CurrentDirectory();

    // The record is filled first, because the request is made from its verdict and manual path,
    // and the two questions below depend on both.
    DecideLaunch(name, r.record);
    PrepareRequest(r.record.verdict, r.record.manualPath, r.request);
    // Needs the mapping and the unreadable reason gathered above. For other verdicts the missing
    // facts keep their initial state, and SettingStep does not use them.
    if (r.record.verdict == Verdict::kMissingSetting) tool.missing = WhyTheSettingIsMissing(tool);
    // The shell is asked about the resolved path, with the verb of the prepared request, so the
    // answer concerns the same action the request names.
    if (r.request.kind == RequestKind::kShell)
        tool.shell = AskTheShell(Of(r.record.platformPath), r.request.verb);

    // This order is both the numbering in the text and the order of the fields in the JSON. The
    // steps are built completely before they are assigned, and none of them reads r.steps.
    r.steps = {LibraryStep(tool),
               SettingsFileStep(tool),
               SettingStep(r.record, tool),
               DirectoryStep(r.record, tool),
               ManualStep(r.record),
               StatusStep(r.record),
               VerdictStep(r)};
    r.exitCode = ExitCodeOf(r);
}

// ---- 4. the writers ---------------------------------------------------------------------------

std::string AsText(const Report& r) {
    std::string out;
    // Numbers start at 0, so the library's step is "0. library: ..." and the setting's is 2.
    for (std::size_t i = 0; i < r.steps.size(); ++i) {
        out += std::to_string(i) + ". " + r.steps[i].title + ": " + r.steps[i].text + "\n";
    }
    return out;
}

std::string AsJson(const Report& r) {
    // The fields of all the steps share one flat object, so a name used by two steps would appear
    // twice in it. A new field needs a name that no other step has.
    std::vector<Field> fields;
    for (const Step& step : r.steps)
        fields.insert(fields.end(), step.fields.begin(), step.fields.end());
    fields.push_back({"exitCode", Json(r.exitCode)});
    return Object(fields) + "\n";
}

}  // namespace explain
}  // namespace zeruviva
