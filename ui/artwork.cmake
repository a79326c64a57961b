# The pictures of the windows: hand-drawn SVG under resources/images, compiled in
# as Qt resources (":/images/tree/module.svg" and so on), and their loader.
add_library(trovix_artwork STATIC uArtwork.h uArtwork.cpp)
target_include_directories(trovix_artwork PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(trovix_artwork PUBLIC Qt6::Gui Qt6::Svg PRIVATE trovix_flags)
qt_add_resources(trovix_artwork "artwork"
    PREFIX "/images"
    BASE ${PROJECT_SOURCE_DIR}/resources/images
    FILES
        ${PROJECT_SOURCE_DIR}/resources/images/tree/unrecognized-group.svg
        ${PROJECT_SOURCE_DIR}/resources/images/tree/module-unanswered.svg
        ${PROJECT_SOURCE_DIR}/resources/images/tree/module.svg
        ${PROJECT_SOURCE_DIR}/resources/images/tree/adapter.svg
        ${PROJECT_SOURCE_DIR}/resources/images/tree/connection.svg
        ${PROJECT_SOURCE_DIR}/resources/images/tree/row-connection.svg
        ${PROJECT_SOURCE_DIR}/resources/images/tree/row-module.svg
        ${PROJECT_SOURCE_DIR}/resources/images/tree/row-device.svg
        ${PROJECT_SOURCE_DIR}/resources/images/tree/module-unknown.svg
        ${PROJECT_SOURCE_DIR}/resources/images/tree/connection-empty.svg
        ${PROJECT_SOURCE_DIR}/resources/images/iconbar/background.svg
        ${PROJECT_SOURCE_DIR}/resources/images/iconbar/find.svg
        ${PROJECT_SOURCE_DIR}/resources/images/iconbar/find-hover.svg
        ${PROJECT_SOURCE_DIR}/resources/images/iconbar/settings.svg
        ${PROJECT_SOURCE_DIR}/resources/images/iconbar/settings-hover.svg
        ${PROJECT_SOURCE_DIR}/resources/images/iconbar/info.svg
        ${PROJECT_SOURCE_DIR}/resources/images/iconbar/info-hover.svg
        ${PROJECT_SOURCE_DIR}/resources/images/iconbar/flag-pl.svg
        ${PROJECT_SOURCE_DIR}/resources/images/iconbar/flag-pl-hover.svg
        ${PROJECT_SOURCE_DIR}/resources/images/iconbar/flag-gb.svg
        ${PROJECT_SOURCE_DIR}/resources/images/iconbar/flag-gb-hover.svg
        ${PROJECT_SOURCE_DIR}/resources/images/iconbar/hourglass.svg
        ${PROJECT_SOURCE_DIR}/resources/images/about/background.svg
        ${PROJECT_SOURCE_DIR}/resources/images/about/logo.svg
        ${PROJECT_SOURCE_DIR}/resources/images/about/close.svg
        ${PROJECT_SOURCE_DIR}/resources/images/app/trovix.svg)
