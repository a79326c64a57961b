#!/bin/bash
# Benchmark of whole searches through the real main window (trovix-bench,
# offscreen) in the network lab of the tests (tests/lab/lab.sh). Not a test and
# not part of CI: it prints figures to compare by eye.
#
#   scripts/bench.sh            build (RelWithDebInfo, build-bench/) and run
#
#   Scale set: 300 QEL, 50 Lantronix and 50 Digi modules, each with a controller,
#     on one connection: time from Find to the finished tree against the floor
#     (the one 800 ms wait after the requests), context switches of the idle
#     window, resident memory every 10 of 100 searches.
#   1, 4 and 8 connections with three modules each: time from Find to the
#     finished tree against the same floor.
#   The five search-time cases, each one run of `trovix-scan --json` timed
#     from start to exit (TROVIX_BENCH_SCANS runs, default 5), with what it
#     found: 40 QEL modules of which 8 have controllers that drop every SYN;
#     one connection with nothing on it; 8 connections with 10 modules each;
#     the scale set; connections without an address.
#
# Environment: TROVIX_BUILD_DIR, a build tree to use as it is (nothing is built
# then); TROVIX_BENCH_SEARCHES (default 100), the searches of the scale set.
# Needs root for the lab's network namespaces.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [[ $(id -u) -ne 0 ]]; then
    echo "bench.sh: needs root for the lab's network namespaces" >&2
    exit 1
fi

build=${TROVIX_BUILD_DIR:-}
if [[ -z $build ]]; then
    build=$root/build-bench
    scripts/install-deps.sh
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j"$(nproc)" --target trovix-bench trovix-devsim trovix-scan
fi
bench=$build/tools/bench/trovix-bench
scan=$build/tools/scan/trovix-scan
export TROVIX_DEVSIM=$build/tools/devsim/trovix-devsim
for program in "$bench" "$scan" "$TROVIX_DEVSIM"; do
    [[ -x $program ]] || { echo "bench.sh: $program is missing" >&2; exit 1; }
done

export TROVIX_LAB_PREFIX=tvbench-$$
work=$(mktemp -d)
lab=$root/tests/lab/lab.sh
cleanup() {
    "$lab" down >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
# The scale set's simulator holds two sockets per module.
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

# scans TITLE CONFIGS MASKLEN: one lab, TROVIX_BENCH_SCANS timed runs of
# trovix-scan --json in it (CONFIGS empty: a namespace of connections without
# an address instead of a lab).
scans() {
    local title=$1 configs=$2 masklen=$3 times=() summary="" i
    echo
    echo "== $title"
    if [[ -n $configs ]]; then
        TROVIX_LAB_CONFIGS=$configs TROVIX_LAB_MASKLEN=$masklen "$lab" up >/dev/null
    fi
    for ((i = 0; i < ${TROVIX_BENCH_SCANS:-5}; i++)); do
        local started ended
        started=$(date +%s%N)
        if [[ -n $configs ]]; then
            ip netns exec "$TROVIX_LAB_PREFIX-pc" "$scan" --json >"$work/scan.json"
        else
            # shellcheck disable=SC2016 # $0 expands in the inner shell
            unshare -n /bin/bash -c 'ip link add tvb0 type veth peer name tvb1 &&
                ip link set tvb0 up && ip link set tvb1 up && exec "$0" --json' "$scan" \
                >"$work/scan.json"
        fi
        ended=$(date +%s%N)
        times+=($(((ended - started) / 1000000)))
        summary="$(grep -c '"noAnswer": 0' "$work/scan.json" || true) answering,"
        summary="$summary $(grep -c '"noAnswer": 1' "$work/scan.json" || true) not answering,"
        summary="$summary $(grep -c '"deviceType": "ST10"' "$work/scan.json" || true) identified"
        echo "scan $((i + 1)): ${times[-1]} ms; modules: $summary"
    done
    [[ -n $configs ]] && "$lab" down >/dev/null
    local sorted
    sorted=$(printf '%s\n' "${times[@]}" | sort -n | tr '\n' ' ')
    echo "scan to exit over ${#times[@]} runs (sorted): $sorted ms"
}

echo "trovix-bench from $build; $(nproc) cores"
run "scale set: 300 QEL, 50 Lantronix, 50 Digi modules with controllers on one connection" \
    "$work/scale.json" 22 --searches "${TROVIX_BENCH_SEARCHES:-100}" --rss-every 10 --idle-seconds 10
for connections in 1 4 8; do
    configs=""
    for ((k = 1; k <= connections; k++)); do
        configs="$configs $work/small-$k.json"
    done
    run "$connections connection(s), three modules with controllers on each" "$configs" 24 --searches 5
done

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
