# The pictures of the windows: hand-drawn SVG under resources/images, compiled in
# as Qt resources (":/images/tree/module.svg" and so on), and their loader.
# Without Qt Svg (the Windows build) the build host's trovix-svgrender
# (TROVIX_HOST_SVGRENDER) renders each to PNG at 1x and 2x, compiled in instead
# as ":/images/tree/module.png" and "module@2x.png".
set(TROVIX_ARTWORK
    tree/unrecognized-group.svg
    tree/module-unanswered.svg
    tree/module.svg
    tree/adapter.svg
    tree/connection.svg
    tree/row-connection.svg
    tree/row-module.svg
    tree/row-device.svg
    tree/module-unknown.svg
    tree/connection-empty.svg
    tree/mark-conflict.svg
    tree/mark-asking.svg
    tree/mark-no-answer.svg
    iconbar/background.svg
    iconbar/find.svg
    iconbar/find-hover.svg
    iconbar/settings.svg
    iconbar/settings-hover.svg
    iconbar/info.svg
    iconbar/info-hover.svg
    iconbar/flag-pl.svg
    iconbar/flag-pl-hover.svg
    iconbar/flag-gb.svg
    iconbar/flag-gb-hover.svg
    iconbar/hourglass.svg
    about/background.svg
    about/logo.svg
    about/close.svg
    app/trovix.svg)
add_library(trovix_artwork STATIC artwork.h artwork.cpp)
target_include_directories(trovix_artwork PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
if(TARGET Qt6::Svg)
    target_sources(trovix_artwork PRIVATE artwork_render_svg.cpp)
    target_link_libraries(trovix_artwork PUBLIC Qt6::Gui Qt6::Svg PRIVATE trovix_flags)
    list(TRANSFORM TROVIX_ARTWORK PREPEND ${PROJECT_SOURCE_DIR}/resources/images/
        OUTPUT_VARIABLE _trovix_artwork_files)
    set(_trovix_artwork_base ${PROJECT_SOURCE_DIR}/resources/images)
else()
    target_sources(trovix_artwork PRIVATE artwork_render_png.cpp)
    target_link_libraries(trovix_artwork PUBLIC Qt6::Gui PRIVATE trovix_flags)
    set(_trovix_artwork_base ${CMAKE_CURRENT_BINARY_DIR}/artwork)
    set(_trovix_artwork_files)
    foreach(svg ${TROVIX_ARTWORK})
        string(REGEX REPLACE "\\.svg$" "" stem ${svg})
        set(source ${PROJECT_SOURCE_DIR}/resources/images/${svg})
        foreach(scale 1 2)
            if(scale EQUAL 1)
                set(png ${_trovix_artwork_base}/${stem}.png)
            else()
                set(png ${_trovix_artwork_base}/${stem}@${scale}x.png)
            endif()
            add_custom_command(OUTPUT ${png}
                COMMAND ${TROVIX_HOST_SVGRENDER} --scale ${scale} ${source} ${png}
                DEPENDS ${source}
                VERBATIM)
            list(APPEND _trovix_artwork_files ${png})
        endforeach()
    endforeach()
endif()
qt_add_resources(trovix_artwork "artwork"
    PREFIX "/images"
    BASE ${_trovix_artwork_base}
    FILES ${_trovix_artwork_files})
