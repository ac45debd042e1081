// FilePath: normalising, resolving, appending and status queries.
#include "path/FilePath.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "text/AnsiCharacters.h"

namespace zeruviva {

namespace {

// A separator is a character of its own: callers ask only at the start of a character, never
// of the second byte of a double-byte one (text/AnsiCharacters.h).
bool IsSeparator(char c) { return c == kBackslash || c == kSlash; }

// Whether `text` has a segment that is exactly "..", between separators or at either end.
bool HoldsParentSegment(const char* text) {
    const char* segment = text;
    for (const char* at = text;; at += CharacterLength(at)) {
        if (*at == '\0' || IsSeparator(*at)) {
            if (at - segment == 2 && segment[0] == '.' && segment[1] == '.') return true;
            if (*at == '\0') return false;
            segment = at + 1;
        }
    }
}

}  // namespace

FilePath::FilePath() = default;

FilePath::FilePath(const char* text) : FilePath(text, nullptr) {}

FilePath::FilePath(const char* name, const char* base) : GivenText(name) {
    if (base == nullptr) {
        ResolveFull(GivenText);
        return;
    }
    FullText.Assign(String(base));
    FullText.Append("\\");
    FullText.Append(name);
    ConvertSlashes();
    CollapseSeparators();
    RemoveDotSegments();
}

FilePath::~FilePath() {
    FullText.Empty();
    GivenText.Empty();
}

FilePath& FilePath::Assign(const String& text) {
    FullText.Assign(text);
    GivenText.Assign(text);
    return *this;
}

void FilePath::Append(const String& name) {
    // A path that lost its text stays lost: "\" + name would name another file.
    if (FullText.IsLost()) return;
    const String tail = Concat("\\", name);
    if (FullText.IsEmpty()) {
        FullText.Assign(tail);
        GivenText.Assign(FullText);
        return;
    }
    FullText.Append(tail);
    CollapseSeparators();
}

void FilePath::ReplaceChar(char find, char put) {
    if (find == '\0') return;
    // Opening at the current length never moves the text.
    char* text = FullText.OpenBuffer(FullText.Length());
    if (text == nullptr) return;
    // The search finds bytes; `boundary`, the start of a character, only ever moves forward,
    // so that a second byte of a double-byte character that equals `find` is left alone.
    const char* boundary = text;
    for (const char* at = host::FindChar(text, find); at != nullptr;
         at = host::FindChar(at + 1, find)) {
        while (boundary < at) boundary += CharacterLength(boundary);
        if (boundary == at) text[at - text] = put;
    }
    FullText.CloseBuffer(FullText.Length());
}

void FilePath::ConvertSlashes() { ReplaceChar(kSlash, kBackslash); }

// In place, in FullText's own block: the text only ever shrinks, and every character is
// looked at, with its successor, before anything is written over it. So the collapse needs
// no heap and a dry heap cannot leave a path uncollapsed. It steps a character at a time: the
// second byte of "表" (95 5C) is no separator, so "C:\表" + "\x" keeps its backslash.
void FilePath::CollapseSeparators() {
    const std::int32_t length = FullText.Length();
    if (length < 4) return;
    char* const text = FullText.OpenBuffer(length);  // at the current length: never moves
    if (text == nullptr) return;
    std::int32_t at = CharacterLength(text);  // the first character always stays
    std::int32_t kept = at;
    while (at < length) {
        const std::int32_t size = CharacterLength(text + at);
        const bool last = at + size >= length;  // the last character always stays too
        const bool dropped =
            !last && size == 1 && IsSeparator(text[at]) && IsSeparator(text[at + 1]);
        if (!dropped) {
            for (std::int32_t i = 0; i < size; ++i) text[kept + i] = text[at + i];
            kept += size;
        }
        at += size;
    }
    assert(kept <= length);
    FullText.CloseBuffer(kept);
}

// Never inlined, as every function with a work area on its stack: the stack protector checks
// the area's guard when it returns, before its caller goes on with the result.
[[gnu::noinline]] Resolution FilePath::ResolveFull(const String& text, String* normalised) {
    FullText.Assign(text);
    ConvertSlashes();
    CollapseSeparators();
    if (normalised != nullptr) normalised->Assign(FullText);
    // The platform drops a lead byte that ends the text, or replaces one before a byte that
    // cannot follow it: it would resolve another path than this one.
    if (host::TextUnits(FullText.Text()) < 0) return Resolution::kNotText;
    // A text that does not fit the work area is not resolved: it keeps its normalised form,
    // as after a failed resolution, and the status query then judges it as it stands.
    const std::int32_t length = FullText.Length();
    if (length >= kFullPathAreaSize) return Resolution::kTooLong;
    char area[kFullPathAreaSize] = {};
    std::memcpy(area, FullText.Text(), static_cast<std::size_t>(length) + 1);
    char* filePart = nullptr;
    const std::uint32_t resolved = host::GetFullPathNameA(area, kFullPathAreaSize, area, &filePart);
    // 260 or more is the size the host would have needed: the area holds no result then.
    if (resolved == 0 || resolved >= static_cast<std::uint32_t>(kFullPathAreaSize)) {
        return Resolution::kFailed;
    }
    area[kFullPathAreaSize - 1] = '\0';
    // Not kept on a dry heap: the unresolved text would be read against another directory.
    FullText.Assign(String(area));
    return Resolution::kResolved;
}

PathForm FilePath::FormOf(const char* text) {
    if (text == nullptr || text[0] == '\0') return PathForm::kEmpty;
    const bool leading = IsSeparator(text[0]);
    if (leading && IsSeparator(text[1])) return PathForm::kNetwork;
    if (host::kPathsHaveDrives && text[0] != '\0' && text[1] == ':') {
        return IsSeparator(text[2]) ? PathForm::kAbsolute : PathForm::kDriveRelative;
    }
    if (leading) return host::kPathsHaveDrives ? PathForm::kRootRelative : PathForm::kAbsolute;
    return PathForm::kCurrentDirectory;
}

void FilePath::RemoveDotSegments() {
    if (FullText.IsEmpty()) return;
    // Opening at the current length hands out the text without moving it: no allocation.
    char* const text = FullText.OpenBuffer(FullText.Length());
    if (text == nullptr) return;
    char* position = text;  // always the start of a character
    for (;;) {
        char* const slash = const_cast<char*>(host::FindSubstring(position, "\\."));
        if (slash == nullptr) break;
        // The second byte of a double-byte character is no backslash: look on behind it.
        char* boundary = position;
        while (boundary < slash) boundary += CharacterLength(boundary);
        if (boundary != slash) {
            position = boundary;
            continue;
        }
        char* end = slash + 1;
        while (*end == '.') ++end;
        if (*end == '\0') break;   // dots that end the text stay
        if (*end != kBackslash) {  // dots that begin a name stay
            position = end;
            continue;
        }
        // A segment of N dots takes itself and the N - 1 segments in front of it: from the
        // N-th backslash before its end. Backslashes are counted from the front, where the
        // characters begin.
        const std::ptrdiff_t dots = end - (slash + 1);
        std::ptrdiff_t before = 0;
        for (char* at = text; at <= slash; at += CharacterLength(at)) before += *at == kBackslash;
        if (before < dots) break;  // reaches back past the start: this and later stay
        char* start = text;
        for (std::ptrdiff_t seen = 0;; start += CharacterLength(start)) {
            if (*start == kBackslash && ++seen == before - dots + 1) break;
        }
        std::memmove(start, end, static_cast<std::size_t>(host::lstrlenA(end)) + 1);
        position = start;
    }
    FullText.CloseBuffer(-1);
}

[[gnu::noinline]] StatusQueries FilePath::Query() const {
    StatusQueries asked;
    if (FullText.IsEmpty()) return asked;
    host::FileStatus status = {};
    asked.asked = 1;
    asked.lengths[0] = FullText.Length();
    asked.answer = host::QueryFileStatus(FullText.Text(), &status);
    if (asked.answer == 0) {
        asked.mode = status.mode;
        return asked;
    }
    const std::int32_t length = FullText.Length();
    if (length < 2 || !IsSeparator(FullText.At(length - 1))) return asked;
    // "C:\m\表" ends in 表, whose second byte only looks like a separator.
    if (LastCharacterStart(FullText.Text(), length) != length - 1) return asked;
    // The retry's copy: on the stack when it fits the platform's path limit, so that a dry
    // heap cannot turn a manual that is there into one that is not.
    int retry;
    if (length <= kFullPathAreaSize) {
        char shorter[kFullPathAreaSize];
        std::memcpy(shorter, FullText.Text(), static_cast<std::size_t>(length) - 1);
        shorter[length - 1] = '\0';
        retry = host::QueryFileStatus(shorter, &status);
    } else {
        const String shorter = FullText.Left(length - 1);
        if (shorter.IsLost()) return asked;
        retry = host::QueryFileStatus(shorter.Text(), &status);
    }
    asked.asked = 2;
    asked.lengths[1] = length - 1;
    asked.answer = retry;
    if (retry == 0) asked.mode = status.mode;
    return asked;
}

int FilePath::QueryStatus(host::FileStatus* record) const {
    if (record == nullptr) return -1;
    const StatusQueries asked = Query();
    if (asked.answer != 0) return -1;
    record->mode = static_cast<std::uint16_t>(asked.mode);
    return 0;
}

int FilePath::HasMode(unsigned mask) const {
    if (FullText.IsEmpty()) return -1;
    if (mask != host::kModeRegular && mask != host::kModeDirectory) return -1;
    host::FileStatus status = {};
    if (QueryStatus(&status) != 0) return -1;
    return (status.mode & mask) != 0 ? 1 : 0;
}

int FilePath::IsFile() const { return HasMode(host::kModeRegular) == 1 ? 1 : 0; }

[[gnu::noinline]] String FilePath::PlatformFullText() const {
    String resolved;
    if (FullText.IsLost()) resolved.Assign(FullText);  // what was lost stays lost
    if (FullText.IsEmpty()) return resolved;
    // Most paths fit the platform's path limit: one call into a stack area, and a block of
    // the result's size. A longer result is asked for again into a block of the size the
    // first call named.
    char area[kFullPathAreaSize];
    char* filePart = nullptr;
    const std::uint32_t first =
        host::GetFullPathNameA(FullText.Text(), kFullPathAreaSize, area, &filePart);
    if (first == 0) return resolved;
    if (first < static_cast<std::uint32_t>(kFullPathAreaSize)) {
        area[first] = '\0';
        resolved.Assign(String(area));
        return resolved;
    }
    if (first > static_cast<std::uint32_t>(INT32_MAX)) return resolved;
    const std::int32_t room = static_cast<std::int32_t>(first);  // the terminator included
    char* const block = resolved.OpenBuffer(room);
    if (block == nullptr) return resolved;  // lost
    const std::uint32_t second = host::GetFullPathNameA(FullText.Text(), first, block, &filePart);
    // The current directory changed between the two calls: no answer is better than half.
    if (second == 0 || second >= first) {
        resolved.Empty();
        return resolved;
    }
    resolved.CloseBuffer(static_cast<std::int32_t>(second));
    return resolved;
}

Placement FilePath::LiesWithin(const String& path, const String& directory) {
    if (path.IsLost() || directory.IsLost()) return Placement::kLost;
    if (path.IsEmpty() || directory.IsEmpty()) return Placement::kOutside;
    // A ".." the resolution left in place (Wine makes "C:\m\...\x" into "C:\m\..\x") is
    // read as a way up by whatever opens the text next.
    if (HoldsParentSegment(path.Text())) return Placement::kOutside;
    const std::int32_t baseLength = directory.Length();
    if (path.Length() < baseLength) return Placement::kOutside;
    for (std::int32_t i = 0; i < baseLength; ++i) {
        if (path.At(i) != directory.At(i)) return Placement::kOutside;
    }
    // The directory's bytes must end where a character of the path ends: "C:\表" (95 5C)
    // does not hold "C:\表示", and a directory cut behind a lead byte holds nothing.
    if (!BeginsCharacter(path.Text(), baseLength)) return Placement::kOutside;
    if (path.Length() == baseLength) return Placement::kTheDirectory;
    // "C:\m\sub" holds "C:\m\sub" and "C:\m\sub\x", not "C:\m\subway"; a directory that
    // ends in its separator, such as a drive's root, holds whatever begins with it.
    const std::int32_t last = LastCharacterStart(directory.Text(), baseLength);
    if (last == baseLength - 1 && IsSeparator(directory.At(last))) return Placement::kBelow;
    if (!IsSeparator(path.At(baseLength))) return Placement::kOutside;
    return path.Length() == baseLength + 1 ? Placement::kTheDirectory : Placement::kBelow;
}

}  // namespace zeruviva
