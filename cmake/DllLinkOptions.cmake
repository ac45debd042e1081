# How a DLL is linked (lld 16): zeruviva.dll and the floor DLL bench/run weighs it against
# (the same imports, options and entry point, an empty body).
#
# - No start-up code: -nostartfiles -nostdlib, with the PE entry point the DLL's own DllMain;
#   the C runtime functions come from msvcrt.dll, which initialises itself. Nothing of
#   libgcc or libstdc++ is linked: the code needs neither.
# - Only system DLLs: their import libraries (cmake/SystemDlls.cmake; on ARM64 the
#   project's own, zeruviva_arm64_imports).
# - Small: one unit. The objects are LLVM bitcode (-flto), optimised and compiled together
#   when the DLL is linked: every call through the host table, whose entries the optimiser
#   sees, becomes a direct call, and what no call reaches goes with the unused sections.
# - The compile options of a DLL's objects and every shipped binary's link options
#   (cmake/ShippedCompileOptions.cmake, cmake/ShippedLinkOptions.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/SystemDlls.cmake)

# The objects of one DLL, compiled for the link to make one unit of them.
function(zeruviva_dll_one_unit target)
  target_compile_options(${target} PRIVATE -flto)
endfunction()

function(zeruviva_dll_link_options target)
  zeruviva_dll_compile_options(${target})
  zeruviva_dll_one_unit(${target})
  zeruviva_shipped_compile_options(${target})
  if(ZERUVIVA_ARCH STREQUAL x86)
    set(entry _DllMain@12)
  else()
    set(entry DllMain)
  endif()
  target_link_options(${target} PRIVATE
    -flto -nostartfiles -nostdlib
    -Wl,--entry,${entry} -Wl,--gc-sections -Wl,--kill-at)
  zeruviva_shipped_link_options(${target} windows)
  if(NOT ZERUVIVA_ARCH STREQUAL arm64)  # ARM64's come from zeruviva_arm64_imports
    target_link_libraries(${target} PRIVATE ${ZERUVIVA_SYSTEM_DLLS})
  endif()
endfunction()
