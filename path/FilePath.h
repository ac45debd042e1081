// FilePath: a file-system path as the library builds and examines it.
//
// Two texts: FullText, the normalised path that queries use and callers read, and
// GivenText, the text the path was made from. Normalising turns every slash into a
// backslash and collapses runs of separators; the one-text form also resolves the result
// to a full path against the process's current directory. The disk is reached only
// through the host services.
#ifndef ZERUVIVA_PATH_FILEPATH_H
#define ZERUVIVA_PATH_FILEPATH_H

#include <cstdint>

#include "host/HostServices.h"
#include "text/String.h"

namespace zeruviva {

// Both count as separators wherever a path is read, as characters of the process's ANSI code
// page: never as the second byte of a double-byte character (text/AnsiCharacters.h). Only
// the backslash is written.
constexpr char kBackslash = '\\';
constexpr char kSlash = '/';

// The platform's path limit: the full-path work area holds 259 characters and a NUL.
constexpr std::int32_t kFullPathAreaSize = 260;

// Whether the platform refuses to resolve `text` for its length: 260 characters or more
// have no room in its work areas. Natively no length is refused.
inline bool BeyondPlatformPathLimit(const String& text) {
    return host::kPathsHaveDrives && text.Length() >= kFullPathAreaSize;
}

// What the one-text form's resolution did with the normalised text.
enum class Resolution {
    kResolved,  // the platform's full path
    kTooLong,   // 260 characters or more: not resolved, used as normalised
    kFailed,    // the platform refused (an empty text among others): used as normalised
    kNotText,   // no text of the code page (host::TextUnits): not resolved, since the
                // platform would resolve another; used as normalised
};

// How the platform reads a path's start, for a report of how it was resolved: "\\srv\share"
// network, "C:\m" absolute, "C:m" relative to drive C's own current directory, "\m" the
// root of the current drive, "m" relative to the current directory, "" the empty text.
// Natively there are no drives: a leading separator is absolute, the rest relative.
enum class PathForm {
    kEmpty,
    kNetwork,
    kAbsolute,
    kDriveRelative,
    kRootRelative,
    kCurrentDirectory
};

// Where a path lies from a directory (FilePath::LiesWithin).
enum class Placement {
    kBelow,         // inside it, below it
    kTheDirectory,  // the directory itself
    kOutside,       // anywhere else, or not resolved
    kLost,          // a text the heap could not hold
};

// What a status query asked and was answered: the first text, then, when that was refused
// and ends in a separator, the retry without it (asked is 2 then). Each text asked is the
// start of FullText, `lengths` long. Only the last query can have been answered.
struct StatusQueries {
    int asked = 0;
    std::int32_t lengths[2] = {0, 0};
    int answer = -1;    // the last query's: 0 answered, -1 refused
    unsigned mode = 0;  // its mode, when answered
};

class FilePath {
public:
    // Both texts empty.
    FilePath();
    // GivenText := text; FullText := text normalised and resolved: "m//docs/" in C:\app
    // gives "C:\app\m\docs\". Null counts as "" and leaves both texts empty.
    explicit FilePath(const char* text);
    // GivenText := name; FullText := base, one backslash and name, normalised and with dot
    // segments removed, never resolved: ("../x.pdf", "C:/m/sub") gives "C:\m\x.pdf", and a
    // relative base stays relative. A null base selects the one-text form.
    FilePath(const char* name, const char* base);
    ~FilePath();

    // Both texts become copies of `text`, with no normalisation: "a//b/../c" stays.
    FilePath& Assign(const String& text);
    // FullText "C:\m\" + "x.pdf" gives "C:\m\x.pdf", separators collapsed; to an empty
    // FullText both texts become "\" + name, uncollapsed.
    void Append(const String& name);

    // The status query for FullText, retried once without one trailing separator:
    // "C:\m\" is asked as "C:\m" when "C:\m\" is refused. 0 with `record` filled, or -1.
    int QueryStatus(host::FileStatus* record) const;
    // The same query, with the answer to each text it asked: FullText, then the retry.
    StatusQueries Query() const;
    // 1 when the status has the bit of `mask` (kModeRegular or kModeDirectory, not both),
    // 0 when it has not, -1 when there is no status or the mask is neither.
    int HasMode(unsigned mask) const;
    // 1 exactly when FullText names a regular file.
    int IsFile() const;

    // FullText as the platform itself resolves it, in a String sized to it: the path that
    // the status query and the shell reach once the platform has taken its dot segments
    // and the trailing dots and blanks of its segments away ("C:\m\sub\..\x.pdf." gives
    // "C:\m\x.pdf"). Empty when the platform cannot resolve it (an empty text, a text
    // beyond the platform's path limit); lost when the heap could not hold it.
    String PlatformFullText() const;
    // Where `path` lies from `directory`, both texts as the platform resolved them
    // (PlatformFullText): kBelow ("C:\m\sub\x.pdf" in "C:\m\sub"), kTheDirectory for the
    // directory itself, with or without the one trailing separator the resolution keeps
    // ("C:\m\sub\"), kOutside ("C:\m\subway\x.pdf"; also when either is empty, the
    // platform could not resolve it, or the path still holds a ".." segment), kLost when either
    // is lost. Separators are characters of the ANSI code page: "C:\表" (95 5C) holds
    // "C:\表\x.pdf", not "C:\表示\x.pdf". Texts are compared byte for byte: a climb that
    // comes back in another letter case, or through a short 8.3 name, counts as leaving.
    static Placement LiesWithin(const String& path, const String& directory);

    // Steps of the operations above, on FullText in place.
    // Every `find` becomes `put`; the length stays.
    void ReplaceChar(char find, char put);
    // "a/b\c/" gives "a\b\c\".
    void ConvertSlashes();
    // Drops each separator followed by another, first and last character exempt:
    // "a\\b\\\" gives "a\b\", "\\\\srv" gives "\\srv", texts under 4 bytes stay. It reads
    // characters of the ANSI code page: the second byte of "表" (95 5C) is no separator.
    void CollapseSeparators();
    // FullText := `text` with slashes converted, separators collapsed, and resolved to a
    // full path through the 260-byte work area; the normalised text stays when the
    // resolution fails, the text does not fit the area or is no text of the code page.
    // Says which it was; `normalised`, when given, gets the text before the resolution.
    Resolution ResolveFull(const String& text, String* normalised = nullptr);
    // How the platform reads the start of `text` (null counts as "").
    static PathForm FormOf(const char* text);
    // Removes dot segments in place, in FullText's own block: "C:\p\q\..\r" gives
    // "C:\p\r", "C:\p\q\r\...\t" gives "C:\p\t". Dots that end the text or begin a name
    // stay ("C:\a\..", "C:\m\.hidden"); a segment that reaches back past the first
    // character ends the step and leaves it and all later ones: "x\..\y\.\z" stays.
    void RemoveDotSegments();

    String FullText;
    String GivenText;
};

}  // namespace zeruviva

#endif  // ZERUVIVA_PATH_FILEPATH_H
