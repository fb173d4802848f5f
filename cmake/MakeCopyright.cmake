# Writes the package's copyright file (Debian's machine-readable format): the hand-written
# paragraphs of packaging/copyright.in, with a paragraph for each font family in resources/fonts
# and the SIL Open Font License text taken from the OFL-<Family>.txt files beside the fonts.
#
#   cmake -DTEMPLATE=packaging/copyright.in -DFONTS_DIR=resources/fonts -DCONTACT="Name <mail>"
#         -DOUTPUT=<file> -P MakeCopyright.cmake

cmake_minimum_required(VERSION 3.22)

foreach(required TEMPLATE FONTS_DIR CONTACT OUTPUT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "MakeCopyright.cmake needs -D${required}=...")
    endif()
endforeach()

# A text as the continuation lines of a field: each line indented by one space, empty lines as " .".
function(as_field_lines text out)
    string(REPLACE "\r" "" text "${text}")
    string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
    string(REGEX REPLACE "\n+$" "" text "${text}")
    string(REPLACE ";" "\\;" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(result "")
    foreach(line IN LISTS lines)
        if(line STREQUAL "")
            string(APPEND result " .\n")
        else()
            string(APPEND result " ${line}\n")
        endif()
    endforeach()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

file(GLOB licence_files "${FONTS_DIR}/OFL-*.txt")
list(SORT licence_files)
if(NOT licence_files)
    message(FATAL_ERROR "no OFL-<Family>.txt files in ${FONTS_DIR}")
endif()

set(paragraphs "")
set(licence_text "")
foreach(licence_file IN LISTS licence_files)
    get_filename_component(name "${licence_file}" NAME_WE)
    string(REGEX REPLACE "^OFL-" "" family "${name}")

    file(GLOB fonts RELATIVE "${FONTS_DIR}" "${FONTS_DIR}/${family}-*.ttf" "${FONTS_DIR}/${family}-*.otf")
    list(SORT fonts)
    if(NOT fonts)
        message(FATAL_ERROR "${licence_file} names no font: expected ${family}-*.ttf beside it")
    endif()

    file(STRINGS "${licence_file}" first_line LIMIT_COUNT 1)
    string(REGEX REPLACE "^Copyright[ ]+(\\([cC]\\)[ ]*)?" "" holder "${first_line}")
    string(REGEX REPLACE "[ .]+$" "" holder "${holder}")

    string(APPEND paragraphs "Files:")
    foreach(font IN LISTS fonts)
        string(APPEND paragraphs " resources/fonts/${font}")
    endforeach()
    string(APPEND paragraphs "\nCopyright: ${holder}\nLicense: OFL-1.1\nComment: Compiled into the plug-ins and the Standalone for the editor's text.\n\n")

    # Every family carries the same licence; its text follows the notice at the top of the file.
    if(licence_text STREQUAL "")
        file(READ "${licence_file}" whole)
        string(FIND "${whole}" "SIL OPEN FONT LICENSE" start)
        if(start LESS 0)
            message(FATAL_ERROR "${licence_file} does not hold the licence text")
        endif()
        string(SUBSTRING "${whole}" ${start} -1 body)
        as_field_lines("${body}" licence_text)
    endif()
endforeach()

string(APPEND paragraphs "License: OFL-1.1\n${licence_text}\n")

file(READ "${TEMPLATE}" template)
string(REPLACE "@FONT_PARAGRAPHS@\n" "${paragraphs}" content "${template}")
string(REPLACE "@UPSTREAM_CONTACT@" "${CONTACT}" content "${content}")
file(WRITE "${OUTPUT}" "${content}")
