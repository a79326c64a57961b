#!/bin/bash
# Takes a screenshot of the main window with simulated devices in its tree.
#
#   scripts/screenshot.sh [--select N] [--lang en|pl] [OUTPUT.png]
#
#   OUTPUT.png    where the picture goes (default docs/screenshot.png)
#   --select N    select the tree node N rows below the first one before the
#                 capture (0: the first connection, 1: its adapter, 2: its first module)
#   --lang en|pl  the window's language (default en)
#
# Builds trovix and trovix-devsim in build/ (as scripts/start.sh does; set
# TROVIX_BUILD_DIR for another tree), brings up the network lab of the tests
# (tests/lab/lab.sh) and runs the window under Xvfb inside the lab's PC
# namespace: its start-up search sees only the simulated devices, never this
# machine's networks. No window manager is needed: the window is captured
# without a frame. Takes about half a minute once built: the capture waits for
# the search's safety end, 15 s after the window is shown, which rebuilds the
# tree once more. Needs root, for the namespaces; the window itself runs as
# uid 65534, and the run fails if it shows any message box. Everything started here is
# stopped on exit, also on failure or Ctrl-C.
set -euo pipefail

cd "$(dirname "$0")/.."

readonly prefix=tvxshot
readonly screen=1024x768x24
readonly window_title="QEL Trovix"
readonly window_timeout_s=30
# The safety end of the start-up search, counted from the window's showing, and
# a margin; the last rebuild of the tree, which drops any selection made before.
readonly search_end_s=17
readonly settle_timeout_s=30

die() {
    echo "screenshot.sh: $*" >&2
    exit 1
}

usage() {
    sed -n '4,9p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

output=docs/screenshot.png
select_rows=""
lang=en
while [[ $# -gt 0 ]]; do
    case $1 in
    --select)
        [[ ${2:-} =~ ^[0-9]{1,3}$ ]] || die "--select needs a row number"
        select_rows=$2
        shift 2
        ;;
    --lang)
        [[ ${2:-} == en || ${2:-} == pl ]] || die "--lang takes en or pl"
        lang=$2
        shift 2
        ;;
    -h | --help) usage ;;
    -*) die "unknown option '$1' (see --help)" ;;
    *)
        output=$1
        shift
        ;;
    esac
done
[[ $output == *.png ]] || die "the output must be a .png file: '$output'"
[[ $(id -u) -eq 0 ]] || die "needs root: the window runs inside a network namespace"

# The window takes its first language from the locale's name; the locale need
# not be installed.
case $lang in
en) locale=en_US.UTF-8 ;;
pl) locale=pl_PL.UTF-8 ;;
esac

# One run at a time: the lab's namespaces have a fixed name, and a second `up`
# would tear down the first run's lab under it.
exec 9>"${TMPDIR:-/tmp}/trovix-screenshot.lock"
flock -n 9 || die "another screenshot run is in progress"

# Xvfb for the display, xwd and netpbm for the capture, xdotool to find the
# window and to select a node.
scripts/install-deps.sh xvfb x11-apps netpbm xdotool

