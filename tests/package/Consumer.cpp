// Consumer: a C++ host built against the installed package; it says which version it was
// built against and calls LaunchPDF with its argument.
#include <cstdio>

#include "zeruviva.h"

#if ZERUVIVA_VERSION < 10000
#error "built against a zeruviva older than 1.0"
#endif

int main(int argc, char** argv) {
    const int result = LaunchPDF(argc > 1 ? argv[1] : nullptr);
    std::printf("built against zeruviva %s, LaunchPDF returned %d\n", ZERUVIVA_VERSION_STRING,
                result);
    return result;
}
