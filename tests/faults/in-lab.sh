#!/bin/sh
# in-lab.sh PREFIX PROGRAM [ARGS...]: runs PROGRAM in the PC namespace of the
# network lab PREFIX (tests/lab/lab.sh up), where it sees the lab's connections
# as the PC's own. Exit code 77 (skipped) without root.
set -u
prefix=$1
shift
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the lab needs root" >&2
    exit 77
fi
if ! ip netns list 2>/dev/null | awk '{print $1}' | grep -qx "$prefix-pc"; then
    echo "in-lab.sh: the lab '$prefix' is not up" >&2
    exit 1
fi
exec ip netns exec "$prefix-pc" "$@"
