# The Debian package, built with `cpack -G DEB` in a tree configured with
# CMAKE_INSTALL_PREFIX=/usr (scripts/package.sh). Everything the install rules
# put in place goes in; the library dependencies come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trovix)
set(CPACK_PACKAGE_VENDOR "QEL Technology")
set(CPACK_PACKAGE_CONTACT "QEL Technology <support@qel-technology.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "finds the network modules of LED display controllers")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# Binaries without symbols, and the permissions Debian expects whatever the
# builder's umask.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # trovix_<version>_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.qel-technology.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found by no library scan: Qt loads its window-system plugin (xcb) at run time,
# and its own texts in Polish (the dialogs' buttons, the file dialog) from its
# translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
# xdg-open opens a module's web page; the connection editor is the desktop's;
# pkexec starts the address helper for a user who is not root (polkitd with it).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, pkexec")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "network-manager-gnome | gnome-control-center, qt6-wayland")
# The dissector in the package makes Wireshark and tshark read our protocols.
set(CPACK_DEBIAN_PACKAGE_ENHANCES "wireshark, tshark")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The long text under the summary; CPack indents it as control files want.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Trovix finds the network modules of QEL Technology's LED display controllers
on every local network of the PC, using three discovery protocols (the
maker's own, Lantronix discovery and Digi ADDP), asks the display controller
behind each module what it is, and shows connections, adapters and modules
as a tree beside their properties, in English or Polish.

The package holds the window (trovix), the same search for the command line
with text or JSON output (trovix-scan), and simulated devices for test
networks (trovix-devsim), and a Wireshark dissector for the four protocols.
A search needs no privilege. A module outside the subnet of its connection
is reached through a temporary address of the PC, which its helper
(trovix-address) makes with the right polkit grants.")

include(CPack)
