# The main window and what it hands to the desktop.
add_library(trovix_mainwindow STATIC
    FR_Main.h FR_Main.cpp
    uInputDialogs.h uInputDialogs.cpp
    uNetworkSettingsDialog.h uNetworkSettingsDialog.cpp
    uIconImage.h uIconImage.cpp
    uShellOpen.h uShellOpen.cpp uShellOpen_${TROVIX_PLATFORM}.cpp)
target_include_directories(trovix_mainwindow PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(trovix_mainwindow
    PUBLIC trovix_engine trovix_presentation Qt6::Widgets
    PRIVATE trovix_about trovix_version trovix_artwork trovix_msg trovix_flags)
