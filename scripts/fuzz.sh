#!/bin/sh
# Fuzzes the protocol decoders with libFuzzer (clang), AddressSanitizer and
# UndefinedBehaviorSanitizer.
#
#   scripts/fuzz.sh [--merge] [SECONDS_PER_TARGET] [TARGET...]
#
# SECONDS_PER_TARGET defaults to 60; TARGET is one of the fuzz targets that
# tests/fuzz/CMakeLists.txt lists (default: all of them). Each target runs on
# a scratch copy of its seed corpus (tests/fuzz/corpus/TARGET), so the tree is
# left alone unless:
#   --merge  the inputs that reached new code are merged back into the corpus;
#   a crash  the crashing input is kept in the corpus as crash-<sha1>, where the
#            ordinary test run replays it from then on, and the script exits 1.
# The decoders only see bytes in memory: nothing here touches the network.
set -eu
cd "$(dirname "$0")/.."

# The build's own list, so a target added there is fuzzed here too.
all_targets=$(sed -n 's/^set(fuzz_targets \(.*\))$/\1/p' tests/fuzz/CMakeLists.txt)
[ -n "$all_targets" ] || { echo "no fuzz_targets list in tests/fuzz/CMakeLists.txt" >&2; exit 1; }
usage() {
    echo "usage: $0 [--merge] [SECONDS_PER_TARGET] [TARGET...]   (targets: $all_targets)" >&2
    exit 2
}

merge=0
seconds=60
targets=""
for arg in "$@"; do
    case "$arg" in
    --merge) merge=1 ;;
    -h | --help) usage ;;
    -*) usage ;;
    *[!0-9]*)
        case " $all_targets " in
        *" $arg "*) targets="$targets $arg" ;;
        *) echo "unknown target: $arg" >&2; usage ;;
        esac
        ;;
    *)
        [ -z "$targets" ] || usage # the time comes before the targets
        seconds="$arg"
        ;;
    esac
done
[ -n "$targets" ] || targets="$all_targets"
[ "$seconds" -gt 0 ] || usage

# libFuzzer's runtime ships apart from clang on Debian 12.
scripts/install-deps.sh clang libclang-rt-14-dev

build="build-fuzz"
# Every library of ours is checked too (the data module the decoders read);
# the decoders themselves also get the engine's coverage instrumentation.
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DTROVIX_FUZZ=ON -DTROVIX_SANITIZE=address,undefined
build_targets=""
for target in $targets; do build_targets="$build_targets fuzz_$target"; done
# shellcheck disable=SC2086 # one word per target
cmake --build "$build" -j"$(nproc)" --target $build_targets

scratch="$(mktemp -d "${TMPDIR:-/tmp}/trovix-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:print_stacktrace=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=""
for target in $targets; do
    program="$build/tests/fuzz/fuzz_$target"
    corpus="tests/fuzz/corpus/$target"
    work="$scratch/$target"
    mkdir -p "$work/corpus" "$work/artifacts"
    cp "$corpus"/* "$work/corpus/"

    echo "== fuzz_$target: $seconds s"
    # A hanging or ballooning decoder is a finding too: -timeout and -rss_limit_mb
    # turn it into an artifact like a crash.
    if "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" \
        >"$work/log" 2>&1; then
        grep -E '^(#[0-9]+[[:space:]]+DONE|stat::)' "$work/log" || true
        if [ "$merge" -eq 1 ]; then
            before=$(find "$corpus" -type f | wc -l)
            "$program" -merge=1 "$corpus" "$work/corpus" >"$work/merge.log" 2>&1
            after=$(find "$corpus" -type f | wc -l)
            echo "== fuzz_$target: merged $((after - before)) new inputs into $corpus"
        fi
        continue
    fi

    cat "$work/log"
    failed="$failed $target"
    # Kept under a name of its content, so one input is kept once whatever
    # kind of finding (crash, leak, timeout, out of memory) it was.
    kept=0
    for artifact in "$work"/artifacts/*; do
        [ -f "$artifact" ] || continue
        name="crash-$(sha1sum "$artifact" | cut -d' ' -f1)"
        cp "$artifact" "$corpus/$name"
        kept=$((kept + 1))
        echo "== fuzz_$target: kept $corpus/$name; reproduce with: $program $corpus/$name"
    done
    [ "$kept" -gt 0 ] || echo "== fuzz_$target: failed without an input to keep (see the log above)"
done

if [ -n "$failed" ]; then
    echo "fuzzing found problems in:$failed" >&2
    exit 1
fi
echo "fuzzing found nothing in:$targets"
