# The program's version text: Qt Core only, so the command-line tools can use it.
add_library(trovix_version STATIC
    ${CMAKE_CURRENT_LIST_DIR}/file_version.h
    ${CMAKE_CURRENT_LIST_DIR}/file_version.cpp)
target_include_directories(trovix_version PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(trovix_version PUBLIC Qt6::Core PRIVATE trovix_flags)

# The About window.
add_library(trovix_about STATIC
    ${CMAKE_CURRENT_LIST_DIR}/about_window.h
    ${CMAKE_CURRENT_LIST_DIR}/about_window.cpp)
target_include_directories(trovix_about PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(trovix_about PUBLIC Qt6::Widgets trovix_version
    PRIVATE trovix_artwork trovix_flags)
