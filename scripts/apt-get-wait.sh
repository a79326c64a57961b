#!/bin/sh
# apt-get with its arguments, waiting up to 10 minutes for apt's locks instead
# of failing at once: a fresh machine's automatic updates hold them at start.
# DPkg::Lock::Timeout makes apt wait for dpkg's lock; `update` takes the lock of
# the package lists, which that option does not cover, so it is tried again
# while another run holds it.
set -u
timeout_s=600
waited=0
while :; do
    err=$(mktemp "${TMPDIR:-/tmp}/trovix-apt.XXXXXX") || exit 1
    apt-get -o DPkg::Lock::Timeout=$timeout_s "$@" 2>"$err"
    status=$?
    if [ $status -ne 0 ] && grep -q "Could not get lock" "$err" && [ $waited -lt $timeout_s ]; then
        rm -f "$err"
        [ $waited -eq 0 ] && echo "apt-get-wait.sh: another apt run holds a lock; waiting" >&2
        sleep 5
        waited=$((waited + 5))
        continue
    fi
    cat "$err" >&2
    rm -f "$err"
    exit $status
done
