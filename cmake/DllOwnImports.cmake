# zeruviva_dll_own_imports_header(PATH): writes PATH, a C header whose ZV_DLL_OWN_IMPORTS is
# the list of "DLL:function" texts zeruviva.dll of this architecture imports, read from
# release/dll-facts (dll_own_imports_*), the one list the binary gate holds the DLL to. The
# shipped check holds a DLL it is given to the same list.
function(zeruviva_dll_own_imports_header path)
  # As the shell reads release/dll-facts (cmake/ImportLibraries.cmake), every name in it
  # expanded.
  set(imports ${ZERUVIVA_DLL_IMPORTS})
  set(body "")
  foreach(import ${imports})
    if(NOT import STREQUAL "")
      string(APPEND body "    \"${import}\", \\\n")
    endif()
  endforeach()
  set(text "/* Written by cmake/DllOwnImports.cmake from release/dll-facts: what zeruviva.dll for ${ZERUVIVA_ARCH} imports. */
#define ZV_DLL_OWN_IMPORTS \\\n${body}    NULL\n")
  file(CONFIGURE OUTPUT ${path} CONTENT "${text}" @ONLY)
endfunction()
