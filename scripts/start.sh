#!/bin/sh
# Builds Trovix 2 and starts it as the user who typed this. A search needs no
# privilege, so the window runs without one (only installing the build's
# Debian packages asks for sudo, and only when some are missing). The window
# searches every network of this PC when it starts.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target trovix trovix-address
# "Reach from this PC…" runs the build's address helper (through pkexec, which
# asks an administrator's password for a program the package did not install).
TROVIX_ADDRESS_HELPER="$(pwd)/build/tools/address/trovix-address" exec build/app/trovix "$@"
