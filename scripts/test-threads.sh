#!/bin/sh
# shellcheck disable=SC2317 # the functions are called through timed
# Builds the tests that hand work between threads with ThreadSanitizer (gcc) in
# build-tsan/ and runs them; any report fails: the engine's own tests, the
# scanner in the lab's sites, and the fault matrix, which is the window under
# floods and broken controllers (labels engine and lab). The other window tests
# add no thread of their own. (scripts/test.sh runs every test under
# AddressSanitizer, LeakSanitizer and UBSan.) Only the programs the tests run
# are built, at -O1, which keeps them fast enough for tests that race real time;
# line tables (-g1) are all a report needs. Reports of every process, also of
# programs a test starts in the background, land in build-tsan/sanitizer-logs/
# and are printed at the end. Tests that send traffic make their own network
# namespaces, as in scripts/test.sh.
#
#   scripts/test-threads.sh
set -eu
cd "$(dirname "$0")/.."
root="$PWD"
supp="$root/tests/sanitizers"

if [ $# -gt 0 ]; then
    echo "usage: $0" >&2
    exit 2
fi
. scripts/sanitized-ctest.sh

# gcc's thread checker's runtime comes with g++; named so a trimmed system gets
# it. taskset (util-linux) pins the window tests, see run_tsan; python3 reads
# the lab's reports.
scripts/install-deps.sh libtsan2 util-linux python3

timings=""
timed() { # label command...
    label="$1"
    shift
    started=$(date +%s)
    timed_status=0
    "$@" || timed_status=$?
    timings="$timings
  $label: $(($(date +%s) - started)) s$([ "$timed_status" -eq 0 ] || echo ' (failed)')"
    return "$timed_status"
}

# Configures DIR with -fsanitize=SANITIZE and builds the programs of the tests
# whose labels match LABELS.
build() { # dir sanitize labels
    dir="$1"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
        -DTROVIX_SANITIZE="$2" || return 1
    (cd "$dir" && ctest --show-only=json-v1 ${3:+-L "$3"}) >"$dir/sanitizer-tests.json" || return 1
    cmake --build "$dir" --target help >"$dir/sanitizer-targets.txt" || return 1
    programs=$(cmake -DTESTS_JSON="$dir/sanitizer-tests.json" -DBUILD_DIR="$dir" \
        -P "$supp/TestPrograms.cmake" 2>&1) || return 1
    targets=""
    for program in $programs; do
        if grep -qx "\.\.\. $program" "$dir/sanitizer-targets.txt"; then
            targets="$targets $program"
        fi
    done
    echo "== $dir: building$targets"
    # shellcheck disable=SC2086 # one word per target
    cmake --build "$dir" -j"$(nproc)" --target $targets
}

run_tsan() {
    rm -rf build-tsan/sanitizer-logs
    tsan_status=0
    # One test at a time: the checker slows every thread several times over, and
    # some tests pace a reply flood or wait for a query against real time. The
    # fault matrix shows the main window on one CPU: Qt Gui spreads wide fills
    # over a thread pool sized to the CPUs the process may use, and with two
    # pool threads Qt's own pool bookkeeping shows as a race inside Qt Core (no
    # symbols there; the only suppression would be the whole library, which
    # would hide our code too). With one CPU the pool has one thread; the race
    # checker still sees every ordering between our threads, whatever CPU they
    # run on.
    sanitized_ctest build-tsan "" -j1 -L '^(engine|lab)$' -LE '^faults$' || tsan_status=1
    cpu=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*\([0-9]*\).*/\1/p' /proc/self/status)
    sanitized_ctest build-tsan "taskset -c ${cpu:-0}" -j1 -L '^faults$' || tsan_status=1
    sanitizer_reports build-tsan || tsan_status=1
    return "$tsan_status"
}

status=0
timed "tsan build" build build-tsan thread '^(engine|lab)$' &&
    timed "tsan tests" run_tsan || status=1

echo "== thread checker:$timings"
if [ "$status" -eq 0 ]; then
    echo "== thread checker: no findings"
else
    echo "== thread checker: FAILED"
fi
exit "$status"
