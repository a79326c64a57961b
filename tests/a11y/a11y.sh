#!/bin/bash
# The window as a screen reader and a keyboard user meet it: trovix under Xvfb
# with a real window manager (openbox), read through the accessibility bus
# (AT-SPI) and driven with xdotool, in a network lab of its own.
#
#   a11y.sh [CHECK...]
#
# Checks (default: all), each in a window of its own started afresh:
#   slow      the start-up search read many times a second while a module's
#             controller takes 2.5 s (10.79.1.13): never shown as an unrecognised
#             device, then with its controller's name; at the end the marks are
#             said (no answer, an address conflict, outside the subnet)
#   second    a second search (F5) read every 50 ms: no module twice, none
#             missing, the end equal to the end of the first, marks included
#   keyboard  keys alone from the start: End then Ctrl+C copies the last
#             module's address (and again after a search, F5), Shift+F10 opens the context menu, Enter opens
#             the module's page, and an opener that fails (exit 3) gives a warning
#   polish    with the system's language Polish: the tree never English, the
#             table's columns and statuses Polish ("Stan", "brak odpowiedzi"),
#             the save dialog (Ctrl+S) in Polish, Qt's own texts included
#   table     keys alone from the start: Ctrl+T shows the module table
#             ("Modules"): every module of the site once, by address as
#             numbers, the silent controllers' status "no answer" and no other's;
#             Ctrl+F and "00:20:4A:0A" leave the one module with that MAC, Down
#             selects it, Escape in the filter brings every row back with it
#             selected, Ctrl+T goes back to the tree with it selected
#   flood     one address answering each request with 4000 MACs beside one
#             real module (tests/lab/sites-flood.json): the real module and 64
#             at that address listed, a box saying what was left out
#
# The lab is tests/lab/lab.sh's site "mixed" (two connections; QEL, Lantronix
# and Digi modules, silent and slow controllers, one at its factory address,
# three sharing one address: tests/lab/sites-mixed*.json, which the table check
# reads for the modules it expects), for flood its flood lab. Everything here is
# per run: the lab's namespaces, the X display (Xvfb picks a free one), the
# session bus (dbus-run-session) and with it the accessibility bus, a home and
# runtime folder. The window runs in the lab's PC namespace as an ordinary user
# (uid 65534) with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, beside openbox, the bus
# and the reader; its openers are a fake xdg-open that logs what it was asked
# to open.
#
# Environment: TROVIX (the window's program; default build/app/trovix),
# TROVIX_DEVSIM (default build/tools/devsim/trovix-devsim), TROVIX_A11Y_VIEW
# (tree, the default, or table: which of the window's views the checks read,
# but table, which reads both; TROVIX_A11Y_VIEW_NAME names it when the window
# has more than one table), TROVIX_A11Y_KEEP=1 keeps the run's folder (logs,
# readings) for a look. Needs root (namespaces). Exits 77 (skipped), saying
# why, when a capability is missing; 1 when a check fails.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
user=65534

skip() {
    echo "a11y.sh: SKIP: $*" >&2
    exit 77
}

