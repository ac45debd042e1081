// HostSeam: puts recorders into the host services table for the life of a test.
//
// The heap is always counted (every block's size, allocations and releases) and can be made
// to fail from the k-th allocation on. The message box and the shell request are recorded
// instead of shown or started, unless a test asks for the platform's own. Every other
// service stays the platform's, so tests run against the real disk and settings file; a
// status query or full-path resolution can be observed too. All recording is thread-safe.
#ifndef ZERUVIVA_TESTS_SUPPORT_HOSTSEAM_H
#define ZERUVIVA_TESTS_SUPPORT_HOSTSEAM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/HostServices.h"

namespace zeruviva {
namespace testkit {

struct MessageBoxCall {
    bool ownerIsNull;
    std::string text;
    std::string caption;
    unsigned style;
};

struct ShellCall {
    bool ownerIsNull;
    std::string verb;
    std::string file;
    bool parametersAreNull;
    std::string directory;
    int show;
};

struct FullPathCall {
    std::string name;
    std::uint32_t length;
    bool nameIsBuffer;
    std::uint32_t result;
};

class HostSeam {
public:
    HostSeam();
    ~HostSeam();
    HostSeam(const HostSeam&) = delete;
    HostSeam& operator=(const HostSeam&) = delete;

    std::vector<MessageBoxCall> MessageBoxes() const;
    std::vector<ShellCall> ShellCalls() const;
    std::vector<std::string> StatusQueries() const;
    std::vector<FullPathCall> FullPathCalls() const;

    std::size_t Allocations() const;
    std::size_t Releases() const;
    // Allocations that were made to fail (they are counted in Allocations too).
    std::size_t Failures() const;
    // Sizes of all allocations so far, in order.
    std::vector<std::size_t> AllocationSizes() const;
    // Bytes in blocks taken and not yet given back, the POSIX stand-in's own among them.
    std::size_t LiveBytes() const;
    // The allocation numbered `k` (1 = the next one) and every later one fail; 0 heals.
    void FailAllocationsFrom(std::size_t k);
    // Only the allocation numbered `k` from now fails.
    void FailOneAllocation(std::size_t k);

    // The library reads characters of `codePage` (932, 936, 949, 950: tests/support/
    // LeadBytes.h; any other has none) where it asks for lead bytes, and so does the POSIX stand-in's disk; 0
    // gives the platform's own code page back. Under Windows the platform's own path
    // functions keep the process's code page: there only texts that reach no platform call
    // show a difference.
    // Whether a text is one of the code page, and its length in characters, follow the
    // code page too.
    void UseCodePage(unsigned codePage);

    // The expansion of %NAME% as the Windows shell makes it, with these variables set (names
    // in any letter case), answering sizes in characters of the code page in force, as
    // Wine's does: a block of the answer's size can get a cut text with no terminator.
    void ExpandInCharacters(const std::vector<std::pair<std::string, std::string>>& variables);

    // Sets the counters back to zero and forgets the recorded calls.
    void Reset();
};

}  // namespace testkit
}  // namespace zeruviva

#endif  // ZERUVIVA_TESTS_SUPPORT_HOSTSEAM_H
