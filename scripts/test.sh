#!/bin/sh
# Builds everything and runs every test, with AddressSanitizer, LeakSanitizer
# and UBSan watching our code: a report of theirs fails the run as a failed test
# does, also one from a program a test started in the background (the reports
# land in build-test/sanitizer-logs/ and are printed at the end). Tests that send
# discovery traffic make their own network namespaces (they need root; without
# it they are skipped). scripts/test-threads.sh runs the thread checker.
set -eu
cd "$(dirname "$0")/.."
root="$PWD"
supp="$root/tests/sanitizers"
. scripts/sanitized-ctest.sh
# tshark runs the Wireshark dissector's tests; python3 reads the lab's CSV and
# HTML reports with its own parsers; nftables refuses sends in a lab; pkexec,
# polkitd and dbus-daemon give a test its own polkit authority, through which
# an ordinary user reaches a module; the window's accessibility checks
# (tests/a11y) run it under Xvfb and openbox, read it through AT-SPI and type
# with xdotool; gcc's sanitizer runtimes come with g++, named so that a trimmed
# system gets them.
scripts/install-deps.sh tshark python3 nftables pkexec polkitd dbus-daemon xvfb openbox \
    xdotool xclip x11-utils dbus at-spi2-core python3-pyatspi locales libasan8 libubsan1
# Some optimisation (-Og) keeps the checked programs fast enough for tests that
# race real time, and builds UBSan's checks in half the time of -O1 on two
# cores; line tables (-g1) are all a report needs.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -Og" \
    -DTROVIX_SANITIZE=address,undefined -DTROVIX_WERROR=ON
cmake --build build-test -j"$(nproc)"
rm -rf build-test/sanitizer-logs
status=0
sanitized_ctest build-test "" -j2 || status=1
sanitizer_reports build-test || status=1
exit "$status"
