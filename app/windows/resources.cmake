# The Windows resources of a program: the version resource (2.0.9.33 from
# project()), and for the window the application icon, rendered from the SVG on
# the build host, and the manifest that asks for elevation at start.
#   trovix_windows_resources(TARGET NAME DESCRIPTION [WINDOW])
function(trovix_windows_resources target name description)
    cmake_parse_arguments(R "WINDOW" "" "" ${ARGN})
    set(TROVIX_RC_NAME ${name})
    set(TROVIX_RC_FILE ${name}.exe)
    set(TROVIX_RC_DESCRIPTION ${description})
    set(TROVIX_RC_EXTRA "")
    if(R_WINDOW)
        set(ico ${CMAKE_CURRENT_BINARY_DIR}/${name}.ico)
        set(svg ${PROJECT_SOURCE_DIR}/resources/images/app/trovix.svg)
        add_custom_command(OUTPUT ${ico}
            COMMAND ${TROVIX_HOST_SVGRENDER} --ico ${ico} ${svg} 16 24 32 48 64 128 256
            DEPENDS ${svg}
            VERBATIM)
        set(manifest ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/trovix.manifest)
        set(TROVIX_RC_EXTRA "IDI_ICON1 ICON \"${ico}\"\nCREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${manifest}\"")
        set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}.rc
            PROPERTIES OBJECT_DEPENDS "${ico};${manifest}")
        target_sources(${target} PRIVATE ${ico})
    endif()
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/version.rc.in
        ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
endfunction()
