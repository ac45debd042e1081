# A host's own toolchain file for the Microsoft toolchain's conventions (x64): clang-cl for
# the x86_64-pc-windows-msvc target, linked by lld-link, nothing about the processor or the compiler
# checks.
set(CMAKE_SYSTEM_NAME Windows)
find_program(CMAKE_C_COMPILER NAMES clang-cl-16 clang-cl clang-cl-14 REQUIRED)
set(CMAKE_CXX_COMPILER ${CMAKE_C_COMPILER})
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)
find_program(CMAKE_LINKER NAMES lld-link-16 lld-link lld-link-14 REQUIRED)
find_program(CMAKE_AR NAMES llvm-lib-16 llvm-lib llvm-lib-14 REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc-16 llvm-rc llvm-rc-14 REQUIRED)
find_program(CMAKE_MT NAMES llvm-mt-16 llvm-mt llvm-mt-14 REQUIRED)
