# The Debian package for Linux (built by scripts/package.sh with CPack's DEB generator), the
# renderer's man page, and the checks that keep the manual, the man page and the README in step
# with the code. Included once from the top-level CMakeLists.txt, after the targets and tests.
#
# The package installs under /usr:
#   lib/vst3/Halcyne.vst3, lib/lv2/Halcyne.lv2       the plug-ins
#   bin/halcyne, bin/halcyne-render                   the Standalone and the renderer
#   share/applications, share/icons/hicolor           the Standalone's menu entry and icon
#   share/man/man1                                    halcyne.1, halcyne-render.1 (gzipped)
#   share/doc/halcyne                                 copyright, changelog, the manual, the preset list
#
# Installing for the current user stays with scripts/install.sh, which copies the artefacts and
# does not use these rules.

set(HALCYNE_PACKAGE_NAME halcyne)

# The maker, its address and homepage as the plug-in declares them (juce_add_plugin).
get_target_property(HALCYNE_MAKER Halcyne JUCE_COMPANY_NAME)
get_target_property(HALCYNE_MAKER_EMAIL Halcyne JUCE_COMPANY_EMAIL)
get_target_property(HALCYNE_MAKER_WEBSITE Halcyne JUCE_COMPANY_WEBSITE)
string(REGEX REPLACE "^mailto:" "" HALCYNE_MAKER_EMAIL "${HALCYNE_MAKER_EMAIL}")
if(NOT HALCYNE_MAKER_EMAIL MATCHES "^[^@ ]+@[^@ ]+$")
    message(WARNING "Packaging: the plug-in's COMPANY_EMAIL ('${HALCYNE_MAKER_EMAIL}') is no e-mail address; "
                    "the package's Maintainer field needs one")