build=${TROVIX_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target trovix trovix-devsim
build=$(cd "$build" && pwd)
trovix=$build/app/trovix
devsim=$build/tools/devsim/trovix-devsim
[[ -x $trovix && -x $devsim ]] || die "the build produced no trovix or trovix-devsim in $build"

work=$(mktemp -d "${TMPDIR:-/tmp}/trovix-screenshot.XXXXXX")
xvfb_pid=""
trovix_pid=""
lab_up=0

stop_process() {
    local pid=$1
    [[ -n $pid ]] || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

cleanup() {
    local status=$?
    trap - EXIT INT TERM
    if [[ $status -ne 0 ]]; then
        for log in "$work"/trovix.log "$work"/xvfb.log; do
            [[ -s $log ]] || continue
            echo "== $log" >&2
            tail -n 20 "$log" >&2
        done
    fi
    stop_process "$trovix_pid"
    stop_process "$xvfb_pid"
    if [[ $lab_up -eq 1 ]]; then
        [[ $status -ne 0 ]] && tests/lab/lab.sh logs "$prefix" >&2
        tests/lab/lab.sh down "$prefix" || status=1
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# capture NAME: the window's contents as NAME.pnm in the work folder.
capture() {
    xwd -silent -id "$window" -out "$work/$1.xwd" || die "xwd could not capture the window"
    xwdtopnm "$work/$1.xwd" >"$work/$1.pnm" 2>"$work/convert.log" ||
        die "xwdtopnm could not read the capture: $(cat "$work/convert.log")"
}

# The upper left of the tree, below the icon bar: pure white while the tree is
# empty.
tree_is_empty() {
    local mean
    mean=$(pnmcut -left 0 -top 40 -width 200 -height 60 "$work/$1.pnm" | pamsumm -mean -brief)
    [[ ${mean%%.*} -ge 255 ]]
}

# wait_settled: until two captures a second apart are the same and the tree is
# not empty.
wait_settled() {
    capture before
    for _ in $(seq "$settle_timeout_s"); do
        sleep 1
        kill -0 "$trovix_pid" 2>/dev/null || die "trovix ended during its search"
        capture after
        if cmp -s "$work/before.pnm" "$work/after.pnm" && ! tree_is_empty after; then
            return 0
        fi
        mv "$work/after.pnm" "$work/before.pnm"
    done
    if tree_is_empty before; then
        die "the tree stayed empty: no simulated device was found (lab logs follow)"
    fi
    die "the window did not settle within ${settle_timeout_s} s"
}

# The lab: the PC namespace with three connections, simulated devices behind two.
lab_up=1
TROVIX_DEVSIM=$devsim tests/lab/lab.sh up "$prefix" >/dev/null ||
    die "the network lab did not come up (tests/lab/lab.sh up $prefix)"

# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || die "Xvfb did not start"
    sleep 0.1
done
[[ -s $work/display ]] || die "Xvfb did not report its display"
DISPLAY=:$(tr -d '[:space:]' <"$work/display")
export DISPLAY

# The window runs as an ordinary user (uid 65534), as users start it: a search
# needs no privilege. It keeps its settings and its single-instance socket in
# the run's own folders, and runs from a copy there (the build tree may lie
# where that user cannot reach it). The X socket is a file in /tmp/.X11-unix,
# which the namespace sees: only the network is separate. `ip netns exec`,
# `env` and `setpriv` exec, so the pid is the window's own.
readonly user=65534
chmod 0755 "$work"
cp "$trovix" "$work/trovix"
mkdir -p "$work/home/config" "$work/home/cache" "$work/home/runtime"
chmod 0700 "$work/home/runtime"
chown -R "$user:$user" "$work/home"
ip netns exec "$prefix-pc" env \
    DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb HOME="$work/home" \
    XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache" \
    XDG_RUNTIME_DIR="$work/home/runtime" LC_ALL="$locale" \
    setpriv --reuid="$user" --regid="$user" --clear-groups -- \
    "$work/trovix" </dev/null >"$work/trovix.log" 2>&1 &
trovix_pid=$!

# The window is shown once the start-up search has sent its requests.
window=""
for _ in $(seq $((window_timeout_s * 5))); do
    window=$(xdotool search --onlyvisible --name "^${window_title}\$" 2>/dev/null | head -n 1) || true
    [[ -n $window ]] && break
    kill -0 "$trovix_pid" 2>/dev/null || die "trovix ended before it showed its window"
    sleep 0.2
done
[[ -n $window ]] || die "no window '$window_title' within ${window_timeout_s} s"
sleep "$search_end_s"
wait_settled
# The user's search ran and nothing warned: one window of that title (a message
# box carries it too), and the process is still the user's.
windows=$(xdotool search --onlyvisible --name "^${window_title}\$" 2>/dev/null | wc -l)
[[ $windows -eq 1 ]] || die "$windows windows titled '$window_title': a message box is open"
[[ $(ps -o uid= -p "$trovix_pid" | tr -d ' ') == "$user" ]] || die "trovix does not run as uid $user"

if [[ -n $select_rows ]]; then
    # Without a window manager nothing activates the window, and it drops keys
    # until it is: give it the X input focus first. A click into the tree's
    # lower part (above the buttons and the status bar) then gives the tree the
    # keyboard focus (it lands below the last node, or on a node, which Home
    # replaces); Home selects the first
    # node, each Down the next one. The pointer then leaves the window so that
    # no row is drawn hovered.
    xdotool windowfocus --sync "$window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --window "$window" $((WIDTH / 4)) $((HEIGHT - 80)) click 1
    sleep 0.3
    xdotool key Home
    for _ in $(seq "$select_rows"); do
        xdotool key Down
    done
    xdotool mousemove 0 0
    wait_settled
fi

capture window
pnmtopng "$work/window.pnm" >"$work/window.png" 2>"$work/convert.log" ||
    die "pnmtopng could not write the PNG: $(cat "$work/convert.log")"
# "stdin: PPM raw, 734 by 535  maxval 255"
size=$(pnmfile <"$work/window.pnm" | sed -n 's/.* \([0-9]\+\) by \([0-9]\+\).*/\1x\2/p')

mkdir -p "$(dirname "$output")"
mv "$work/window.png" "$output"
echo "screenshot.sh: wrote $output ($size pixels)"
