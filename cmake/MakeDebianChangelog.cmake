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

# Debian's changelog lines stay within 80 columns: each item is rewrapped at its spaces, "  * "
# before its first line and four spaces before the others. A word longer than a line keeps a
# line of its own.
set(line_width 80)
set(item "")

macro(flush_item)
    if(NOT item STREQUAL "")
        # The words become a list: keep the item's own semicolons out of its separators.
        string(REPLACE ";" "<semicolon>" escaped "${item}")
        string(REGEX MATCHALL "[^ ]+" words "${escaped}")
        set(prefix "  * ")
        set(current "")
        foreach(word IN LISTS words)
            string(REPLACE "<semicolon>" ";" word "${word}")
            if(current STREQUAL "")
                set(candidate "${prefix}${word}")
            else()
                set(candidate "${current} ${word}")
            endif()
            string(LENGTH "${candidate}" candidate_length)
            if(candidate_length GREATER line_width AND NOT current STREQUAL "")
                string(APPEND entries "${current}\n")
                set(prefix "    ")
                set(current "${prefix}${word}")
            else()
                set(current "${candidate}")
            endif()
        endforeach()
        string(APPEND entries "${current}\n")
        set(item "")
    endif()
endmacro()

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
        flush_item()
        set(item "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  +(.*)")
        string(APPEND item " ${CMAKE_MATCH_1}")
    endif()
endforeach()
flush_item()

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
