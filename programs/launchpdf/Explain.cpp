// Explain: the steps made of the decision's record and the tool's own facts, and their two
// writers.
//
// The structure of this file:
//   1. how values are written: quoted for a line of text, as JSON;
//   2. one function a step, each making its sentence and its fields from the same facts;
//   3. Explain: the decision run on a record, the request, the tool's facts, the steps and
//      the exit code;
//   4. the two writers.
#include "programs/launchpdf/Explain.h"

#include <cstdio>

#include "zeruviva.h"

namespace zeruviva {
namespace explain {
namespace {

// ---- 1. how values are written ----------------------------------------------------------

std::string Of(const String& text) {
    return std::string(text.Text(), static_cast<std::size_t>(text.Length()));
}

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
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string Json(const char* text) { return Json(std::string(text)); }
const char kNull[] = "null";
std::string Json(bool value) { return value ? "true" : "false"; }
std::string Json(int value) { return std::to_string(value); }
std::string JsonOr(bool present, const std::string& text) { return present ? Json(text) : kNull; }
std::string Object(const std::vector<Field>& fields) {
    std::string out = "{";
    for (const Field& f : fields) out += (out.size() > 1 ? "," : "") + Json(f.name) + ":" + f.json;
    return out + "}";
}
std::string Array(const std::vector<std::string>& items) {
    std::string out = "[";
    for (const std::string& item : items) out += (out.size() > 1 ? "," : "") + item;
    return out + "]";
}

std::string Limit(std::size_t length) {
    return " (" + std::to_string(length) +
           " characters: too long for the platform's path limit of " +
           std::to_string(kFullPathAreaSize - 1) + ")";
}

// ---- 2. the steps ---------------------------------------------------------------------------

const char* LibraryStateName(LibraryState state) {
    switch (state) {
    case LibraryState::kLoads:
        return "loads";
    case LibraryState::kMissing:
        return "missing";
    case LibraryState::kWrongArchitecture:
        return "another processor";
    case LibraryState::kNotALibrary:
        return "not a library";
    }
    return "missing";
}

// The linked library's version in the four parts of a version resource.
std::string OwnVersion() { return std::string(ZERUVIVA_VERSION_STRING) + ".0"; }

Step LibraryStep(const ToolFacts& tool) {
    const Library& l = tool.library;
    Step step{
        "library", "the decision of zeruviva " + OwnVersion() + ", linked into launchpdf", {}};
    switch (l.state) {
    case LibraryState::kLoads:
        step.text += "; a host here loads " + l.path;
        if (kLibrariesHaveVersions) {
            step.text += l.version.empty() ? std::string(", which has no version resource")
                                           : ", version " + l.version;
            if (l.version != OwnVersion())
                step.text += ", which is not this version: a host may act otherwise";
        }
        break;
    case LibraryState::kMissing:
        step.text += "; a host here would load " + (l.path.empty() ? "the library" : l.path) +
                     ", which is not there: it cannot load it";
        break;
    case LibraryState::kWrongArchitecture:
        step.text += "; a host here would load " + l.path + ", which is built for " +
                     l.architecture + ", not for " + OwnArchitecture() +
                     ": a host like this one cannot load it";
        break;
    case LibraryState::kNotALibrary:
        step.text +=
            "; a host here would load " + l.path + ", which is not a library: it cannot load it";
        break;
    }
    step.fields = {
        {"version", Json(OwnVersion())},
        {"libraryBeside", Object({{"path", Json(l.path)},
                                  {"state", Json(LibraryStateName(l.state))},
                                  {"architecture", JsonOr(!l.architecture.empty(), l.architecture)},
                                  {"version", JsonOr(!l.version.empty(), l.version)}})},
    };
    return step;
}

const char* KindName(FileKind kind) {
    switch (kind) {
    case FileKind::kMissing:
        return nullptr;
    case FileKind::kFile:
        return "file";
    case FileKind::kDirectory:
        return "directory";
    case FileKind::kOther:
        return "other";
    }
    return nullptr;
}

Step SettingsFileStep(const ToolFacts& tool) {
    const char* kind = KindName(tool.settingsKind);
    Step step{"settings file", tool.settingsFile + " (", {}};
    step.text += kind == nullptr                        ? std::string("not there")
                 : tool.settingsKind == FileKind::kFile ? std::string("exists")
                                                        : "a " + std::string(kind) + ", not a file";
    step.text += ")";
    if (!tool.virtualStore.empty()) {
        step.text += "; a per-user copy exists at " + tool.virtualStore +
                     ": Windows Vista and later give a 32-bit host without a manifest that copy "
                     "in place of this file";
    }
    step.fields = {{"settingsFile", Json(tool.settingsFile)},
                   {"settingsFileKind", kind == nullptr ? kNull : Json(kind)},
                   {"virtualStoreCopy", JsonOr(!tool.virtualStore.empty(), tool.virtualStore)}};
    return step;
}

const char* MissingName(MissingCause cause) {
    switch (cause) {
    case MissingCause::kNoFile:
        return "no file";
    case MissingCause::kNoSection:
        return "no section";
    case MissingCause::kEmptySection:
        return "empty section";
    case MissingCause::kNoEquals:
        return "no equals sign";
    case MissingCause::kNoKey:
        return "no key";
    case MissingCause::kMarkedNotConfigured:
        return "none";
    }
    return "no file";
}

std::string MissingWhy(const Missing& m) {
    const std::string section = std::string("[") + kSettingsSection + "]";
    switch (m.cause) {
    case MissingCause::kNoFile:
        return "no file";
    case MissingCause::kNoSection:
        return "no section: the file has no " + section;
    case MissingCause::kEmptySection:
        return "empty section: " + section + " is there, with no line the lookup reads";
    case MissingCause::kNoEquals:
        return std::string("no equals sign: the line ") + kSettingsKey + " in " + section +
               " has no '='";
    case MissingCause::kNoKey:
        return "no key: " + section + " is there, without " + kSettingsKey;
    case MissingCause::kMarkedNotConfigured:
        break;
    }
    return "";
}

Step SettingStep(const LaunchRecord& t, const ToolFacts& tool) {
    Step step{"setting",
              std::string(kSettingsKey) + " in [" + kSettingsSection + "] of " + kSettingsFile +
                  " (default \"" + kNotConfigured + "\", " + std::to_string(kValueAreaSize) +
                  "-byte area): ",
              {}};
    const bool missing = t.verdict == Verdict::kMissingSetting;
    const bool none = missing && tool.missing.cause == MissingCause::kMarkedNotConfigured;
    std::string state = "set";
    if (!missing) {
        step.text += Quoted(Of(t.value)) + ", " + std::to_string(t.count) +
                     (t.count == 1 ? " character" : " characters");
    } else if (none) {
        state = "none";
        step.text += std::string("exactly \"") + kNotConfigured + "\", which means not configured";
    } else {
        state = MissingName(tool.missing.cause);
        step.text += "missing (" + MissingWhy(tool.missing) + ")";
    }
    std::vector<std::string> notes;
    for (const std::string& note : missing ? tool.missing.notes : std::vector<std::string>()) {
        step.text += "; " + note;
        notes.push_back(Json(note));
    }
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

const char* FormName(PathForm form) {
    switch (form) {
    case PathForm::kEmpty:
        return "empty";
    case PathForm::kNetwork:
        return "network";
    case PathForm::kAbsolute:
        return "absolute";
    case PathForm::kDriveRelative:
        return "drive-relative";
    case PathForm::kRootRelative:
        return "root-relative";
    case PathForm::kCurrentDirectory:
        return "relative";
    }
    return "relative";
}

const char* ResolutionName(Resolution r) {
    switch (r) {
    case Resolution::kResolved:
        return "resolved";
    case Resolution::kTooLong:
        return "260 characters or more";
    case Resolution::kFailed:
        return "resolution failed";
    }
    return "resolution failed";
}

std::string HowRead(const LaunchRecord& t, const ToolFacts& tool) {
    switch (t.form) {
    case PathForm::kEmpty:
        return "empty: the manual is looked for in the root of the current drive";
    case PathForm::kNetwork:
        return "a network path";
    case PathForm::kAbsolute:
        return "an absolute path";
    case PathForm::kDriveRelative:
        return "relative to drive " + Of(t.normalised).substr(0, 2) + "'s own current directory";
    case PathForm::kRootRelative:
        return "from the root of the current drive";
    case PathForm::kCurrentDirectory:
        return "relative to the current directory, " + tool.currentDirectory;
    }
    return "";
}

Step DirectoryStep(const LaunchRecord& t, const ToolFacts& tool) {
    Step step{"directory", "not looked at", {}};
    const bool looked = t.directoryLooked;
    if (looked) {
        step.text = Quoted(Of(t.normalised)) + " normalised, " + HowRead(t, tool) + "; ";
        if (t.resolution == Resolution::kResolved)
            step.text += "resolved to " + Quoted(Of(t.directory));
        else
            step.text += std::string("not resolved (") + ResolutionName(t.resolution) +
                         "), used as it stands";
    }
    step.fields = {{"directoryNormalised", JsonOr(looked, Of(t.normalised))},
                   {"directoryForm", looked ? Json((FormName(t.form))) : kNull},
                   {"directoryResolved", JsonOr(looked, Of(t.directory))},
                   {"resolution", looked ? Json((ResolutionName(t.resolution))) : kNull},
                   {"currentDirectory", Json(tool.currentDirectory)}};
    return step;
}

// The status field: one word a cause, from the confinement judgement or the last query.
// What the status of a path says when the shell would read it otherwise: it expands a
// %NAME% in the text into another path.
constexpr const char kShellExpandsStatus[] = "expanded by the shell";

std::string StatusOf(const LaunchRecord& t) {
    if (t.asWritten == 0) return kShellExpandsStatus;
    switch (t.confinement) {
    case Confinement::kNotJudged:
        return "";
    case Confinement::kInside:
        return StatusFound(t) != nullptr ? StatusFound(t) : "";
    case Confinement::kLeaves:
        return "leaves the manuals' directory";
    case Confinement::kLeavesByLetterCase:
        return "comes back in another letter case";
    case Confinement::kBeyondPathLimit:
        return "beyond the platform's path limit";
    case Confinement::kUnresolvable:
        return "not resolved by the platform";
    }
    return "";
}

Step ManualStep(const LaunchRecord& t) {
    Step step{"manual", "not looked at", {}};
    const bool looked = t.directoryLooked;
    const std::string within = Quoted(Of(t.within));
    if (looked) {
        step.text = Quoted(Of(t.manualPath.FullText));
        if (!t.platformPath.IsEmpty())
            step.text += ", which the platform resolves to " + Quoted(Of(t.platformPath));
        if (t.asWritten == 0) {
            step.text +=
                "; the shell would expand a %NAME% in it and open another file than "
                "this one, so it is no manual";
        }
        switch (t.confinement) {
        case Confinement::kNotJudged:
            break;
        case Confinement::kInside:
            step.text += "; inside the manuals' directory " + within;
            break;
        case Confinement::kLeaves:
            step.text += "; it leaves the manuals' directory " + within;
            break;
        case Confinement::kLeavesByLetterCase:
            step.text += "; it leaves the manuals' directory " + within +
                         ": it comes back into it in another letter case, and letter case counts";
            break;
        case Confinement::kBeyondPathLimit:
            step.text += "; the platform cannot resolve it" +
                         Limit(static_cast<std::size_t>(t.manualPath.FullText.Length())) +
                         ", so it cannot be shown to stay inside the manuals' directory " + within;
            break;
        case Confinement::kUnresolvable:
            step.text +=
                "; the platform cannot resolve it, so it cannot be shown to stay inside "
                "the manuals' directory " +
                within;
            break;
        }
    }
    step.fields = {
        {"fullPath", JsonOr(looked, Of(t.manualPath.FullText))},
        {"platformPath", JsonOr(looked && !t.platformPath.IsEmpty(), Of(t.platformPath))},
        {"insideDirectory", t.confinement != Confinement::kNotJudged
                                ? Json(t.confinement == Confinement::kInside)
                                : kNull}};
    return step;
}

Step StatusStep(const LaunchRecord& t) {
    Step step{"status query", "not made", {}};
    const Confinement confinement = t.confinement;
    if (t.asWritten == 0) {
        step.text = "not made: the shell would not open the path as written";
    } else if (confinement == Confinement::kLeaves ||
               confinement == Confinement::kLeavesByLetterCase) {
        step.text = "not made: the name leaves the manuals' directory";
    } else if (confinement == Confinement::kBeyondPathLimit ||
               confinement == Confinement::kUnresolvable) {
        step.text = "not made: the path is not a manual's";
    }
    std::vector<std::string> queries;
    for (int i = 0; i < t.queryCount; ++i) {
        const StatusAnswer& q = t.queries[i];
        step.text = (i == 0 ? "" : step.text + ", then without the trailing separator ") +
                    Quoted(Of(q.name)) + (q.result == 0 ? " answered" : " refused");
        if (BeyondPathLimit(q)) step.text += Limit(static_cast<std::size_t>(q.name.Length()));
        queries.push_back(Object({{"name", Json(Of(q.name))},
                                  {"answered", Json(q.result == 0)},
                                  {"beyondPathLimit", Json(BeyondPathLimit(q))}}));
    }
    if (StatusFound(t) != nullptr) step.text += std::string(": ") + StatusFound(t);
    const std::string status = StatusOf(t);
    step.fields = {{"statusQueries", Array(queries)},
                   {"status", JsonOr(t.directoryLooked && !status.empty(), status)}};
    return step;
}

const char* VerdictName(Verdict v) {
    switch (v) {
    case Verdict::kOpen:
        return "open";
    case Verdict::kMissingSetting:
        return "missing setting";
    case Verdict::kMissingFile:
    case Verdict::kLeavesDirectory:
    case Verdict::kShellExpands:
        return "missing file";
    case Verdict::kNothing:
        return "nothing";
    }
    return "nothing";
}

const char* ShellOutcomeName(ShellOutcome outcome) {
    switch (outcome) {
    case ShellOutcome::kOpens:
        return "opens";
    case ShellOutcome::kRunsProgram:
        return "runs the file";
    case ShellOutcome::kNoApplication:
        return "no application";
    case ShellOutcome::kApplicationMissing:
        return "application not there";
    case ShellOutcome::kNoFile:
        return "no file";
    case ShellOutcome::kOpensUnknown:
        return "the platform picks";
    }
    return "no application";
}

Step VerdictStep(const Report& r) {
    const LaunchRequest& q = r.request;
    const ShellAnswer& shell = r.tool.shell;
    Step step{"verdict", "", {}};
    switch (q.kind) {
    case RequestKind::kShell:
        step.text = "the shell is asked to " + Quoted(q.verb) + " " + Quoted(q.file) + " in " +
                    Quoted(q.directory) + ", show command " + std::to_string(q.show);
        switch (shell.outcome) {
        case ShellOutcome::kOpens:
            step.text += "; it starts " + shell.application;
            break;
        case ShellOutcome::kRunsProgram:
            step.text += std::string("; the file is a program, which the shell runs itself (") +
                         kProgramTypes + " files are run, not opened)";
            break;
        case ShellOutcome::kNoApplication:
            step.text += "; no application is associated with the file's type";
            break;
        case ShellOutcome::kApplicationMissing:
            step.text += "; the application associated with the file's type, " + shell.application +
                         ", is not there: the shell opens nothing";
            break;
        case ShellOutcome::kNoFile:
            step.text += "; the shell finds no file at a path that ends in a separator";
            break;
        case ShellOutcome::kOpensUnknown:
            step.text += "; " + shell.application + " picks the program";
            break;
        }
        break;
    case RequestKind::kBox:
        step.text = std::string("the box [") + q.caption + "] " + Quoted(q.text);
        break;
    case RequestKind::kNothing:
        step.text = "nothing: the process ran out of memory on the way";
        break;
    }
    const bool asked = q.kind == RequestKind::kShell;
    step.fields = {
        {"verdict", Json((VerdictName(r.record.verdict)))},
        {"shell", asked ? Object({{"verb", Json((q.verb))},
                                  {"file", Json((q.file))},
                                  {"directory", Json((q.directory))},
                                  {"show", Json(q.show)}})
                        : kNull},
        {"shellOutcome", asked ? Json((ShellOutcomeName(shell.outcome))) : kNull},
        {"application", JsonOr(asked, shell.application)},
        {"box", q.kind == RequestKind::kBox
                    ? Object({{"caption", Json((q.caption))}, {"text", Json((q.text))}})
                    : kNull},
    };
    return step;
}

int ExitCodeOf(const Report& r) {
    switch (r.tool.library.state) {
    case LibraryState::kLoads:
        break;
    case LibraryState::kMissing:
        return kNoLibrary;
    case LibraryState::kWrongArchitecture:
        return kLibraryOfAnotherProcessor;
    case LibraryState::kNotALibrary:
        return kNotALibrary;
    }
    switch (r.request.kind) {
    case RequestKind::kShell:
        switch (r.tool.shell.outcome) {
        case ShellOutcome::kOpens:
        case ShellOutcome::kOpensUnknown:
            return kWouldOpen;
        case ShellOutcome::kRunsProgram:
            return kRunsProgram;
        case ShellOutcome::kNoApplication:
        case ShellOutcome::kApplicationMissing:
        case ShellOutcome::kNoFile:
            return kOpensNothing;
        }
        return kOpensNothing;
    case RequestKind::kBox:
        return r.record.verdict == Verdict::kMissingSetting ? kMissingSettingBox : kMissingFileBox;
    case RequestKind::kNothing:
        return kOutOfMemory;
    }
    return kOutOfMemory;
}

}  // namespace

// ---- 3. Explain -------------------------------------------------------------------------------

void Explain(const char* name, Report& r) {
    ToolFacts& tool = r.tool;
    tool.library = CheckLibraryBeside();
    tool.settingsFile = SettingsFilePlace(kSettingsFile);
    tool.settingsKind = KindOf(tool.settingsFile);
    tool.virtualStore = VirtualStoreCopy(tool.settingsFile);
    tool.currentDirectory = CurrentDirectory();

    DecideLaunch(name, r.record);
    PrepareRequest(r.record.verdict, r.record.manualPath, r.request);
    if (r.record.verdict == Verdict::kMissingSetting)
        tool.missing = WhyMissing(kSettingsFile, tool.settingsKind, kSettingsSection, kSettingsKey);
    if (r.request.kind == RequestKind::kShell)
        tool.shell = AskTheShell(Of(r.record.platformPath), r.request.verb);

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
    for (std::size_t i = 0; i < r.steps.size(); ++i) {
        out += std::to_string(i) + ". " + r.steps[i].title + ": " + r.steps[i].text + "\n";
    }
    return out;
}

std::string AsJson(const Report& r) {
    std::vector<Field> fields;
    for (const Step& step : r.steps)
        fields.insert(fields.end(), step.fields.begin(), step.fields.end());
    fields.push_back({"exitCode", Json(r.exitCode)});
    return Object(fields) + "\n";
}

}  // namespace explain
}  // namespace zeruviva
