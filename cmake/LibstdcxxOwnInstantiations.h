/* Read before any other header by every C++ file built for 32-bit Windows (x86) by clang.
 *
 * Clang 16 and GCC 12 disagree, for i686-w64-mingw32, on the hidden pointer through which
 * a member function returns a class by value (std::string::substr, for one): a call from
 * clang's code into the instantiations that GCC compiled into libstdc++ leaves the stack
 * off by four bytes, and the program crashes on the way back. With libstdc++'s extern
 * template declarations turned off, clang instantiates the templates it uses itself, and
 * every such call stays within code of one compiler. zeruviva.dll links no libstdc++ and
 * is not affected; launchpdf.exe and the test programs are. */
#include <bits/c++config.h>
#undef _GLIBCXX_EXTERN_TEMPLATE
#define _GLIBCXX_EXTERN_TEMPLATE 0
