/* LinkedHost: a C host that links zeruviva.dll through its import library and the public
 * header, as a host application's build does, and calls LaunchPDF with its argument. */
#include <stdio.h>

#include "zeruviva.h"

int main(int argc, char** argv) {
    const int result = LaunchPDF(argc > 1 ? argv[1] : NULL);
    printf("LaunchPDF returned %d\n", result);
    return result;
}
