# zeruviva_dll_own_imports_header(PATH): writes PATH, a C header whose ZV_DLL_OWN_IMPORTS is
# the list of "DLL:function" texts zeruviva.dll of this architecture imports, read from
# release/dll-facts (dll_own_imports_*), the one list the binary gate holds the DLL to. The
# shipped check holds a DLL it is given to the same list.
function(zeruviva_dll_own_imports_header path)
  file(READ ${PROJECT_SOURCE_DIR}/release/dll-facts facts)
  set(imports "$dll_own_imports_${ZERUVIVA_ARCH}")
  # Each name a variable's value stands for, until only the functions are left.
  while(imports MATCHES "\\$(dll_own_imports_[a-z0-9]+)")
    set(name ${CMAKE_MATCH_1})
    if(NOT facts MATCHES "\n${name}=\"([^\"]*)\"")
      message(FATAL_ERROR "release/dll-facts has no ${name}")
    endif()
    string(REPLACE "$${name}" "${CMAKE_MATCH_1}" imports "${imports}")
  endwhile()
  string(REGEX REPLACE "[ \t\n]+" ";" imports "${imports}")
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
