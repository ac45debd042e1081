# zeruviva's CMake package, installed beside the library:
#
#   find_package(zeruviva 1.0 REQUIRED)
#   target_link_libraries(host PRIVATE zeruviva::zeruviva)
#
# zeruviva::zeruviva is the DLL, the import library for the consumer's toolchain (zeruviva.lib
# for the Microsoft toolchain, libzeruviva.dll.a for mingw) and the folder of zeruviva.h.
# zeruvivaConfigVersion.cmake beside it refuses a package of the other architecture.
get_filename_component(_zeruviva_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET zeruviva::zeruviva)
  add_library(zeruviva::zeruviva SHARED IMPORTED)
  if(MSVC OR CMAKE_C_SIMULATE_ID STREQUAL "MSVC" OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC")
    set(_zeruviva_implib "${_zeruviva_prefix}/lib/zeruviva.lib")
  else()
    set(_zeruviva_implib "${_zeruviva_prefix}/lib/libzeruviva.dll.a")
  endif()
  set_target_properties(zeruviva::zeruviva PROPERTIES
    IMPORTED_LOCATION "${_zeruviva_prefix}/bin/zeruviva.dll"
    IMPORTED_IMPLIB "${_zeruviva_implib}"
    INTERFACE_INCLUDE_DIRECTORIES "${_zeruviva_prefix}/include")
  unset(_zeruviva_implib)
endif()
unset(_zeruviva_prefix)
