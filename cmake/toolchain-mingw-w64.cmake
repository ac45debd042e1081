# Cross-building for Windows on Linux with mingw-w64 (Debian's g++-mingw-w64-*), for the
# target named by ZERUVIVA_MINGW_PREFIX. The posix thread model's compilers, whose C++
# runtime has std::thread and std::mutex for the test programs; the DLL uses neither.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${ZERUVIVA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZERUVIVA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZERUVIVA_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${ZERUVIVA_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${ZERUVIVA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
