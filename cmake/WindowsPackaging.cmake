# What a Windows PC needs next to the programs: `cmake --install BUILD --prefix
# DIST` gathers them into one folder (scripts/build-windows.sh), from which the
# NSIS installer and the zip are made: the programs, the Qt DLLs they link, the
# Windows platform plugin and style, and the mingw-w64 runtime.
# The programs themselves come by their own install rules (CMAKE_INSTALL_BINDIR
# is the folder itself here).
foreach(module Core Gui Widgets Network)
    install(FILES ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}/Qt6${module}.dll DESTINATION .)
endforeach()
install(FILES ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/platforms/qwindows.dll
    DESTINATION platforms)
install(FILES ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/styles/qwindowsvistastyle.dll
    DESTINATION styles)
# The compiler's runtime: it knows where its own DLLs are.
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        message(FATAL_ERROR "the compiler does not know where ${dll} is (got '${path}')")
    endif()
    install(FILES ${path} DESTINATION .)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/package/copyright DESTINATION . RENAME LICENSE.txt)
# Qt's own texts in Polish (the dialogs' buttons, the file dialog, the command
# line's help): the program looks for them in "translations" beside it. The
# prefix's translation when it has one, else the build host's of the same Qt
# (6.4, Debian's qt6-translations-l10n): the file holds texts only.
set(_trovix_qtbase_pl "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}/qtbase_pl.qm")
if(NOT EXISTS "${_trovix_qtbase_pl}")
    set(_trovix_qtbase_pl /usr/share/qt6/translations/qtbase_pl.qm)
endif()
if(NOT EXISTS "${_trovix_qtbase_pl}")
    message(FATAL_ERROR "no qtbase_pl.qm in the Qt prefix nor in /usr/share/qt6/translations "
                        "(apt-get install qt6-translations-l10n)")
endif()
install(FILES "${_trovix_qtbase_pl}" DESTINATION translations)
