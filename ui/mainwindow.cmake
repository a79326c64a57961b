# The main window and what it hands to the desktop.
add_library(trovix_mainwindow STATIC
    main_window.h main_window.cpp main_window_commands.cpp
    reach_panel.h reach_panel.cpp reach_commands.cpp
    main_toolbar.h main_toolbar.cpp
    device_tree_model.h device_tree_model.cpp
    device_tree_view.h device_tree_view.cpp
    module_table_model.h module_table_model.cpp
    module_table_view.h module_table_view.cpp
    property_view.h property_view.cpp
    input_dialogs.h input_dialogs.cpp
    network_settings_dialog.h network_settings_dialog.cpp
    shell_open.h shell_open.cpp shell_open_${TROVIX_PLATFORM}.cpp)
target_include_directories(trovix_mainwindow PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(trovix_mainwindow
    PUBLIC trovix_engine trovix_presentation Qt6::Widgets
    PRIVATE trovix_about trovix_version trovix_artwork trovix_msg trovix_flags)
