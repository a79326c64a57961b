#!/bin/sh
# Builds Trovix 2 and starts it. The tool binds its discovery sockets on every
# connection of the PC and needs administrator rights: started by another user
# it asks sudo for them (and shows a warning when it runs without).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target trovix
if [ "$(id -u)" -eq 0 ]; then
    exec build/app/trovix "$@"
fi
# The X display of this user, for the program running as root.
XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority}
export XAUTHORITY
exec sudo --preserve-env=DISPLAY,XAUTHORITY build/app/trovix "$@"
