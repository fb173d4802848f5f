cmake_minimum_required(VERSION 3.22)

# Holds the layers of source/ (run as cmake -DSOURCE=<dir> -P CheckLayers.cmake):
#   audio/  (the DSP and the engine) knows no frame, no files and no screen; its build holds the
#           first part too, since source/audio is its only project include root
#   params/ (the parameter table) knows no processor, no state and no screen, and no files
#   state/  (the state blob, the presets, the user settings) knows no screen
#   edit/   (the undo history and the A/B compare) knows no screen
# A layer may include the folders and JUCE modules listed for it and nothing else of ours.

if(NOT SOURCE)
    message(FATAL_ERROR "usage: cmake -DSOURCE=<source dir> -P CheckLayers.cmake")
endif()

set(failures "")

# layer  allowed project folders  allowed JUCE modules  words that must not appear
function(check_layer layer folders modules forbidden)
    file(GLOB_RECURSE files "${SOURCE}/${layer}/*.h" "${SOURCE}/${layer}/*.cpp")
    foreach(file IN LISTS files)
        file(RELATIVE_PATH shown "${SOURCE}" "${file}")
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS includes)
            if(line MATCHES "#[ \t]*include[ \t]*\"([^\"/]+)/")
                list(FIND folders "${CMAKE_MATCH_1}" found)
                if(found EQUAL -1)
                    list(APPEND failures "${shown} includes \"${CMAKE_MATCH_1}/...\"")
                endif()
            elseif(line MATCHES "#[ \t]*include[ \t]*<(juce_[a-z_]+)/")
                list(FIND modules "${CMAKE_MATCH_1}" found)
                if(found EQUAL -1)
                    list(APPEND failures "${shown} includes <${CMAKE_MATCH_1}>")
                endif()
            elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"" AND NOT CMAKE_MATCH_1 STREQUAL "BinaryData.h")
                list(APPEND failures "${shown} includes \"${CMAKE_MATCH_1}\" by name, not by its folder")
            endif()
        endforeach()
        if(forbidden)
            file(STRINGS "${file}" uses REGEX "${forbidden}")
            foreach(use IN LISTS uses)
                string(STRIP "${use}" use)
                list(APPEND failures "${shown} uses what its layer must not know: ${use}")
            endforeach()
        endif()
    endforeach()
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

set(files_words "juce::(File|FileInputStream|FileOutputStream|TemporaryFile|DirectoryIterator)[^A-Za-z]")
check_layer(audio  "dsp;engine"                  "juce_core;juce_audio_basics" "${files_words}")
check_layer(params "params;dsp;engine"           "juce_core;juce_audio_processors" "${files_words}|AudioProcessor[^V]|juce::Component")
check_layer(state  "state;params;dsp;engine"     "juce_core;juce_audio_processors" "juce::Component|juce::Graphics")
check_layer(edit   "edit;state;params;dsp;engine" "juce_core;juce_audio_processors" "juce::Component|juce::Graphics")

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "The layers of source/ do not hold:\n  ${text}")
endif()
message(STATUS "The layers of source/ hold")
