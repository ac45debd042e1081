# zeruviva.dll for 32-bit Windows (x86), cross-built by clang 16 and lld 16.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZERUVIVA_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-w64.cmake)
# The C++ programs instantiate libstdc++'s templates themselves: see the header.
string(APPEND CMAKE_CXX_FLAGS_INIT " -include ${CMAKE_CURRENT_LIST_DIR}/LibstdcxxOwnInstantiations.h")
