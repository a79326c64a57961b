#!/bin/sh
# Runs a test program inside a network namespace of its own, so whatever it
# sends never reaches the machine's networks. Inside: lo up and a veth pair
# "trovix0" / "trovix0p". Of the addresses given in TROVIX_NETNS_ADDRS
# (space-separated CIDRs) the first is the PC's, on trovix0; of those in
# TROVIX_NETNS_PEER_ADDRS (none by default) the first is a second connection's,
# on its peer. The others are the in-process devices': they go on lo as single
# addresses, so that the PC's connections carry only their own addresses, as on
# a site, while the devices still answer from them.
# With TROVIX_NETNS_USER (a numeric user id) the program runs as that user,
# without any privilege, from a copy in a folder of its own (the build tree may
# lie where that user cannot reach it); the program must then be a single file.
# Exit code 77 (skipped) when no namespace can be made (not root).
set -u

if [ "${TROVIX_IN_NETNS:-}" != "1" ]; then
    if ! unshare -n true 2>/dev/null; then
        echo "SKIP: cannot create a network namespace (needs root)" >&2
        exit 77
    fi
    TROVIX_IN_NETNS=1 exec unshare -n "$0" "$@"
fi

set -e
ip link set lo up
ip link add trovix0 type veth peer name trovix0p
ip link set trovix0p up
# add_addresses DEV CIDR...: the first on DEV, the others on lo.
add_addresses() {
    dev=$1
    shift
    [ $# -gt 0 ] || return 0
    ip addr add "$1" dev "$dev"
    shift
    for address in "$@"; do
        ip addr add "${address%/*}/32" dev lo
    done
}
# shellcheck disable=SC2086 # the lists are split on purpose
add_addresses trovix0 ${TROVIX_NETNS_ADDRS:-10.77.9.1/24}
# shellcheck disable=SC2086
add_addresses trovix0p ${TROVIX_NETNS_PEER_ADDRS:-}
ip link set trovix0 up

user=${TROVIX_NETNS_USER:-}
if [ -z "$user" ]; then
    exec "$@"
fi
case $user in
*[!0-9]* | "")
    echo "TROVIX_NETNS_USER must be a numeric user id: '$user'" >&2
    exit 1
    ;;
esac
copy=$(mktemp -d "${TMPDIR:-/tmp}/trovix-netns-user.XXXXXX")
trap 'rm -rf "$copy"' EXIT
chmod 0755 "$copy"
program=$1
shift
cp "$program" "$copy/"
# A home and runtime folder of the user's own, as a login would give.
mkdir -m 0700 "$copy/home" "$copy/runtime"
chown "$user:$user" "$copy/home" "$copy/runtime"
set +e
HOME="$copy/home" XDG_RUNTIME_DIR="$copy/runtime" \
    setpriv --reuid="$user" --regid="$user" --clear-groups -- "$copy/$(basename "$program")" "$@"
status=$?
exit "$status"
