# zeruviva.dll for 64-bit Windows (x64), cross-built by clang 16 and lld 16.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZERUVIVA_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-w64.cmake)
