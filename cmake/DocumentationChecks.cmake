# Tests that keep the documents in step with the code.
#
# In the default run:
#   docs.manual_up_to_date            docs/MANUAL.md and docs/signal-flow.svg are what
#                                     halcyne-manual writes from the code
#   docs.presets_up_to_date           docs/PRESETS.md is what halcyne-presetdoc writes from the
#                                     compiled-in factory presets
#   docs.renderer_options_documented  the README's renderer section names every option that
#                                     `halcyne-render --help` lists and no other; the manual
#                                     names no option the renderer lacks
#
# Labelled "package" (run after scripts/package.sh: ctest -L package; skipped while the build
# directory holds no package newer than the renderer):
#   package.install_and_run           unpacks the .deb, loads its VST3 and LV2 through the host
#                                     tests and renders with its renderer (scripts/package-test.sh)

if(NOT HALCYNE_BUILD_TESTS)
    return()
endif()

add_test(NAME docs.manual_up_to_date
    COMMAND halcyne-manual --check "${PROJECT_SOURCE_DIR}/docs")

add_test(NAME docs.presets_up_to_date
    COMMAND halcyne-presetdoc --check "${PROJECT_SOURCE_DIR}/docs")

add_test(NAME docs.renderer_options_documented
    COMMAND "${CMAKE_COMMAND}"
        "-DRENDERER=$<TARGET_FILE:halcyne-render>"
        "-DREADME=${PROJECT_SOURCE_DIR}/README.md"
        "-DMANUAL=${PROJECT_SOURCE_DIR}/docs/MANUAL.md"
        -P "${CMAKE_CURRENT_LIST_DIR}/CheckRendererDocs.cmake")

add_test(NAME package.install_and_run
    COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/package-test.sh"
        --deb "${PROJECT_BINARY_DIR}/${CPACK_DEBIAN_FILE_NAME}"
        --host-tests "$<TARGET_FILE:halcyne_host_tests>"
        --renderer "$<TARGET_FILE:halcyne-render>"
        --preset "${PROJECT_SOURCE_DIR}/examples/Showcase.hcnpreset")
set_tests_properties(package.install_and_run PROPERTIES
    LABELS package
    SKIP_RETURN_CODE 77
    TIMEOUT 900)
