#!/bin/bash
# Checks the Windows build (scripts/build-windows.sh) under Wine:
#  1. the tests that need nothing of Linux, as .exe under wine64, inside a
#     network namespace whose links the adapter-list test knows;
#  2. trovix-scan.exe in the network lab (tests/lab/lab.sh) against
#     trovix-devsim: its JSON must be the Linux scanner's for the same lab, in
#     English and in Polish; its Polish help has Qt's own texts in Polish (the
#     folder's qtbase_pl.qm loads);
#  3. trovix.exe from the Windows folder, started under Xvfb in the lab: its
#     window shows, with no message box, and a second start hands over to it;
#  4. the installer installs silently (files, Start-menu entry, uninstall
#     entry) and its uninstaller removes all of it.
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
scripts/install-deps.sh wine wine64 fonts-dejavu-core xvfb xdotool

gcc_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
mingw_dlls=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
export WINEPATH="$qt/bin;$gcc_dlls;$mingw_dlls"
export WINEDEBUG=-all
# A fresh prefix in $WINEPREFIX, settled: wineboot returns while the prefix's
# own processes still start, and a program started in that time may find no
# desktop to open a window on; the server ends once they are all done.
start_prefix() {
    wine wineboot -i >/dev/null 2>&1
    timeout 120 wineserver -w || true
}
export -f start_prefix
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
    start_prefix
    cd "$2"
    # Each test may have a second try: Wine once failed to start one on a busy
    # machine (exit status 1 before a line of output). These tests are
    # deterministic, so a real fault fails both tries; the log keeps both.
    TROVIX_WINE_LAB=1 ctest --output-on-failure --timeout 300 --repeat until-pass:2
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
    start_prefix
    for lang in en pl; do
        "$2/tools/scan/trovix-scan" --json --lang $lang >"$1/linux-$lang.json"
        wine "$3/trovix-scan.exe" --json --lang $lang >"$1/windows-$lang.json"
    done
    wine "$3/trovix-scan.exe" --help --lang pl >"$1/windows-help-pl.txt"
    wineserver -k || true
' bash "$work" "$host" "$build/dist"
echo "== trovix.exe under Xvfb in the lab"
# shellcheck disable=SC2016 # expanded inside the namespace
ip netns exec "$prefix-pc" bash -c '
    # The display comes first: Wine picks its display driver when the prefix starts.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$1/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$1/display" ] && break; sleep 0.1; done
    export DISPLAY=:$(cat "$1/display")
    export WINEPREFIX=$1/prefix-window
    start_prefix
    wine "$2/trovix.exe" >/dev/null 2>&1 &
    window=""
    for _ in $(seq 60); do
        window=$(xdotool search --onlyvisible --name "^QEL Trovix\$" 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        sleep 0.5
    done
    sleep 3 # the search ends; a warning would show by now
    windows=$(xdotool search --onlyvisible --name "^QEL Trovix\$" 2>/dev/null | wc -l)
    status=0
    if [ -z "$window" ]; then
        echo "trovix.exe showed no window" >&2
        status=1
    elif [ "$windows" -ne 1 ]; then
        echo "trovix.exe shows $windows windows titled QEL Trovix: a message box is open" >&2
        status=1
    else
        echo "trovix.exe shows its window, and no message box"
        # A second start raises the running window and ends at once.
        if timeout 20 wine "$2/trovix.exe" >/dev/null 2>&1 &&
            [ "$(xdotool search --onlyvisible --name "^QEL Trovix\$" 2>/dev/null | wc -l)" -eq 1 ]; then
            echo "a second trovix.exe hands over to the running one and ends"
        else
            echo "a second trovix.exe did not end, or opened a window of its own" >&2
            status=1
        fi
    fi
    wineserver -k || true
    kill $xvfb
    exit $status
' bash "$work" "$build/dist" || status=1

echo "== the installer under Wine"
# shellcheck disable=SC2016 # expanded inside the namespace
unshare -n bash -c '
    export WINEPREFIX=$1/prefix-setup
    start_prefix
    folder="$WINEPREFIX/drive_c/Program Files/QEL Technology/Trovix"
    menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/QEL Trovix.lnk"
    key="HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\QEL Trovix 2"
    status=0
    wine "$(ls "$2"/Trovix-*-setup.exe)" /S
    for file in trovix.exe trovix-scan.exe Qt6Core.dll platforms/qwindows.dll \
        translations/qtbase_pl.qm uninstall.exe; do
        [ -f "$folder/$file" ] || { echo "setup: no $file" >&2; status=1; }
    done
    [ -f "$menu" ] || { echo "setup: no Start-menu entry" >&2; status=1; }
    wine reg query "$key" >/dev/null 2>&1 || { echo "setup: no uninstall entry" >&2; status=1; }
    wine "C:\\Program Files\\QEL Technology\\Trovix\\uninstall.exe" /S
    # The uninstaller copies itself away first and returns at once.
    for _ in $(seq 50); do [ -e "$folder" ] || break; sleep 0.2; done
    [ ! -e "$folder" ] || { echo "uninstall left $folder" >&2; status=1; }
    [ ! -e "$menu" ] || { echo "uninstall left the Start-menu entry" >&2; status=1; }
    ! wine reg query "$key" >/dev/null 2>&1 || { echo "uninstall left its registry key" >&2; status=1; }
    [ $status -eq 0 ] && echo "the installer installs and its uninstaller removes everything"
    wineserver -k || true
    exit $status
' bash "$work" "$build" || status=1

# The adapter's description is each system's own (udev's hardware database or
# the driver on Linux, the adapter's own text on Windows), and the report's
# time and computer name are each run's; every other byte of the two documents
# must be the same.
without_own() { # in out
    sed -E -e 's/^(            "description": )".*",$/\1"",/' \
        -e 's/^(    "(created|computer)": )".*",$/\1"",/' "$1" >"$2"
}
# Qt's own headings of the help ("Options:") come from the Polish translation
# the folder ships (translations/qtbase_pl.qm): in Polish it was found and loaded.
if grep -q "^Opcje:" "$work/windows-help-pl.txt"; then
    echo "trovix-scan.exe --help --lang pl: Qt's own texts in Polish"
else
    echo "trovix-scan.exe --help --lang pl: Qt's own texts not in Polish (no qtbase_pl.qm?):" >&2
    cat "$work/windows-help-pl.txt" >&2
    status=1
fi
for lang in en pl; do
    without_own "$work/linux-$lang.json" "$work/linux-$lang.cmp"
    without_own "$work/windows-$lang.json" "$work/windows-$lang.cmp"
    if ! grep -q '"description": "[^"]' "$work/windows-$lang.json"; then
        echo "trovix-scan.exe --lang $lang: no adapter description" >&2
        status=1
    elif cmp -s "$work/linux-$lang.cmp" "$work/windows-$lang.cmp"; then
        echo "trovix-scan.exe --lang $lang: the same JSON as the Linux scanner"
    else
        echo "trovix-scan.exe --lang $lang differs from the Linux scanner:" >&2
        diff "$work/linux-$lang.json" "$work/windows-$lang.json" >&2 || true
        status=1
    fi
done
exit "$status"
