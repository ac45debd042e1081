# ZERUVIVA_SYSTEM_DLLS: the system DLLs zeruviva.dll links against, the only ones it may
# import (kernel32, user32, ...), and ZERUVIVA_PROGRAM_DLLS, the ones launchpdf.exe and the
# test programs may import besides. Both are read from release/dll-facts, where the
# binary gate and bench/run read them too. Included by the toolchain files and the project.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../release/dll-facts zeruviva_dll_facts
  REGEX "^(dll|program)_system_imports=")
foreach(line ${zeruviva_dll_facts})
  string(REGEX REPLACE "^(dll|program)_system_imports=\"(.*)\"$" "\\1;\\2" fact "${line}")
  list(POP_FRONT fact who)
  string(REPLACE ".dll" "" fact "${fact}")
  separate_arguments(fact)
  if(who STREQUAL dll)
    set(ZERUVIVA_SYSTEM_DLLS ${fact})
  else()
    set(ZERUVIVA_PROGRAM_DLLS ${fact})
  endif()
endforeach()
