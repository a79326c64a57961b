#!/bin/bash
# Benchmark of whole searches through the real main window (trovix-bench,
# offscreen) in the network lab of the tests (tests/lab/lab.sh). Not a test and
# not part of CI: it prints figures to compare by eye.
#
#   scripts/bench.sh            build (RelWithDebInfo, build-bench/) and run
#
# The cases, by name:
#   scale: 300 QEL, 50 Lantronix and 50 Digi modules, each with a controller,
#     on one connection: time from Find to the complete tree against the floor
#     (the one 800 ms wait after the requests), context switches of the idle
#     window, resident memory every 10 of 100 searches.
#   connections: 1, 4 and 8 connections with three modules each: time from
#     Find to the complete tree against the same floor.
#   scans: the five search-time cases, each one run of `trovix-scan --json`
#     timed from start to exit (TROVIX_BENCH_SCANS runs, default 5), with what
#     it found: 40 QEL modules of which 8 have controllers that drop every SYN;
#     one connection with nothing on it; 8 connections with 10 modules each;
#     the scale set; connections without an address.
#   window1000: 1000 modules with controllers on 8 connections (125 each,
#     QEL, Lantronix and Digi mixed as in the scale set), below the system's
#     default neighbour table of 1024. Through the window over 100 searches:
#     the longest time the GUI thread was blocked in each search (goal: never
#     over 50 ms), the time from Find until the tree holds all 1000 modules
#     with their controllers' answers, resident memory every 10 searches
#     (goal: flat); then the scanner's time in the same lab (trovix-scan
#     --json from start to exit) and the tree's median less the scanner's
#     (goal: within 300 ms). With the load of the machine before and after.
#   flood: one address answering each request with 4000 replies of different
#     MACs beside one real module (tests/lab/sites-flood.json). trovix-scan
#     --json: time to exit, maximum resident memory, output size, exit status
#     (goals: within 20 s, under 150 MB and 2 MB, exit 1 with the message);
#     the window over TROVIX_BENCH_FLOOD_SEARCHES searches (default 5): the
#     longest time the GUI thread was blocked (goal: never over 50 ms) and its
#     maximum resident memory (goal: under 150 MB).
#   table1000: the lab of window1000, the window showing its module table with
#     "10.77.3." typed into its filter (125 rows shown) through every search:
#     the longest time the GUI thread was blocked in each search (goal: never
#     over 50 ms), the time to the complete tree and memory as above; no
#     scanner runs.
#
# Environment: TROVIX_BUILD_DIR, a build tree to use as it is (nothing is built
# then); TROVIX_BENCH_SEARCHES (default 100), the searches of the scale set and
# of window1000; TROVIX_BENCH_CASES, the cases to run (names as above,
# separated by spaces or commas; default all), for example
#   TROVIX_BENCH_CASES=window1000 scripts/bench.sh
#   TROVIX_BENCH_CASES=table1000 TROVIX_BENCH_SEARCHES=20 scripts/bench.sh
# TROVIX_LAB_NICE (default 10), the simulated devices' niceness: 0 to let
# them compete with the programs measured.
# Needs root for the lab's network namespaces.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [[ $(id -u) -ne 0 ]]; then
    echo "bench.sh: needs root for the lab's network namespaces" >&2
    exit 1
