#!/bin/bash
# Cross-builds Trovix for Windows x86-64 with mingw-w64 and packs it:
#   build-windows/dist/                 the programs with every DLL and plugin they need
#   build-windows/Trovix-2.09-setup.exe  NSIS installer (per machine, Start-menu entry, uninstaller)
#   build-windows/Trovix-2.09-win64.zip  the dist folder as a zip
# and the tests that need nothing of Linux (scripts/test-windows.sh runs them
# under Wine).
#
# Qt for Windows (qtbase: Core, Gui, Widgets, Network, Test) comes from a cache
# outside the work tree: $TROVIX_QT_MINGW, else ~/.cache/trovix/qt-6.4.2-mingw.
# When the cache is empty it is built from Debian's qt6-base source (about 45
# minutes on two cores, once); a copy of such a prefix can fill it instead:
#   mkdir -p DIR && tar -xJf qt-6.4.2-mingw-w64.tar.xz -C DIR
# Installs the Debian packages it needs (sudo when not root).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
qt=${TROVIX_QT_MINGW:-$HOME/.cache/trovix/qt-6.4.2-mingw}
build=$root/build-windows
host=$build/host
toolchain=$root/cmake/mingw-w64-x86_64-posix.cmake
version_text=2.09

die() {
    echo "build-windows.sh: $*" >&2
    exit 1
}

scripts/install-deps.sh g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64 \
    ninja-build nsis

# build_qt: qtbase 6.4.2 for x86_64-w64-mingw32 from Debian's source, into $qt.
build_qt() {
    echo "== building Qt for Windows into $qt (once; about 45 minutes on two cores)"
    scripts/install-deps.sh dpkg-dev
    local sudo=""
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    # Debian's sources, for `apt-get source`: the binary entries again as deb-src.
    if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ &&
        ! grep -qs '^deb-src' /etc/apt/sources.list; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            $sudo tee /etc/apt/sources.list.d/trovix-deb-src.sources >/dev/null
    fi
    $sudo scripts/apt-get-wait.sh update -qq
    local work
    work=$(mktemp -d "${TMPDIR:-/tmp}/trovix-qt.XXXXXX")
    (cd "$work" && apt-get source -qq --download-only qt6-base=6.4.2+dfsg-10 >/dev/null 2>&1 ||
        apt-get source -qq --download-only qt6-base)
    local tarball
    tarball=$(ls "$work"/qt6-base_6.4.2*.orig.tar.* | head -n 1)
    [[ -f $tarball ]] || die "no qt6-base 6.4.2 source from Debian"
    mkdir -p "$work/src" "$work/build"
    tar -xf "$tarball" -C "$work/src" --strip-components=1
    # With direct2d off, qwindows.dll does not link in 6.4.2: the platform
    # plugin uses the DirectWrite font database under directwrite3 alone, while
    # Qt Gui builds it only with direct2d as well.
    sed -i 's/QT_CONFIG(directwrite3)/QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
        "$work/src/src/plugins/platforms/windows/qwindowsintegration.cpp"
    (
        cd "$work/build"
        "$work/src/configure" -prefix "$qt" -release -shared -xplatform win32-g++ -qt-host-path /usr \
            -nomake examples -nomake tests -no-opengl -no-dbus -no-icu -no-glib -no-pkg-config \
            -no-openssl -no-feature-schannel -no-feature-sql -no-feature-printsupport \
            -no-feature-zstd -no-feature-brotli -no-feature-vulkan -no-feature-tabletevent \
            -no-feature-direct2d -no-feature-gssapi -no-feature-libproxy \
            -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre \
            -qt-doubleconversion -qt-libmd4c \
            -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
        cmake --build . --parallel "$(nproc)"
        cmake --install .
    )
    rm -rf "$work"
}

if [[ ! -f $qt/lib/cmake/Qt6/qt.toolchain.cmake ]]; then
    build_qt
fi
[[ -f $qt/bin/Qt6Core.dll ]] || die "$qt holds no Qt for Windows"

# The artwork is rendered on this machine: Qt for Windows has no Qt Svg.
scripts/install-deps.sh
cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$host" --target trovix-svgrender

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTROVIX_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" \
    -DTROVIX_HOST_SVGRENDER="$host/tools/svgrender/trovix-svgrender"
cmake --build "$build" --parallel "$(nproc)"

echo "== gathering $build/dist"
rm -rf "$build/dist"
cmake --install "$build" --prefix "$build/dist" --strip
# The compiler's runtime DLLs come with their symbols (libstdc++ alone 23 MB).
x86_64-w64-mingw32-strip --strip-unneeded "$build"/dist/lib*.dll

echo "== installer and zip"
rm -f "$build"/Trovix-*-setup.exe "$build"/Trovix-*-win64.zip
makensis -V2 -DVERSION="$version_text" -DFILEVERSION="$(sed -n 's/^project(Trovix VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" \
    -DDIST="$build/dist" -DOUTFILE="$build/Trovix-$version_text-setup.exe" \
    -DICON="$build/app/trovix.ico" resources/windows/trovix.nsi
(cd "$build/dist" && cmake -E tar cf "$build/Trovix-$version_text-win64.zip" --format=zip .)
echo "build-windows.sh: $build/Trovix-$version_text-setup.exe, $build/Trovix-$version_text-win64.zip"
