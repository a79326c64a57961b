#!/bin/bash
# Runs a command beside a polkit authority of its own: a mount namespace in
# which /run/dbus holds the socket of a system bus started here, with a
# polkitd of its own on it, so that pkexec and pkaction talk to that authority
# and never to the machine's (nor need one). The machine's own files are
# never changed: everything lies in a temporary folder and is bound over the
# paths polkit reads, inside the namespace only.
#
#   with-polkit.sh [--actions DIR] [--rules DIR] -- COMMAND [ARGUMENT...]
#
# --actions DIR  the actions polkitd reads (instead of /usr/share/polkit-1/actions)
# --rules DIR    the only rules it reads (instead of /etc/polkit-1/rules.d and
#                /usr/share/polkit-1/rules.d)
# Exits with the command's status; 77 (skip) without root, unshare, polkitd,
# pkexec or dbus-daemon.
set -u

polkitd=/usr/lib/polkit-1/polkitd
skip() {
    echo "SKIP: $*" >&2
    exit 77
}

if [[ ${TROVIX_IN_POLKIT_NS:-} != 1 ]]; then
    [[ $(id -u) -eq 0 ]] || skip "needs root for a mount namespace"
    [[ -x $polkitd ]] || skip "polkitd is not installed"
    command -v pkexec >/dev/null || skip "pkexec is not installed"
    command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed"
    unshare -m true 2>/dev/null || skip "cannot make a mount namespace"
    TROVIX_IN_POLKIT_NS=1 exec unshare -m --propagation private "$0" "$@"
fi

actions=
rules=
while [[ $# -gt 0 ]]; do
    case $1 in
    --actions) actions=$2; shift 2 ;;
    --rules) rules=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "with-polkit.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[[ $# -gt 0 ]] || { echo "with-polkit.sh: no command" >&2; exit 2; }

here=$(mktemp -d "${TMPDIR:-/tmp}/trovix-polkit.XXXXXX")
bus_pid=
polkitd_pid=
finish() {
    [[ -n $polkitd_pid ]] && kill "$polkitd_pid" 2>/dev/null
    [[ -n $bus_pid ]] && kill "$bus_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$here"
}
trap finish EXIT

mkdir -p "$here/dbus" "$here/empty"
chmod 0755 "$here" "$here/dbus"
mount --bind "$here/dbus" /run/dbus
if [[ -n $actions ]]; then
    mount --bind "$actions" /usr/share/polkit-1/actions
fi
if [[ -n $rules ]]; then
    mount --bind "$rules" /etc/polkit-1/rules.d
    mount --bind "$here/empty" /usr/share/polkit-1/rules.d
fi

# The system bus of this namespace: anyone may talk to polkitd on it.
cat >"$here/system.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$here/system.conf" --nofork --nopidfile &
bus_pid=$!
for _ in $(seq 50); do
    [[ -S /run/dbus/system_bus_socket ]] && break
    sleep 0.1
done
[[ -S /run/dbus/system_bus_socket ]] || { echo "with-polkit.sh: the bus did not start" >&2; exit 1; }
"$polkitd" --no-debug >"$here/polkitd.log" 2>&1 &
polkitd_pid=$!
for _ in $(seq 100); do
    pkaction >/dev/null 2>&1 && break
    sleep 0.1
done
pkaction >/dev/null 2>&1 || { cat "$here/polkitd.log" >&2; echo "with-polkit.sh: polkitd did not start" >&2; exit 1; }

"$@"
