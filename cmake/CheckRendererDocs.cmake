# Checks that the README's renderer section and `halcyne-render --help` name the same options,
# and that the manual names no option the renderer lacks. The man page needs no check here: it
# is made from --help when the package is built.
#
#   cmake -DRENDERER=<halcyne-render> -DREADME=README.md -DMANUAL=docs/MANUAL.md -P CheckRendererDocs.cmake

cmake_minimum_required(VERSION 3.22)

foreach(required RENDERER README MANUAL)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "CheckRendererDocs.cmake needs -D${required}=...")
    endif()
endforeach()

# The distinct long options (--name) in a text.
function(options_in text out)
    string(REGEX MATCHALL "--[a-z][a-z0-9-]*[a-z0-9]" found "${text}")
    if(found)
        list(REMOVE_DUPLICATES found)
        list(SORT found)
    endif()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The lines of a Markdown file under the heading `title`, up to the next second-level heading.
function(markdown_section file title out)
    file(STRINGS "${file}" lines)
    set(inside FALSE)
    set(found FALSE)
    set(section "")
    foreach(line IN LISTS lines)
        if(line STREQUAL title)
            set(inside TRUE)
            set(found TRUE)
        elseif(inside AND line MATCHES "^## ")
            break()
        elseif(inside)
            string(APPEND section "${line}\n")
        endif()
    endforeach()
    if(NOT found)
        message(FATAL_ERROR "${file} has no \"${title}\" section")
    endif()
    set(${out} "${section}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND "${RENDERER}" --help
    OUTPUT_VARIABLE help RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "halcyne-render --help failed (${status}): ${errors}")
endif()
options_in("${help}" help_options)
if(NOT help_options)
    message(FATAL_ERROR "halcyne-render --help lists no options:\n${help}")
endif()

# A document may also name --help itself, which the help text need not list.
set(known_options ${help_options} --help)

markdown_section("${README}" "## The renderer" readme_section)
options_in("${readme_section}" readme_options)

file(READ "${MANUAL}" manual)
string(REGEX REPLACE "<!--.*-->" "" manual "${manual}")   # the regeneration note names the manual tool's own options
options_in("${manual}" manual_options)

set(problems "")
foreach(option IN LISTS help_options)
    if(NOT option IN_LIST readme_options)
        string(APPEND problems "  README.md, section \"The renderer\", does not mention ${option}, which --help lists\n")
    endif()
endforeach()
foreach(option IN LISTS readme_options)
    if(NOT option IN_LIST known_options)
        string(APPEND problems "  README.md, section \"The renderer\", mentions ${option}, which --help does not list\n")
    endif()
endforeach()
foreach(option IN LISTS manual_options)
    if(NOT option IN_LIST known_options)
        string(APPEND problems "  docs/MANUAL.md mentions ${option}, which --help does not list\n")
    endif()
endforeach()

list(JOIN help_options " " listed)
if(problems)
    message(FATAL_ERROR "The renderer's documents and its --help disagree:\n${problems}--help lists: ${listed}")
endif()
message(STATUS "README.md and docs/MANUAL.md agree with halcyne-render --help: ${listed}")