fi
all_cases="scale connections scans window1000 table1000 flood"
cases=" ${TROVIX_BENCH_CASES:-$all_cases} "
cases=${cases//,/ }
for name in $cases; do
    [[ " $all_cases " == *" $name "* ]] ||
        { echo "bench.sh: no case '$name' (cases: $all_cases)" >&2; exit 1; }
done
wanted() {
    [[ $cases == *" $1 "* ]]
}

build=${TROVIX_BUILD_DIR:-}
if [[ -z $build ]]; then
    build=$root/build-bench
    scripts/install-deps.sh
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
    cmake --build "$build" -j"$(nproc)" --target trovix-bench trovix-devsim trovix-scan
fi
bench=$build/tools/bench/trovix-bench
scan=$build/tools/scan/trovix-scan
export TROVIX_DEVSIM=$build/tools/devsim/trovix-devsim
for program in "$bench" "$scan" "$TROVIX_DEVSIM"; do
    [[ -x $program ]] || { echo "bench.sh: $program is missing" >&2; exit 1; }
done

export TROVIX_LAB_PREFIX=tvbench-$$
# The simulated devices stand for other machines. On the PC's own cores they
# would preempt the programs measured, which a real site's devices never do,
# so they run niced.
export TROVIX_LAB_NICE=${TROVIX_LAB_NICE:-10}
work=$(mktemp -d)
lab=$root/tests/lab/lab.sh
cleanup() {
    "$lab" down >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
# A simulator holds two sockets per module (400 in the scale set's one), and
# the window of window1000 may hold 1000 records' exchanges and sockets.
ulimit -n 4096

tests/lab/make-cases.sh "$work"

# run TITLE CONFIGS MASKLEN BENCH-ARGUMENTS...: one lab, one run of trovix-bench.
run() {
    local title=$1 configs=$2 masklen=$3
    shift 3
    echo
    echo "== $title"
    TROVIX_LAB_CONFIGS=$configs TROVIX_LAB_MASKLEN=$masklen "$lab" up >/dev/null
    ip netns exec "$TROVIX_LAB_PREFIX-pc" "$bench" "$@"
    "$lab" down >/dev/null
}

# scan_runs CONFIGS: TROVIX_BENCH_SCANS timed runs of trovix-scan --json in the
# lab that is up (CONFIGS empty: in a namespace of connections without an
# address instead); sets scan_median, in ms. A run that exits with an error
# (its message says why) is left out of the times.
scan_runs() {
    local configs=$1 times=() summary="" i
    for ((i = 0; i < ${TROVIX_BENCH_SCANS:-5}; i++)); do
        local started ended elapsed status=0
        started=$(date +%s%N)
        if [[ -n $configs ]]; then
            ip netns exec "$TROVIX_LAB_PREFIX-pc" "$scan" --json >"$work/scan.json" || status=$?
        else
            # shellcheck disable=SC2016 # $0 expands in the inner shell
            unshare -n /bin/bash -c 'ip link add tvb0 type veth peer name tvb1 &&
                ip link set tvb0 up && ip link set tvb1 up && exec "$0" --json' "$scan" \
                >"$work/scan.json" || status=$?
        fi
        ended=$(date +%s%N)
        elapsed=$(((ended - started) / 1000000))
        summary="$(grep -c '"noAnswer": 0' "$work/scan.json" || true) answering,"
        summary="$summary $(grep -c '"noAnswer": 1' "$work/scan.json" || true) not answering,"
        summary="$summary $(grep -c '"deviceType": "ST10"' "$work/scan.json" || true) identified"
        if ((status == 0)); then
            times+=("$elapsed")
            echo "scan $((i + 1)): $elapsed ms; modules: $summary"
        else
            echo "scan $((i + 1)): exit status $status after $elapsed ms, left out; modules: $summary"
        fi
    done
    if ((${#times[@]} == 0)); then
        echo "scan to exit: no run without an error"
        scan_median=""
        return 0
    fi
    local sorted
    sorted=$(printf '%s\n' "${times[@]}" | sort -n | tr '\n' ' ')
    echo "scan to exit over ${#times[@]} runs (sorted): $sorted ms"
    scan_median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$((${#times[@]} / 2 + 1))p")
}

# scans TITLE CONFIGS MASKLEN: one lab, scan_runs in it (CONFIGS empty: no lab).
scans() {
    local title=$1 configs=$2 masklen=$3
    echo
    echo "== $title"
    if [[ -n $configs ]]; then
        TROVIX_LAB_CONFIGS=$configs TROVIX_LAB_MASKLEN=$masklen "$lab" up >/dev/null
    fi
    scan_runs "$configs"
    [[ -n $configs ]] && "$lab" down >/dev/null
    return 0
}

# neighbours WHEN: prints the machine's whole neighbour table (every
# namespace's entries count against its limit, permanent ones excepted; the
# count printed holds those too) and how often it has been full, and sets
# neighbour_fulls to the latter.
neighbours() {
    local entries full
    read -r entries full < <(awk 'NR == 2 { print $1, $13 }' /proc/net/stat/arp_cache)
    neighbour_fulls=$((16#$full))
    echo "neighbour table of the machine $1: $((16#$entries)) entries, full $neighbour_fulls times so far"
}

# window1000 [FILTER]: the window1000 case; with FILTER, table1000: the
# window shows its table with FILTER typed into its filter field, and the
# scanner does not run.
window1000() {
    local filter=${1:-} configs="" k searches=${TROVIX_BENCH_SEARCHES:-100} shown=()
    for ((k = 1; k <= 8; k++)); do
        configs="$configs $work/window-$k.json"
    done
    echo
    if [[ -n $filter ]]; then
        shown=(--table-filter "$filter")
        echo "== table1000: the lab of window1000, the window showing its table filtered by \"$filter\""
    else
        echo "== window1000: 1000 modules on 8 connections (125 each: 750 QEL, 125 Lantronix, 125 Digi mixed, each with a controller)"
    fi
    echo "load before: $(uptime)"
    neighbours before
    local fulls=$neighbour_fulls
    TROVIX_LAB_CONFIGS=$configs TROVIX_LAB_MASKLEN=24 "$lab" up >/dev/null
    # The table's limit is the machine's, over every namespace: the simulators'
    # entries for the PC would take 8 of it, which on a site sit in the modules.
    # Permanent entries stay out of the count.
    for ((k = 1; k <= 8; k++)); do
        ip -n "$TROVIX_LAB_PREFIX-lan$k" neigh replace "10.77.$k.1" dev eth0 nud permanent \
            lladdr "$(ip netns exec "$TROVIX_LAB_PREFIX-pc" cat "/sys/class/net/lan$k/address")"
    done
    echo "-- the window, $searches searches (goals: GUI thread never blocked over 50 ms; memory flat)"
    ip netns exec "$TROVIX_LAB_PREFIX-pc" "$bench" --searches "$searches" --rss-every 10 \
        --expect-modules 1000 "${shown[@]}" | tee "$work/window.txt"
    if [[ -n $filter ]]; then
        neighbours "with the lab up"
        "$lab" down >/dev/null
        echo "load after: $(uptime)"
        return 0
    fi
    echo "-- the scanner in the same lab"
    scan_runs "$configs"
    neighbours "with the lab up"
    if ((neighbour_fulls > fulls)); then
        echo "the neighbour table was full $((neighbour_fulls - fulls)) times during this case" \
            "(other labs on the machine count too): the searches that saw it say so above"
    fi
    "$lab" down >/dev/null
    echo "load after: $(uptime)"
    local complete
    complete=$(sed -n 's/^tree complete after Find over .*, median \([0-9]*\),.*/\1/p' "$work/window.txt")
    if [[ -z $complete ]]; then
        echo "goal: tree complete within 300 ms of the scanner: the tree was never complete"
    elif [[ -z $scan_median ]]; then
        echo "goal: tree complete within 300 ms of the scanner: no scanner time to compare with"
    else
        echo "goal: tree complete within 300 ms of the scanner: tree complete after Find (median)" \
            "$complete ms - scanner start to exit (median) $scan_median ms = $((complete - scan_median)) ms"
    fi
}

flood() {
    local status=0
    echo
    echo "== flood: 4000 replies of different MACs from 10.77.1.66 beside one real module (10.77.1.10)"
    TROVIX_LAB_CONFIGS=$root/tests/lab/sites-flood.json "$lab" up >/dev/null
    echo "-- trovix-scan --json (goals: within 20 s, under 150 MB and 2 MB of output, exit 1 with the message)"
    ip netns exec "$TROVIX_LAB_PREFIX-pc" /usr/bin/time -v "$scan" --json >"$work/flood.json" \
        2>"$work/flood.err" || status=$?
    echo "exit status $status; output $(stat -c %s "$work/flood.json") bytes;" \
        "$(grep -c '"ip": "10.77.1.66"' "$work/flood.json") modules at 10.77.1.66;" \
        "the real module: $(grep -c '"ip": "10.77.1.10"' "$work/flood.json")"
    grep -v '^\s' "$work/flood.err" | grep -v '^Command being timed' || true
    grep -E 'Elapsed \(wall clock\)|Maximum resident set size' "$work/flood.err"
    echo "-- the window, ${TROVIX_BENCH_FLOOD_SEARCHES:-5} searches after the start-up search (goals: GUI thread never blocked over 50 ms, under 150 MB)"
    ip netns exec "$TROVIX_LAB_PREFIX-pc" /usr/bin/time -v "$bench" \
        --searches "${TROVIX_BENCH_FLOOD_SEARCHES:-5}" 2>"$work/flood-window.err" || true
    grep -E 'Elapsed \(wall clock\)|Maximum resident set size' "$work/flood-window.err"
    "$lab" down >/dev/null
}

echo "trovix-bench from $build; $(nproc) cores; cases:$cases"
if wanted scale; then
    run "scale set: 300 QEL, 50 Lantronix, 50 Digi modules with controllers on one connection" \
        "$work/scale.json" 22 --searches "${TROVIX_BENCH_SEARCHES:-100}" --rss-every 10 \
        --idle-seconds 10 --expect-modules 400
fi
for connections in 1 4 8; do
    wanted connections || break
    configs=""
    for ((k = 1; k <= connections; k++)); do
        configs="$configs $work/small-$k.json"
    done
    run "$connections connection(s), three modules with controllers on each" "$configs" 24 \
        --searches 5 --expect-modules $((3 * connections))
done

if wanted scans; then
    echo
    echo "== The five search-time cases (trovix-scan --json, start to exit)"
    scans "40 QEL modules on one LAN, the controllers of 8 drop every SYN (goal: 32 identified, 8 not answering, within 7 s)" \
        "$work/dead.json" 24
    scans "one connection, nothing on it (goal: within 2 s)" "$work/empty.json" 24
    eight=""
    for ((k = 1; k <= 8; k++)); do
        eight="$eight $work/eight-$k.json"
    done
    scans "8 connections, 10 modules with controllers on each (goal: within 1.5 s, all 80 identified)" \
        "$eight" 24
    scans "400 modules on one LAN: 300 QEL, 50 Lantronix, 50 Digi (goal: all identified, no slower than 1.05 s)" \
        "$work/scale.json" 22
    scans "every connection without an address (goal: ends at once)" "" 24
fi
if wanted window1000; then
    window1000
fi
if wanted flood; then
    flood
fi
if wanted table1000; then
    window1000 "10.77.3."
fi
