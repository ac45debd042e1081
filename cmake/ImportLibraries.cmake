# The import libraries of the Windows build: those of the system DLLs on ARM64, which
# mingw-w64 10 does not ship, and zeruviva.dll's own two, for mingw and for the Microsoft
# toolchain. Included by the project once ZERUVIVA_ARCH is known.
#
#   zeruviva_arm64_imports(TARGET)           on ARM64, TARGET links the system DLLs' libraries
#   zeruviva_import_libraries(TARGET DEF)    TARGET's import libraries, made from DEF
#   ZERUVIVA_MSVC_IMPORT_LIBRARY             where the Microsoft toolchain's one is written
#   ZERUVIVA_LLVM_MACHINE                    llvm-dlltool's options for the architecture
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/SystemDlls.cmake)
find_program(ZERUVIVA_LLVM_DLLTOOL NAMES llvm-dlltool-16 llvm-dlltool REQUIRED)
if(NOT ZERUVIVA_ARCH STREQUAL arm64)
  find_program(ZERUVIVA_DLLTOOL NAMES ${ZERUVIVA_MINGW_PREFIX}-dlltool dlltool REQUIRED)
endif()
# On x86 the import library keeps the __stdcall decoration that callers of the header's
# declaration link against (_LaunchPDF@4, __imp__LaunchPDF@4), and imports by the plain
# name the DLL exports: llvm-dlltool's -k, GNU dlltool's --kill-at.
if(ZERUVIVA_ARCH STREQUAL x64)
  set(ZERUVIVA_LLVM_MACHINE -m i386:x86-64)
elseif(ZERUVIVA_ARCH STREQUAL arm64)
  set(ZERUVIVA_LLVM_MACHINE -m arm64)
else()
  set(ZERUVIVA_LLVM_MACHINE -m i386 -k)
endif()
set(ZERUVIVA_MSVC_IMPORT_LIBRARY ${CMAKE_BINARY_DIR}/lib/zeruviva.lib)

# ZERUVIVA_DLL_IMPORTS: the functions zeruviva.dll imports on this architecture, each as
# DLL:function, and ZERUVIVA_DLL_LINK_IMPORTS, those its link resolves (the same but where
# release/dll-facts says otherwise), from release/dll-facts, their one list.
set(zeruviva_dll_facts ${PROJECT_SOURCE_DIR}/release/dll-facts)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zeruviva_dll_facts})
execute_process(COMMAND bash -c
  "source \"$0\" && echo $dll_own_imports_${ZERUVIVA_ARCH} && echo \${dll_link_imports_${ZERUVIVA_ARCH}:-$dll_own_imports_${ZERUVIVA_ARCH}}"
  ${zeruviva_dll_facts}
  OUTPUT_VARIABLE imports OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" imports "${imports}")
list(GET imports 0 ZERUVIVA_DLL_IMPORTS)
list(GET imports 1 ZERUVIVA_DLL_LINK_IMPORTS)
separate_arguments(ZERUVIVA_DLL_IMPORTS)
separate_arguments(ZERUVIVA_DLL_LINK_IMPORTS)

# ARM64: the system DLLs' import libraries, each made from a list of the DLL's functions
# (ZERUVIVA_DLL_LINK_IMPORTS) and of what the programs built beside it import besides
# (cmake/arm64-imports/DLL.def, where they need more).
if(ZERUVIVA_ARCH STREQUAL arm64)
  set(arm64_imports ${CMAKE_BINARY_DIR}/arm64-imports)
  set(arm64_libraries)
  foreach(dll ${ZERUVIVA_SYSTEM_DLLS})
    set(functions)
    foreach(import ${ZERUVIVA_DLL_LINK_IMPORTS})
      string(REGEX MATCH "^([^:]+)\\.dll:(.+)$" import "${import}")
      string(TOLOWER "${CMAKE_MATCH_1}" from)
      if(from STREQUAL dll)
        list(APPEND functions ${CMAKE_MATCH_2})
      endif()
    endforeach()
    set(programs_def ${PROJECT_SOURCE_DIR}/cmake/arm64-imports/${dll}.def)
    if(EXISTS ${programs_def})
      set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${programs_def})
      file(STRINGS ${programs_def} listed REGEX "^    [A-Za-z_]")
      foreach(function ${listed})
        string(STRIP "${function}" function)
        list(APPEND functions ${function})
      endforeach()
    endif()
    list(REMOVE_DUPLICATES functions)
    list(SORT functions)
    list(JOIN functions "\n    " exports)
    set(def ${arm64_imports}/${dll}.def)
    file(CONFIGURE OUTPUT ${def} CONTENT "LIBRARY ${dll}.dll\nEXPORTS\n    ${exports}\n" @ONLY)
    add_custom_command(OUTPUT ${arm64_imports}/lib${dll}.a
      COMMAND ${CMAKE_COMMAND} -E make_directory ${arm64_imports}
      COMMAND ${ZERUVIVA_LLVM_DLLTOOL} ${ZERUVIVA_LLVM_MACHINE} -d ${def} -l ${arm64_imports}/lib${dll}.a
      DEPENDS ${def} VERBATIM)
    list(APPEND arm64_libraries ${arm64_imports}/lib${dll}.a)
  endforeach()
  add_custom_target(zeruviva_arm64_imports DEPENDS ${arm64_libraries})
endif()

# A target's system import libraries on ARM64, named by their paths relative to the folder the
# link runs in, as the linker records them in the PDB: the same in every build tree.
function(zeruviva_arm64_imports target)
  if(ZERUVIVA_ARCH STREQUAL arm64)
    add_dependencies(${target} zeruviva_arm64_imports)
    foreach(dll ${ZERUVIVA_SYSTEM_DLLS})
      file(RELATIVE_PATH library ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_BINARY_DIR}/arm64-imports/lib${dll}.a)
      target_link_options(${target} PRIVATE ${library})
    endforeach()
  endif()
endfunction()

# The DLL's import libraries, written after its link from its module definition: the one
# the linker writes names LaunchPDF undecorated, which callers of the x86 __stdcall
# declaration do not link against.
function(zeruviva_import_libraries target def)
  # The mingw import library: GNU dlltool's where binutils has the target, else LLVM's,
  # which writes the same format. dlltool names the library's internal symbols after the
  # output's path: it runs in the output's folder, and a name without a folder keeps build
  # paths out of it.
  if(ZERUVIVA_ARCH STREQUAL arm64)
    set(gnu_import_library ${ZERUVIVA_LLVM_DLLTOOL} ${ZERUVIVA_LLVM_MACHINE} -d ${def}
      -D zeruviva.dll -l $<TARGET_LINKER_FILE_NAME:${target}>)
  else()
    set(gnu_import_library ${ZERUVIVA_DLLTOOL} --def ${def}
      --dllname zeruviva.dll --kill-at --output-lib $<TARGET_LINKER_FILE_NAME:${target}>)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E chdir $<TARGET_LINKER_FILE_DIR:${target}> ${gnu_import_library}
    # The Microsoft toolchain's, from the same module definition.
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/lib
    COMMAND ${ZERUVIVA_LLVM_DLLTOOL} ${ZERUVIVA_LLVM_MACHINE} -d ${def} -l ${ZERUVIVA_MSVC_IMPORT_LIBRARY}
    BYPRODUCTS ${ZERUVIVA_MSVC_IMPORT_LIBRARY}
    VERBATIM)
endfunction()
