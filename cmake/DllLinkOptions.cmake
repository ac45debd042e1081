# How a zeruviva DLL is compiled and linked for Windows: zeruviva.dll itself, and the floor
# DLL that bench/run builds beside it (the same imports, an empty body) to measure against.
#
# - No start-up code: -nostartfiles -nostdlib, with the PE entry point the DLL's own DllMain;
#   the C runtime functions come from msvcrt.dll, which initialises itself. Nothing of
#   libgcc or libstdc++ is linked: the code needs neither.
# - Only system DLLs: the import libraries of msvcrt, kernel32, user32, shell32 and ole32.
# - Small: functions and data in sections of their own, the unused ones collected; on x86
#   no unwind tables (nothing unwinds); x64 keeps its .pdata, which Windows needs to walk
#   the stack through any function.
# - Hardened: ASLR (dynamic base with relocations; x64 also high-entropy addresses), DEP
#   (NX compatible), on x86 NO_SEH (the image has no exception handlers, and GNU ld cannot
#   write a SafeSEH table); subsystem Windows GUI, for Windows 7 (6.1) and later; time stamp
#   zero, so that two builds of one commit give the same bytes. The PE checksum is written
#   after the link (cmake/pe-checksum.sh).

# For every object that goes into a DLL. The stack protector guards every function with an
# array on its stack, the settings value area and the full-path area among them; its guard
# and failure handler are host/StackGuard.cpp, as there is no runtime library to bring them.
function(zeruviva_dll_compile_options target)
  target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections
    -fstack-protector)
  if(ZERUVIVA_ARCH STREQUAL x86)
    target_compile_options(${target} PRIVATE -fno-asynchronous-unwind-tables -fno-unwind-tables)
  endif()
endfunction()

function(zeruviva_dll_link_options target)
  zeruviva_dll_compile_options(${target})
  if(ZERUVIVA_ARCH STREQUAL x86)
    set(entry _DllMain@12)
    set(arch_options -Wl,--no-seh)
  else()
    set(entry DllMain)
    set(arch_options -Wl,--high-entropy-va)
  endif()
  target_link_options(${target} PRIVATE
    -nostartfiles -nostdlib -s
    -Wl,--entry,${entry} -Wl,--gc-sections -Wl,--kill-at
    -Wl,--dynamicbase -Wl,--nxcompat ${arch_options}
    -Wl,--subsystem,windows:6.1 -Wl,--major-os-version,6 -Wl,--minor-os-version,1
    -Wl,--no-insert-timestamp)
  target_link_libraries(${target} PRIVATE msvcrt kernel32 user32 shell32 ole32)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/pe-checksum.sh $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
