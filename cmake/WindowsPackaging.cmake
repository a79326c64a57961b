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
