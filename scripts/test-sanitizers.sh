#!/bin/sh
# shellcheck disable=SC2317 # the functions are called through timed
# Builds the test suite with sanitizers (gcc) and runs it; any report fails:
#   build-asan/  AddressSanitizer, LeakSanitizer and UBSan: every test;
#   build-tsan/  ThreadSanitizer: the tests that hand work between threads
#                (labels engine and lab: the engine's own tests, the scanner in
#                the lab's sites, and the fault matrix, which is the window
#                under floods and broken controllers). The other window tests
#                add no thread of their own and run under the first build.
# Only the programs the tests run are built, with little optimisation (see build). Reports of every process,
# also of programs a test starts in the background, land in
# BUILD/sanitizer-logs/ and are printed at the end. Tests that send traffic
# make their own network namespaces, as in scripts/test.sh.
#
#   scripts/test-sanitizers.sh [asan] [tsan]      (default: both)
set -eu
cd "$(dirname "$0")/.."
root="$PWD"
supp="$root/tests/sanitizers"

builds="${*:-asan tsan}"
for b in $builds; do
    case "$b" in
    asan | tsan) ;;
    *)
        echo "usage: $0 [asan] [tsan]" >&2
        exit 2
        ;;
    esac
done

# gcc's sanitizer runtimes come with g++; named so a trimmed system gets them.
# taskset (util-linux) pins the window tests, see run_tsan; python3 reads the
# lab's reports.
scripts/install-deps.sh libasan8 libubsan1 libtsan2 util-linux python3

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
# whose labels match LABELS (all tests when empty) with OPTIMISE. Some
# optimisation keeps the checked programs fast enough for tests that race real
# time; for UBSan's checks -Og builds in half the time of -O1 on two cores, and
# runs about as fast. Line tables (-g1) are all a report needs and build much
# faster than full debug information.
build() { # dir sanitize labels optimise
    dir="$1"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 $4" \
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

# Runs ctest in DIR with the sanitizers' options and the given arguments,
# through WRAPPER (a command and its arguments, or empty). Each tool reads its
# own variable; log_path catches the reports of processes whose exit status no
# test looks at (servers a test starts). Tests that drop root write there too,
# hence the sticky, world-writable directory.
sanitized_ctest() { # dir wrapper ctest-arguments...
    dir="$1"
    wrapper="$2"
    shift 2
    logs="$root/$dir/sanitizer-logs"
    mkdir -p "$logs"
    chmod 1777 "$logs"
    (
        cd "$dir"
        common="print_stacktrace=1:halt_on_error=1:log_exe_name=1"
        export ASAN_OPTIONS="$common:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$logs/asan"
        export UBSAN_OPTIONS="$common:log_path=$logs/ubsan"
        # die_after_fork=0: QProcess forks a threaded process (the scanner
        # starting its address helper), and the checker would end that child
        # before it reaches its exec.
        export TSAN_OPTIONS="$common:second_deadlock_stack=1:die_after_fork=0:suppressions=$supp/tsan.supp:log_path=$logs/tsan"
        # shellcheck disable=SC2086 # the wrapper is a command with arguments
        $wrapper ctest --output-on-failure --timeout 600 "$@"
    )
}

# Prints every report in DIR's log directory; fails when there is one.
reports() { # dir
    found=0
    for report in "$root/$1/sanitizer-logs"/*; do
        [ -f "$report" ] || continue
        echo "== sanitizer report $report:"
        cat "$report"
        found=1
    done
    return "$found"
}

run_asan() {
    rm -rf build-asan/sanitizer-logs
    asan_status=0
    sanitized_ctest build-asan "" -j2 || asan_status=1
    reports build-asan || asan_status=1
    return "$asan_status"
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
    reports build-tsan || tsan_status=1
    return "$tsan_status"
}

status=0
for b in $builds; do
    case "$b" in
    asan)
        timed "asan build" build build-asan address,undefined "" -Og &&
            timed "asan tests" run_asan || status=1
        ;;
    tsan)
        timed "tsan build" build build-tsan thread '^(engine|lab)$' -O1 &&
            timed "tsan tests" run_tsan || status=1
        ;;
    esac
done

echo "== sanitizer builds:$timings"
if [ "$status" -eq 0 ]; then
    echo "== sanitizer builds: no findings"
else
    echo "== sanitizer builds: FAILED"
fi
exit "$status"