endif()
set(HALCYNE_PACKAGE_MAINTAINER "${HALCYNE_MAKER} <${HALCYNE_MAKER_EMAIL}>")
set(HALCYNE_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(HALCYNE_PACKAGE_STAGING "${PROJECT_BINARY_DIR}/packaging")

# ---------------------------------------------------------------------------------------------
# Files made at build time: the renderer's man page (from its --help text, so the two always say
# the same), the copyright file and the Debian changelog. gzip -n leaves no time stamp.
find_program(HALCYNE_HELP2MAN help2man)
find_program(HALCYNE_GZIP gzip)

set(HALCYNE_PACKAGE_DOCS
    "${HALCYNE_PACKAGE_STAGING}/copyright"
    "${HALCYNE_PACKAGE_STAGING}/changelog.gz"
    "${HALCYNE_PACKAGE_STAGING}/halcyne.1.gz")

add_custom_command(OUTPUT "${HALCYNE_PACKAGE_STAGING}/copyright"
    COMMAND "${CMAKE_COMMAND}"
        "-DTEMPLATE=${HALCYNE_PACKAGING_DIR}/copyright.in"
        "-DFONTS_DIR=${PROJECT_SOURCE_DIR}/resources/fonts"
        "-DCONTACT=${HALCYNE_PACKAGE_MAINTAINER}"
        "-DOUTPUT=${HALCYNE_PACKAGE_STAGING}/copyright"
        -P "${CMAKE_CURRENT_LIST_DIR}/MakeCopyright.cmake"
    DEPENDS "${HALCYNE_PACKAGING_DIR}/copyright.in" "${CMAKE_CURRENT_LIST_DIR}/MakeCopyright.cmake"
    VERBATIM)

add_custom_command(OUTPUT "${HALCYNE_PACKAGE_STAGING}/changelog.gz"
    COMMAND "${CMAKE_COMMAND}"
        "-DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md"
        "-DVERSION=${PROJECT_VERSION}"
        "-DPACKAGE=${HALCYNE_PACKAGE_NAME}"
        "-DMAINTAINER=${HALCYNE_PACKAGE_MAINTAINER}"
        "-DOUTPUT=${HALCYNE_PACKAGE_STAGING}/changelog"
        -P "${CMAKE_CURRENT_LIST_DIR}/MakeDebianChangelog.cmake"
    COMMAND "${HALCYNE_GZIP}" -9 -n -f "${HALCYNE_PACKAGE_STAGING}/changelog"
    DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${CMAKE_CURRENT_LIST_DIR}/MakeDebianChangelog.cmake"
    VERBATIM)

add_custom_command(OUTPUT "${HALCYNE_PACKAGE_STAGING}/halcyne.1.gz"
    COMMAND "${CMAKE_COMMAND}" -E copy "${HALCYNE_PACKAGING_DIR}/halcyne.1" "${HALCYNE_PACKAGE_STAGING}/halcyne.1"
    COMMAND "${HALCYNE_GZIP}" -9 -n -f "${HALCYNE_PACKAGE_STAGING}/halcyne.1"
    DEPENDS "${HALCYNE_PACKAGING_DIR}/halcyne.1"
    VERBATIM)

if(HALCYNE_HELP2MAN)
    add_custom_command(OUTPUT "${HALCYNE_PACKAGE_STAGING}/halcyne-render.1.gz"
        COMMAND "${HALCYNE_HELP2MAN}" --no-info --section=1
            "--version-string=${PROJECT_VERSION}"
            "--name=run the Halcyne audio effect over audio files"
            "--source=${HALCYNE_MAKER}"
            "--include=${HALCYNE_PACKAGING_DIR}/halcyne-render.h2m"
            "--output=${HALCYNE_PACKAGE_STAGING}/halcyne-render.1"
            "$<TARGET_FILE:halcyne-render>"
        COMMAND "${HALCYNE_GZIP}" -9 -n -f "${HALCYNE_PACKAGE_STAGING}/halcyne-render.1"
        DEPENDS halcyne-render "${HALCYNE_PACKAGING_DIR}/halcyne-render.h2m"
        VERBATIM)
    list(APPEND HALCYNE_PACKAGE_DOCS "${HALCYNE_PACKAGE_STAGING}/halcyne-render.1.gz")
else()
    message(STATUS "Packaging: help2man not found; the package needs it for the renderer's man page "
                   "(scripts/package.sh installs it)")
endif()

add_custom_target(halcyne-package-docs DEPENDS ${HALCYNE_PACKAGE_DOCS})

# ---------------------------------------------------------------------------------------------
# Install rules. The bundles and programs are stripped on the way in, as Debian expects; shared
# objects are not executable.
set(HALCYNE_VST3_BUNDLE_DIR "$<GENEX_EVAL:$<TARGET_PROPERTY:Halcyne_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
set(HALCYNE_LV2_BUNDLE_DIR "$<GENEX_EVAL:$<TARGET_PROPERTY:Halcyne_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")

install(DIRECTORY "${HALCYNE_VST3_BUNDLE_DIR}" DESTINATION lib/vst3
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(DIRECTORY "${HALCYNE_LV2_BUNDLE_DIR}" DESTINATION lib/lv2
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(PROGRAMS "$<TARGET_FILE:Halcyne_Standalone>" DESTINATION bin RENAME halcyne)
install(PROGRAMS "$<TARGET_FILE:halcyne-render>" DESTINATION bin)

install(FILES "${HALCYNE_PACKAGING_DIR}/halcyne.desktop" DESTINATION share/applications)
foreach(size 48 128 256)
    install(FILES "${HALCYNE_PACKAGING_DIR}/icons/halcyne-${size}.png"
        DESTINATION "share/icons/hicolor/${size}x${size}/apps" RENAME halcyne.png)
endforeach()

install(FILES "${HALCYNE_PACKAGE_STAGING}/halcyne.1.gz" DESTINATION share/man/man1)
if(HALCYNE_HELP2MAN)
    install(FILES "${HALCYNE_PACKAGE_STAGING}/halcyne-render.1.gz" DESTINATION share/man/man1)
else()
    install(CODE "message(FATAL_ERROR \"help2man is needed for the renderer's man page: apt-get install help2man, then configure again\")")
endif()
install(FILES
        "${HALCYNE_PACKAGE_STAGING}/copyright"
        "${HALCYNE_PACKAGE_STAGING}/changelog.gz"
        "${PROJECT_SOURCE_DIR}/docs/MANUAL.md"
        "${PROJECT_SOURCE_DIR}/docs/signal-flow.svg"
        "${PROJECT_SOURCE_DIR}/docs/PRESETS.md"
    DESTINATION "share/doc/${HALCYNE_PACKAGE_NAME}")

set(HALCYNE_STRIP_PROGRAM "${CMAKE_STRIP}")
install(CODE "
    set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    file(GLOB plugins \"\${root}/lib/vst3/Halcyne.vst3/Contents/*-linux/*.so\" \"\${root}/lib/lv2/Halcyne.lv2/*.so\")
    foreach(binary IN LISTS plugins)
        execute_process(COMMAND \"${HALCYNE_STRIP_PROGRAM}\" --strip-unneeded --remove-section=.comment
                                --remove-section=.note \"\${binary}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    foreach(binary \"\${root}/bin/halcyne\" \"\${root}/bin/halcyne-render\")
        execute_process(COMMAND \"${HALCYNE_STRIP_PROGRAM}\" --remove-section=.comment --remove-section=.note
                                \"\${binary}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
")

# CPack installs without building everything first: scripts/package.sh builds exactly the targets
# the package holds, so a broken test or benchmark never blocks a package.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# ---------------------------------------------------------------------------------------------
# CPack: one binary package, halcyne_<version>_<arch>.deb, its dependencies read from the binaries.
execute_process(COMMAND dpkg --print-architecture
    OUTPUT_VARIABLE HALCYNE_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT HALCYNE_DEB_ARCHITECTURE)
    set(HALCYNE_DEB_ARCHITECTURE amd64)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${HALCYNE_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "${HALCYNE_MAKER}")
set(CPACK_PACKAGE_CONTACT "${HALCYNE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rhythm modulator, delay, reverb and shimmer audio effect")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Halcyne is a stereo audio effect with three stages in an order you choose:\n"
    "a tempo-synced or free-running rhythm modulator with auto-pan, a delay with\n"
    "ping-pong and tape mode, and a reverb or, switched exclusively against it,\n"
    "a shimmer that makes notes bloom into octaves.\n"
    "\n"
    "This package holds the VST3 and LV2 plug-ins, the Standalone application\n"
    "and halcyne-render, which runs the effect over audio files.")

set(CPACK_DEBIAN_FILE_NAME "${HALCYNE_PACKAGE_NAME}_${PROJECT_VERSION}_${HALCYNE_DEB_ARCHITECTURE}.deb")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${HALCYNE_DEB_ARCHITECTURE}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(HALCYNE_MAKER_WEBSITE)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${HALCYNE_MAKER_WEBSITE}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# JUCE opens the X11 libraries with dlopen, so dpkg-shlibdeps cannot see them; the editor and the
# Standalone need them. JACK is optional for the Standalone (it also plays through ALSA).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libjack-jackd2-0 | libjack0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)

# ---------------------------------------------------------------------------------------------
include("${CMAKE_CURRENT_LIST_DIR}/DocumentationChecks.cmake")
