#!/bin/sh
# Runs the interface-list test inside a network and mount namespace of its own,
# with a small set of links whose every property the test knows:
#
#   lan0   veth, alias "Połączenie lokalne 1", MAC 00:1A:2B:3C:4D:5E, up,
#          10.77.1.2/24, 10.77.1.3/24 (a secondary address) and 192.168.1.1/24
#          (a second primary one, which the kernel lists before the secondary),
#          all permanent; default route via 10.77.1.1, udev vendor
#          "Lab Networks Inc." and model "Gigabit Adapter 82574L"
#   lan0p  lan0's peer: up, no address, default route via 10.77.1.254 (metric
#          200); no udev record, so the kernel's driver "veth" names it
#   wlan0  veth shown as wireless (a "wireless" directory in its sysfs entry),
#          administratively down, 10.77.3.1/24; driver "veth"
#   dyn0   wlan0's peer: up but its peer is down (lower layer down), 10.77.2.5/16
#          with a lifetime (not permanent), a default route in table 100 and a
#          gatewayed route that is not a default one; driver "e1000e"
#   tun0   a tun device (no Ethernet header), when the kernel offers tun
#
# The namespace has no link to the machine's network: nothing sent in it leaves.
# The mount namespace gives it a sysfs of its own and hides the machine's /run.
#
# Usage: netns_interfaces.sh TEST_BINARY [TEST ARGUMENTS]
# When no namespace can be made, the test runs with TROVIX_NET_LAB_SKIP set to
# the reason, and skips.
set -u

if [ "${TROVIX_NET_LAB_INSIDE:-}" != 1 ]; then
    if [ "$(id -u)" != 0 ]; then
        TROVIX_NET_LAB_SKIP="not root: creating network namespaces needs CAP_SYS_ADMIN" exec "$@"
    fi
    if ! probe=$(unshare --net --mount true 2>&1); then
        TROVIX_NET_LAB_SKIP="unshare --net --mount failed: $probe" exec "$@"
    fi
    TROVIX_NET_LAB_INSIDE=1 exec unshare --net --mount --propagation private sh "$0" "$@"
fi

set -e

if ! ip link add name lan0 type veth peer name lan0p 2>/dev/null; then
    TROVIX_NET_LAB_SKIP="this kernel cannot create veth links" exec "$@"
fi
ip link add name wlan0 type veth peer name dyn0
ip tuntap add name tun0 mode tun 2>/dev/null || true

ip link set dev lan0 address 00:1a:2b:3c:4d:5e
ip link set dev lan0p address 02:77:00:00:00:02
ip link set dev wlan0 address 02:77:00:00:00:03
ip link set dev dyn0 address 02:77:00:00:00:04
ip link set dev lan0 alias "Połączenie lokalne 1"

ip link set dev lan0 up
ip link set dev lan0p up
ip link set dev dyn0 up

ip addr add 10.77.1.2/24 dev lan0
ip addr add 10.77.1.3/24 dev lan0
ip addr add 192.168.1.1/24 dev lan0
ip addr add 10.77.3.1/24 dev wlan0
ip addr add 10.77.2.5/16 dev dyn0 valid_lft 100 preferred_lft 100

ip route add default via 10.77.1.1 dev lan0
ip route add default via 10.77.1.254 dev lan0p metric 200 onlink
ip route add default via 10.77.2.1 dev dyn0 table 100 onlink
ip route add 10.77.50.0/24 via 10.77.2.1 dev dyn0 onlink

# The kernel settles operational states asynchronously; wait for them.
settled() {
    ip -o link show dev lan0 | grep -q 'state UP' &&
        ip -o link show dev lan0p | grep -q 'state UP' &&
        ip -o link show dev dyn0 | grep -q 'state LOWERLAYERDOWN'
}
tries=0
until settled; do
    tries=$((tries + 1))
    if [ "$tries" -gt 50 ]; then
        echo "netns_interfaces.sh: links did not reach their states" >&2
        ip -o link >&2
        exit 1
    fi
    sleep 0.1
done

# sysfs shows the namespace it was mounted in: mount one for this namespace,
# then dress two entries up (tmpfs over the entry, in this mount namespace only).
mount -t sysfs sysfs /sys
mount -t tmpfs tmpfs /sys/class/net/wlan0
mkdir /sys/class/net/wlan0/wireless
mount -t tmpfs tmpfs /sys/class/net/dyn0
mkdir /sys/class/net/dyn0/device
ln -s ../../../../bus/pci/drivers/e1000e /sys/class/net/dyn0/device/driver

# udev's record of lan0, keyed by its index in this namespace.
mount -t tmpfs tmpfs /run
mkdir -p /run/udev/data
lan0_index=$(cat /sys/class/net/lan0/ifindex)
printf 'I:1\nE:ID_NET_NAME_MAC=enx001a2b3c4d5e\nE:ID_MODEL_FROM_DATABASE=Gigabit Adapter 82574L\nE:ID_VENDOR_FROM_DATABASE=Lab Networks Inc.\n' \
    >"/run/udev/data/n$lan0_index"

TROVIX_NET_LAB=1 exec "$@"
