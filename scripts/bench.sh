#!/bin/bash
# Benchmark of whole searches through the real main window (trovix-bench,
# offscreen) in the network lab of the tests (tests/lab/lab.sh). Not a test and
# not part of CI: it prints figures to compare by eye.
#
#   scripts/bench.sh            build (RelWithDebInfo, build-bench/) and run
#
#   Scale set: 300 QEL, 50 Lantronix and 50 Digi modules, each with a controller,
#     on one connection: time from Find to the finished tree against the pacing
#     floor, context switches of the idle window, resident memory every 10 of
#     100 searches.
#   1, 4 and 8 connections with three modules each: time from Find to the
#     finished tree against the floor (800 ms a connection + 500 ms + exchanges).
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
    cmake --build "$build" -j"$(nproc)" --target trovix-bench trovix-devsim
fi
bench=$build/tools/bench/trovix-bench
export TROVIX_DEVSIM=$build/tools/devsim/trovix-devsim
for program in "$bench" "$TROVIX_DEVSIM"; do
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

controller='"controller": {"type": "ST10", "form": 1, "firmware": [1, 2], "hardware": [1, 0]}'

# device KIND IP MAC GATEWAY MASK: one module with its controller, as JSON.
device() {
    local kind=$1 ip=$2 mac=$3 gateway=$4 mask=$5
    case $kind in
    qel) printf '{"ip": "%s", "qel": {"type": "QNE", "mac": "%s"}, %s}' "$ip" "$mac" "$controller" ;;
    lantronix)
        printf '{"ip": "%s", "lantronix": {"product": "X5", "firmware": "V6.7.0.1", "mac": "%s"}, %s}' \
            "$ip" "$mac" "$controller"
        ;;
    digi)
        printf '{"ip": "%s", "addp": {"mac": "%s", "ip": "%s", "mask": "%s", "gateway": "%s", ' \
            "$ip" "$mac" "$ip" "$mask" "$gateway"
        printf '"firmware": "82001120_F", "name": "Digi Connect ME"}, %s}' "$controller"
        ;;
    esac
}

# The scale set on one connection, 10.77.1.1/22: modules from 10.77.2.1 on.
{
    echo '{"seed": 1, "devices": ['
    for ((i = 0; i < 400; i++)); do
        kind=qel
        ((i >= 300)) && kind=lantronix
        ((i >= 350)) && kind=digi
        ip=10.77.$((2 + i / 254)).$((1 + i % 254))
        mac=$(printf '02:00:00:00:%02X:%02X' $((i / 256)) $((i % 256)))
        ((i > 0)) && echo ','
        device "$kind" "$ip" "$mac" 10.77.1.1 255.255.252.0
    done
    echo ']}'
} >"$work/scale.json"

# Three modules on connection K, 10.77.K.1/24.
for ((k = 1; k <= 8; k++)); do
    {
        echo '{"seed": 1, "devices": ['
        device qel "10.77.$k.10" "02:00:00:0$k:00:10" "10.77.$k.1" 255.255.255.0
        echo ','
        device lantronix "10.77.$k.11" "02:00:00:0$k:00:11" "10.77.$k.1" 255.255.255.0
        echo ','
        device digi "10.77.$k.12" "02:00:00:0$k:00:12" "10.77.$k.1" 255.255.255.0
        echo ']}'
    } >"$work/small-$k.json"
done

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
