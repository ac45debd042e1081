# ZERUVIVA_BUILD: which build this is, beyond its version. Each program file's version
# resource carries it, and launchpdf compares the library's with its own: two builds of one
# version may decide otherwise. It is the commit the tree was configured from, with
# "+changes" when tracked files differ from it, or "unknown" outside a git checkout. A
# release is made from a clean clone, so every build of one commit names the same.
find_package(Git QUIET)
set(ZERUVIVA_BUILD unknown)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE commit
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND commit)
    set(ZERUVIVA_BUILD ${commit})
    execute_process(COMMAND ${GIT_EXECUTABLE} status --porcelain --untracked-files=no
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE changes ERROR_QUIET)
    if(changes)
      string(APPEND ZERUVIVA_BUILD "+changes")
    endif()
  endif()
endif()
