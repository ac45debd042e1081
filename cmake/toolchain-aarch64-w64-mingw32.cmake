# zeruviva.dll for Windows on ARM (ARM64), cross-built by clang 16 and lld 16.
#
# Debian has the mingw-w64 headers for every architecture but no ARM64 libraries: no C
# runtime start-up, no libstdc++, no import libraries. The build makes the import libraries
# of the few system DLLs it needs (cmake/arm64-imports), and builds only what needs none of
# the rest: the DLL and C hosts with their own entry points.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZERUVIVA_MINGW_PREFIX aarch64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-w64.cmake)

set(CMAKE_RC_COMPILER llvm-windres-16)
set(CMAKE_RC_FLAGS_INIT "--target=${ZERUVIVA_MINGW_PREFIX} -I/usr/share/mingw-w64/include")
set(CMAKE_OBJDUMP llvm-objdump-16)
set(CMAKE_C_FLAGS_INIT "-isystem /usr/share/mingw-w64/include")
# The library's C++ includes only the C library's headers in their C++ form (<cstdint>,
# <cstring>, ...), and links nothing of libstdc++: those headers are taken from the x64
# mingw-w64 libstdc++, whose configuration is that of the same C runtime.
set(zeruviva_headers_from /usr/lib/gcc/x86_64-w64-mingw32/12-posix/include/c++)
set(CMAKE_CXX_FLAGS_INIT
  "-isystem ${zeruviva_headers_from} -isystem ${zeruviva_headers_from}/x86_64-w64-mingw32 -isystem /usr/share/mingw-w64/include")
# The system's import libraries are the project's own (zeruviva_arm64_imports).
foreach(lang C CXX)
  set(CMAKE_${lang}_STANDARD_LIBRARIES "" CACHE STRING "Libraries every program of the target links" FORCE)
endforeach()
