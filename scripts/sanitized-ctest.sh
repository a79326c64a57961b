# Sourced by scripts/test.sh and scripts/test-threads.sh: ctest under the
# sanitizers, and their reports. The caller sets root (the checkout) and supp
# (tests/sanitizers).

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
sanitizer_reports() { # dir
    found=0
    for report in "$root/$1/sanitizer-logs"/*; do
        [ -f "$report" ] || continue
        echo "== sanitizer report $report:"
        cat "$report"
        found=1
    done
    return "$found"
}
