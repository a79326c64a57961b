#!/bin/sh
# Builds everything and runs every test. Tests that send discovery traffic make
# their own network namespaces (they need root; without it they are skipped).
set -eu
cd "$(dirname "$0")/.."
# tshark runs the Wireshark dissector's tests; python3 reads the lab's CSV and
# HTML reports with its own parsers; nftables refuses sends in a lab; pkexec,
# polkitd and dbus-daemon give a test its own polkit authority, through which
# an ordinary user reaches a module; the window's accessibility checks
# (tests/a11y) run it under Xvfb and openbox, read it through AT-SPI and type
# with xdotool.
scripts/install-deps.sh tshark python3 nftables pkexec polkitd dbus-daemon xvfb openbox \
    xdotool xclip x11-utils dbus at-spi2-core python3-pyatspi locales
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTROVIX_WERROR=ON
cmake --build build-test -j"$(nproc)"
cd build-test
ctest --output-on-failure --timeout 600 -j2
