#!/bin/bash
# Checks the Windows build (scripts/build-windows.sh) under Wine:
#  1. the tests that need nothing of Linux, as .exe under wine64, inside a
#     network namespace whose links the adapter-list test knows;
#  2. trovix-scan.exe in the network lab (tests/lab/lab.sh) against
#     trovix-devsim: its JSON must be the Linux scanner's for the same lab, in
#     English and in Polish.
# Each Wine run gets a fresh prefix, started inside the namespace it runs in,
# so that its adapter list is that namespace's. Needs root (namespaces).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-windows
host=$build/host
qt=${TROVIX_QT_MINGW:-$HOME/.cache/trovix/qt-6.4.2-mingw}

die() {
    echo "test-windows.sh: $*" >&2
    exit 1
}

[[ $(id -u) -eq 0 ]] || die "needs root: the checks run in network namespaces"
[[ -f $build/dist/trovix-scan.exe ]] || die "no Windows build: run scripts/build-windows.sh first"
scripts/install-deps.sh wine wine64 fonts-dejavu-core

gcc_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
mingw_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
export WINEPATH="$qt/bin;$gcc_dlls;$mingw_dlls"
export WINEDEBUG=-all
work=$(mktemp -d "${TMPDIR:-/tmp}/trovix-wine.XXXXXX")
prefix="tvwin-$$"
cleanup() {
    tests/lab/lab.sh down "$prefix" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
status=0

echo "== the portable tests under Wine"
# The namespace of the adapter-list test: its header lists what it expects.
# shellcheck disable=SC2016 # expanded inside the namespace
unshare -n bash -c '
    set -e
    ip link set lo up
    ip link add lan0 type veth peer name lan0p
    ip link set lan0 address 00:1a:2b:3c:4d:5e
    ip link set lan0p address 02:77:00:00:00:02
    ip link set lan0 up
    ip link set lan0p up
    ip addr add 10.77.1.2/24 dev lan0
    ip addr add 10.77.1.3/24 dev lan0
    ip route add default via 10.77.1.1 dev lan0
    export WINEPREFIX=$1/prefix-tests
    wine wineboot -i >/dev/null 2>&1
    cd "$2"
    TROVIX_WINE_LAB=1 ctest --output-on-failure --timeout 300
    status=$?
    wineserver -k || true
    exit $status
' bash "$work" "$build" || status=1

echo "== trovix-scan.exe in the lab against the Linux scanner"
cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$host" --target trovix-scan trovix-devsim
# Wine lists an adapter by its Linux name: it has no place for an interface
# alias, so the lab's connection goes without one for both scanners.
TROVIX_LAB_ALIAS="" TROVIX_DEVSIM=$host/tools/devsim/trovix-devsim \
    tests/lab/lab.sh up "$prefix" >/dev/null
# shellcheck disable=SC2016 # expanded inside the namespace
ip netns exec "$prefix-pc" bash -c '
    export WINEPREFIX=$1/prefix-scan
    wine wineboot -i >/dev/null 2>&1
    for lang in en pl; do
        "$2/tools/scan/trovix-scan" --json --lang $lang >"$1/linux-$lang.json"
        wine "$3/trovix-scan.exe" --json --lang $lang >"$1/windows-$lang.json"
    done
    wineserver -k || true
' bash "$work" "$host" "$build/dist"
for lang in en pl; do
    if cmp -s "$work/linux-$lang.json" "$work/windows-$lang.json"; then
        echo "trovix-scan.exe --lang $lang: the same JSON as the Linux scanner"
    else
        echo "trovix-scan.exe --lang $lang differs from the Linux scanner:" >&2
        diff "$work/linux-$lang.json" "$work/windows-$lang.json" >&2 || true
        status=1
    fi
done
exit "$status"