all_checks="slow second keyboard polish table flood"
checks=("$@")
[[ ${#checks[@]} -gt 0 ]] || read -r -a checks <<<"$all_checks"
for check in "${checks[@]}"; do
    [[ " $all_checks " == *" $check "* ]] || { echo "a11y.sh: no check '$check' ($all_checks)" >&2; exit 2; }
done

[[ $(id -u) -eq 0 ]] || skip "needs root for the lab's network namespaces"
ip netns list >/dev/null 2>&1 || skip "'ip netns' is not available"
for tool in Xvfb openbox xdotool xclip xprop dbus-run-session setpriv; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/test.sh installs it)"
done
[[ -x /usr/libexec/at-spi-bus-launcher ]] || skip "at-spi2-core is not installed"
# Debian's python3 carries pyatspi, whatever python3 comes first on the PATH.
python=/usr/bin/python3
"$python" -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed"

trovix=${TROVIX:-$root/build/app/trovix}
export TROVIX_DEVSIM=${TROVIX_DEVSIM:-$root/build/tools/devsim/trovix-devsim}
# A build of the tests alone (the sanitizers' builds) has neither.
[[ -x $trovix ]] || skip "no window program at $trovix (set TROVIX)"
[[ -x $TROVIX_DEVSIM ]] || skip "no simulator at $TROVIX_DEVSIM (set TROVIX_DEVSIM)"

prefix=tvy-$$
work=$(mktemp -d "${TMPDIR:-/tmp}/trovix-a11y.XXXXXX")
xvfb_pid=""
# shellcheck disable=SC2317 # runs from the trap
cleanup() {
    local status=$?
    trap - EXIT INT TERM
    if [[ -n $xvfb_pid ]]; then
        kill -TERM "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    "$root/tests/lab/lab.sh" down "$prefix" >/dev/null 2>&1
    if [[ ${TROVIX_A11Y_KEEP:-0} == 1 ]]; then
        echo "a11y.sh: the run's folder is kept: $work" >&2
    else
        rm -rf "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The window takes its language from the locale's name; the C library's
# locale, for the file dialog's dates and sizes, is made in the run's folder
# when the system has none (the machine's own locales stay as they are).
locpath=""
if ! locale -a 2>/dev/null | grep -qix 'pl_PL.utf8'; then
    if mkdir -p "$work/locale" &&
        localedef -i pl_PL -f UTF-8 "$work/locale/pl_PL.UTF-8" 2>/dev/null; then
        chmod -R a+rX "$work/locale"
        locpath=$work/locale
    else
        echo "a11y.sh: note: no pl_PL.UTF-8 locale of the C library (localedef failed)" >&2
    fi
fi

# lab_up NAME: the lab of a check (mixed or flood), unless it is up already.
lab=""
lab_up() {
    [[ $lab == "$1" ]] && return 0
    local environment=(TROVIX_LAB_SITE=mixed)
    [[ $1 == flood ]] && environment=(TROVIX_LAB_CONFIGS="$root/tests/lab/sites-flood.json")
    env "${environment[@]}" "$root/tests/lab/lab.sh" up "$prefix" >"$work/lab.log" 2>&1 || {
        cat "$work/lab.log" >&2
        echo "a11y.sh: the lab did not come up" >&2
        exit 1
    }
    lab=$1
}

# Xvfb picks a free display itself and writes its number once it accepts
# clients (-noreset: a client ending does not reset it under the next); its socket file is reached from the namespace (the network is all
# that differs there).
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
[[ -s $work/display ]] || { echo "a11y.sh: Xvfb did not report its display" >&2; exit 1; }
display=:$(tr -d '[:space:]' <"$work/display")

# The user's copies: the program (the build tree may lie where the user cannot
# reach it), the session's script, the fake opener.
chmod 0755 "$work"
cp "$trovix" "$work/trovix"
cp "$here/a11y_session.py" "$work/"
# The mixed site's modules, which the table check expects in the table.
mkdir -p "$work/site"
cp "$root"/tests/lab/sites-mixed*.json "$work/site/"
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<'EOF'
#!/bin/sh
# The exit status the run chose, then what the window asked to open: once the
# line is there, a new choice is for the next call.
status=$(cat "$TROVIX_A11Y_WORK/opener-status" 2>/dev/null || echo 0)
echo "$*" >>"$TROVIX_A11Y_WORK/opened.log"
exit "$status"
EOF
chmod 0755 "$work/bin/xdg-open"

# Runs the check named by $1 once, in a folder of its own ($2); its status.
run_check() {
    local check=$1 run=$2
    mkdir -p "$run/home" "$run/runtime"
    chmod 0700 "$run/runtime"
    chown -R "$user:$user" "$run"
    local lang=en_US.UTF-8
    [[ $check == polish ]] && lang=pl_PL.UTF-8
    if [[ $check == flood ]]; then lab_up flood; else lab_up mixed; fi
    echo "a11y.sh: $check" >&2
    # dbus-run-session: the session bus of this window alone; the accessibility
    # bus starts on it when Qt asks for it, and ends with it.
    ip netns exec "$prefix-pc" env -i PATH="$work/bin:/usr/bin:/bin" DISPLAY="$display" \
        HOME="$run/home" XDG_RUNTIME_DIR="$run/runtime" XDG_CONFIG_HOME="$run/home/config" \
        XDG_CACHE_HOME="$run/home/cache" LANG="$lang" ${locpath:+LOCPATH="$locpath"} \
        TROVIX_A11Y_WORK="$run" \
        TROVIX_A11Y_VIEW="${TROVIX_A11Y_VIEW:-tree}" TROVIX_A11Y_VIEW_NAME="${TROVIX_A11Y_VIEW_NAME:-}" \
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="${TROVIX_A11Y_QT_LOG:-}" \
        setpriv --reuid="$user" --regid="$user" --clear-groups -- \
        dbus-run-session -- "$python" "$work/a11y_session.py" "$check" "$work/trovix" \
        </dev/null 2>&1 | tee "$run/session.log"
    local result=${PIPESTATUS[0]}
    # A sanitizer's report of a checked window stays with the window's output
    # and is said here: the checks judge what the reader sees. (Under
    # AddressSanitizer a window was seen to end, once in many runs on a busy
    # machine, inside Qt's accessibility bridge reading its proxy model.)
    if grep -qE "ERROR: (Address|Leak|Thread)Sanitizer|runtime error:" "$run/trovix.log" 2>/dev/null; then
        echo "a11y.sh: the window reported a fault in $check:" >&2
        sed -n '/==ERROR\|runtime error:\|WARNING: ThreadSanitizer/,$p' "$run/trovix.log" | head -n 60 >&2
    fi
    return "$result"
}

# A check that fails is said with the window's own output and run once more in
# a new window: the X server, the buses and the reader are many processes on a
# busy machine, and one of them dropping out once is not the window's fault. A
# second failure fails the run.
status=0
for check in "${checks[@]}"; do
    for attempt in 1 2; do
        run=$work/$check
        ((attempt == 1)) || run=$work/$check.$attempt
        result=0
        run_check "$check" "$run" || result=$?
        ((result == 0 || result == 77)) && break
        "$root/tests/lab/lab.sh" logs "$prefix" >"$run/lab-logs.txt" 2>&1
        echo "a11y.sh: $check failed (attempt $attempt); the window's output:" >&2
        tail -n 60 "$run/trovix.log" >&2 2>/dev/null
    done
    if ((result == 77)); then
        ((status == 0)) && status=77
    elif ((result != 0)); then
        status=1
    fi
done
exit "$status"
