#!/bin/sh
# Builds the Debian package trovix_<version>_amd64.deb in build-package/ and
# checks it: the desktop entry (desktop-file-validate), the AppStream metadata
# (appstreamcli) and the whole package (lintian, no errors allowed). Installs
# what it needs, like the other scripts. Prints the package's path last.
#
#   scripts/package.sh [BUILD_DIR]     (default build-package)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-package}

# dpkg-dev: dpkg-shlibdeps and dpkg-architecture; file: CPack's look at the binaries.
scripts/install-deps.sh dpkg-dev file gzip lintian desktop-file-utils appstream

# Debian's hardening flags for what ships, all of them (bindnow too).
DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_BUILD_MAINT_OPTIONS
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
# Only the installed targets are built: cpack then installs without building all
# (the tests), which CMAKE_SKIP_INSTALL_ALL_DEPENDENCY allows.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DTROVIX_WERROR=ON \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build "$build" -j"$(nproc)" --target trovix trovix-scan trovix-devsim trovix-address \
    trovix_install_files

rm -f "$build"/trovix_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/trovix_*_amd64.deb)

desktop-file-validate resources/trovix.desktop
appstreamcli validate --no-net resources/example.qel_technology.trovix.metainfo.xml
# Errors fail the package; warnings are printed for whoever reads the log.
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "$deb"
