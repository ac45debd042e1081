// LaunchDecision: the setting, the manual path and the existence check of one call.
#include "launcher/LaunchDecision.h"

#include "host/HostServices.h"
#include "launcher/LaunchTrace.h"

namespace zeruviva {
namespace {

Verdict Record(LaunchTrace* trace, Verdict verdict) {
    if (kTracing && trace != nullptr) trace->verdict = verdict;
    return verdict;
}

}  // namespace

Verdict DecideLaunch(const char* name, FilePath& manualPath, LaunchTrace* trace) {
    const bool tracing = kTracing && trace != nullptr;
    char value[kValueAreaSize] = {};
    const std::uint32_t count = host::GetPrivateProfileStringA(
        kSettingsSection, kSettingsKey, kNotConfigured, value, kValueAreaSize, kSettingsFile);
    value[kValueAreaSize - 1] = '\0';  // whatever the lookup did, the area ends in a NUL
    const String valueString(value);
    if (tracing) {
        trace->section = kSettingsSection;
        trace->key = kSettingsKey;
        trace->fallback = kNotConfigured;
        trace->file = kSettingsFile;
        trace->areaSize = kValueAreaSize;
        trace->count = count;
        trace->value.Assign(valueString);
    }
    // A lost copy could be "none" or a directory: neither box nor path can be trusted.
    if (valueString.IsLost()) return Record(trace, Verdict::kNothing);
    if (Differs(valueString, kNotConfigured) == 0) return Record(trace, Verdict::kMissingSetting);

    // The one-text form, on the FilePath the caller holds: the value as given, resolved.
    manualPath.GivenText.Assign(valueString);
    const Resolution resolution =
        manualPath.ResolveFull(manualPath.GivenText, tracing ? &trace->normalised : nullptr);
    if (tracing) {
        trace->directoryLooked = true;
        trace->form = FilePath::FormOf(trace->normalised.Text());
        trace->resolution = resolution;
        trace->directory.Assign(manualPath.FullText);
    }
    if (manualPath.FullText.IsLost()) return Record(trace, Verdict::kNothing);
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
    if (probePath.FullText.IsLost()) return Record(trace, Verdict::kNothing);
    const int within = probePath.LiesWithin(directory, tracing ? &trace->platformPath : nullptr);
    if (tracing) {
        trace->manualPath.Assign(manualPath.FullText);
        trace->within.Assign(directory.FullText);
        trace->inside = within;
    }
    if (within < 0) return Record(trace, Verdict::kNothing);
    if (within == 0) return Record(trace, Verdict::kLeavesDirectory);
    const int isFile = probePath.IsFile(tracing ? &trace->status : nullptr);
    return Record(trace, isFile == 1 ? Verdict::kOpen : Verdict::kMissingFile);
}

}  // namespace zeruviva
