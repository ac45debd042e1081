# zeruviva_version_resource(TARGET FILENAME DESCRIPTION DLL|APP): a version resource for a
# Windows program file, from launcher/VersionResource.rc.in and the project's version.
function(zeruviva_version_resource target filename description kind)
  set(ZERUVIVA_RC_FILENAME ${filename})
  set(ZERUVIVA_RC_DESCRIPTION ${description})
  if(kind STREQUAL DLL)
    set(ZERUVIVA_RC_FILETYPE VFT_DLL)
  else()
    set(ZERUVIVA_RC_FILETYPE VFT_APP)
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/launcher/VersionResource.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
