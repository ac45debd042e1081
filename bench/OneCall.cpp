// OneCall NAME: one LaunchPDF call over the real POSIX host services, between two marker
// writes to a closed descriptor, so that a system-call trace can be cut to just that call.
#include <unistd.h>

#include <cstdlib>

#include "zeruviva.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    // The heap's first use sets it up (brk, getrandom): not the call's cost.
    void* volatile warm = std::malloc(1 << 16);
    std::free(warm);
    const char begin[] = "zeruviva-call-begin";
    const char end[] = "zeruviva-call-end";
    (void)!write(-1, begin, sizeof begin);
    const int result = LaunchPDF(argv[1]);
    (void)!write(-1, end, sizeof end);
    return result;
}
