# The main window, the start-up pieces and whole searches through the window; they
# run in network namespaces of their own (the window searches when it starts).
trovix_add_netns_test(tst_mainwindow
    SOURCES tst_mainwindow.cpp
    LIBS trovix_window_test_support trovix_mainwindow trovix_about trovix_fakepeers trovix_msg
    LABELS gui
    ADDRS "10.77.9.1/24 10.77.9.9/24 10.77.9.10/24 10.77.9.20/24 10.77.9.21/24 10.77.9.30/24 10.77.9.40/24")
trovix_add_netns_test(tst_userrights
    SOURCES tst_userrights.cpp
    LIBS trovix_window_test_support trovix_mainwindow trovix_fakepeers trovix_msg
    LABELS gui
    ADDRS "10.77.9.1/24 10.77.9.20/24 10.77.9.30/24 10.77.9.40/24"
    USER 65534)
trovix_add_netns_test(tst_singleinstance
    SOURCES tst_singleinstance.cpp
    LIBS trovix_startup
    LABELS gui)
target_compile_definitions(tst_singleinstance PRIVATE TROVIX_BINARY="$<TARGET_FILE:trovix>")
add_dependencies(tst_singleinstance trovix)
trovix_add_netns_test(tst_windowclose
    SOURCES tst_windowclose.cpp
    LIBS trovix_mainwindow trovix_fakepeers
    LABELS gui
    ADDRS "10.77.9.1/24 10.77.9.20/24")
trovix_add_netns_test(tst_windowsearch
    SOURCES tst_windowsearch.cpp
    LIBS trovix_window_test_support trovix_mainwindow trovix_fakepeers
    LABELS gui
    ADDRS "10.77.9.1/24 10.77.9.20/24 10.77.9.21/24" PEER_ADDRS "10.77.8.1/24 10.77.8.20/24")
trovix_add_netns_test(tst_windowafter
    SOURCES tst_windowafter.cpp
    LIBS trovix_window_test_support trovix_mainwindow trovix_fakepeers
    LABELS gui
    ADDRS "10.77.9.1/24 10.77.9.20/24 10.77.9.21/24 192.168.77.50/32")
trovix_add_netns_test(tst_windowaddp
    SOURCES tst_windowaddp.cpp
    LIBS trovix_window_test_support trovix_mainwindow trovix_fakepeers
    LABELS gui
    ADDRS "10.77.9.1/24 192.168.77.60/32 10.77.9.50/32")
trovix_add_netns_test(tst_windowempty
    SOURCES tst_windowempty.cpp
    LIBS trovix_window_test_support trovix_mainwindow trovix_fakepeers
    LABELS gui
    ADDRS "10.77.9.1/24 10.77.9.20/24")

trovix_add_netns_test(tst_windowsettings
    SOURCES tst_windowsettings.cpp
    LIBS trovix_mainwindow
    LABELS gui
    ADDRS "10.77.9.1/24")
# Every dialog and message box of the window in both languages, at 96 dpi and
# again at 144 (Qt's scale 1.5).
trovix_add_test(tst_dialogfit
    SOURCES tst_dialogfit.cpp
    LIBS trovix_mainwindow trovix_about
    LABELS ui gui)
add_test(NAME tst_dialogfit_144dpi COMMAND tst_dialogfit)
set_tests_properties(tst_dialogfit_144dpi PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=1.5"
    LABELS "ui;gui")
# "Reach from this PC…": the address helper runs from the build tree, as root
# in the test's namespace.
if(TARGET trovix-address)
    trovix_add_netns_test(tst_windowreach
        SOURCES tst_windowreach.cpp
        LIBS trovix_window_test_support trovix_mainwindow trovix_fakepeers
        LABELS gui
        ADDRS "10.77.9.1/24 192.168.77.70/32")
    target_compile_definitions(tst_windowreach PRIVATE
        TROVIX_ADDRESS_PATH="$<TARGET_FILE:trovix-address>")
    add_dependencies(tst_windowreach trovix-address)
endif()
