# Runs at every build (cmake -P): the program's version from the project's
# tags, written to OUT_DIR/zqbp_version.h and OUT_DIR/version.txt. A file is
# rewritten only when its text changes, so an unchanged version rebuilds nothing.
#
# The version is a Debian version, so that packages made from later commits
# sort after earlier ones:
#   on tag v1.2                         1.2
#   15 commits after v1.2               1.2+15.gabc1234
#   no tag yet (BASE_VERSION 0.1)       0.1~612.gabc1234   (before 0.1 is tagged)
#   uncommitted changes                 ….dirty
#   no git history (a source tarball)   BASE_VERSION
# Inputs: SOURCE_DIR, OUT_DIR, BASE_VERSION.

set(version ${BASE_VERSION})
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --match "v[0-9]*" --long --dirty
                  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
                  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --always --abbrev=7 --dirty
                  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(described MATCHES "^v([0-9][0-9A-Za-z.+~]*)-([0-9]+)-g([0-9a-f]+)(-dirty)?$")
    set(version ${CMAKE_MATCH_1})
    if(NOT CMAKE_MATCH_2 EQUAL 0 OR CMAKE_MATCH_4)
      string(APPEND version "+${CMAKE_MATCH_2}.g${CMAKE_MATCH_3}")
    endif()
  elseif(count MATCHES "^[0-9]+$" AND commit MATCHES "^[0-9a-f]+")
    # No tag reachable: count the commits instead.
    string(REGEX REPLACE "-dirty$" "" hash ${commit})
    set(version "${BASE_VERSION}~${count}.g${hash}")
  endif()
  if(commit MATCHES "-dirty$")
    string(APPEND version ".dirty")
  endif()
endif()

file(CONFIGURE OUTPUT ${OUT_DIR}/version.txt CONTENT "${version}\n")
file(CONFIGURE OUTPUT ${OUT_DIR}/zqbp_version.h
     CONTENT "#pragma once\n// Written by cmake/version.cmake at every build.\n#define ZQBP_VERSION \"${version}\"\n")
