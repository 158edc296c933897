# The program's version, said in one place: the newest entry of the package
# changelog (resources/desktop/changelog), unless the checkout stands on a
# release tag (vX.Y or vX.Y.Z), which wins. Everything else (--version, the
# Debian package, the man pages' footers, the AppStream releases, the Windows
# installer) takes KAVRO_VERSION from here.
#
# Sets KAVRO_VERSION (the full text, e.g. 1.1 or 1.2-rc1) and
# KAVRO_VERSION_NUMBERS (its leading numbers, for project()).

set(kavro_changelog ${CMAKE_CURRENT_LIST_DIR}/../resources/desktop/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kavro_changelog})
file(STRINGS ${kavro_changelog} kavro_changelog_head LIMIT_COUNT 1)
if(NOT kavro_changelog_head MATCHES "^kavro \\(([0-9][^)]*)\\)")
  message(FATAL_ERROR "resources/desktop/changelog: the first line is not \"kavro (VERSION) ...\"")
endif()
set(kavro_changelog_version ${CMAKE_MATCH_1})
set(KAVRO_VERSION ${kavro_changelog_version})

find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --exact-match --match "v[0-9]*" HEAD
                  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/..
                  OUTPUT_VARIABLE kavro_tag OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE kavro_tag_result)
  if(kavro_tag_result EQUAL 0 AND kavro_tag MATCHES "^v(.+)$")
    set(KAVRO_VERSION ${CMAKE_MATCH_1})
    if(NOT KAVRO_VERSION STREQUAL kavro_changelog_version)
      message(WARNING "Tag ${kavro_tag} but the changelog's newest entry is ${kavro_changelog_version}: "
                      "add the release to resources/desktop/changelog.")
    endif()
  endif()
endif()

string(REGEX MATCH "^[0-9]+(\\.[0-9]+)*" KAVRO_VERSION_NUMBERS ${KAVRO_VERSION})

# The changelog's entries as AppStream <release> lines, newest first.
file(STRINGS ${kavro_changelog} kavro_changelog_lines)
set(KAVRO_APPSTREAM_RELEASES "")
set(kavro_release_version "")
set(kavro_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(line IN LISTS kavro_changelog_lines)
  if(line MATCHES "^kavro \\(([^)]+)\\)")
    set(kavro_release_version ${CMAKE_MATCH_1})
  elseif(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) " AND kavro_release_version)
    set(day ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_3})
    list(FIND kavro_months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1")
    if(month LESS 10)
      set(month 0${month})
    endif()
    if(day LESS 10)
      set(day 0${day})
    endif()
    string(APPEND KAVRO_APPSTREAM_RELEASES
           "    <release version=\"${kavro_release_version}\" date=\"${year}-${month}-${day}\"/>\n")
    set(kavro_release_version "")
  endif()
endforeach()
string(REGEX REPLACE "\n$" "" KAVRO_APPSTREAM_RELEASES "${KAVRO_APPSTREAM_RELEASES}")
