# Writes the package's changelog in Debian's format from this release's section of CHANGELOG.md
# (a "## VERSION — YYYY-MM-DD" heading followed by "- " items), so the two never disagree.
#
#   cmake -DCHANGELOG=CHANGELOG.md -DVERSION=0.1.59 -DPACKAGE=halcyne -DMAINTAINER="Name <mail>"
#         -DOUTPUT=<file> -P MakeDebianChangelog.cmake

cmake_minimum_required(VERSION 3.22)

foreach(required CHANGELOG VERSION PACKAGE MAINTAINER OUTPUT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "MakeDebianChangelog.cmake needs -D${required}=...")
    endif()
endforeach()

file(STRINGS "${CHANGELOG}" lines ENCODING UTF-8)

set(in_release FALSE)
set(found FALSE)
set(date "")
set(entries "")
string(REPLACE "." "\\." version_pattern "${VERSION}")

foreach(line IN LISTS lines)
    if(line MATCHES "^## ")
        if(in_release)
            break()
        endif()
        if(line MATCHES "^## ${version_pattern}[^0-9.]")
            set(in_release TRUE)
            set(found TRUE)
            if(line MATCHES "([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])")
                set(date "${CMAKE_MATCH_1}")
            endif()
        endif()
        continue()
    endif()

    if(NOT in_release)
        continue()
    endif()

    if(line MATCHES "^- (.*)")
        string(APPEND entries "  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  +(.*)")
        string(APPEND entries "    ${CMAKE_MATCH_1}\n")
    endif()
endforeach()

if(NOT found)
    message(FATAL_ERROR "${CHANGELOG} has no section for ${VERSION}: add a \"## ${VERSION} — YYYY-MM-DD\" heading with its changes")
endif()
if(date STREQUAL "")
    message(FATAL_ERROR "the ${VERSION} heading in ${CHANGELOG} has no date (YYYY-MM-DD)")
endif()
if(entries STREQUAL "")
    message(FATAL_ERROR "the ${VERSION} section of ${CHANGELOG} lists no changes")
endif()

# Debian wants an RFC 2822 date; the heading gives the day, the entry says noon UTC.
execute_process(COMMAND date -u -R -d "${date} 12:00:00 UTC"
                OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot turn ${date} into a changelog date")
endif()

file(WRITE "${OUTPUT}" "${PACKAGE} (${VERSION}) unstable; urgency=medium\n\n${entries}\n -- ${MAINTAINER}  ${stamp}\n")
