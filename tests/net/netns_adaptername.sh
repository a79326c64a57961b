#!/bin/sh
# Runs the adapter-name test inside a network and mount namespace of its own,
# over a made-up sysfs and udev database whose every entry the test knows:
#
#   hw0    behind the PCI device 0000:00:1f.6 (driver link "e1000e"); udev gave
#          the interface only its vendor, "Lab Networks Inc.", and the PCI
#          device vendor "Other Vendor" and model "Gigabit Adapter 82574L"
#   hw1    behind the PCI device 0000:03:00.0 (driver link "r8169"); no udev
#          record for either
#   lab0   a real veth of the namespace, absent from this sysfs
#
# Nothing is sent; the namespace has no link to the machine's network. The
# test itself runs without privilege, as nobody.
#
# Usage: netns_adaptername.sh TEST_BINARY [TEST ARGUMENTS]
# When no namespace can be made, the test runs with TROVIX_ADAPTER_LAB_SKIP set
# to the reason, and skips.
set -u

if [ "${TROVIX_ADAPTER_LAB_INSIDE:-}" != 1 ]; then
    if [ "$(id -u)" != 0 ]; then
        TROVIX_ADAPTER_LAB_SKIP="not root: creating namespaces needs CAP_SYS_ADMIN" exec "$@"
    fi
    if ! probe=$(unshare --net --mount true 2>&1); then
        TROVIX_ADAPTER_LAB_SKIP="unshare --net --mount failed: $probe" exec "$@"
    fi
    TROVIX_ADAPTER_LAB_INSIDE=1 exec unshare --net --mount --propagation private sh "$0" "$@"
fi

set -e

if ! ip link add name lab0 type veth peer name lab0p 2>/dev/null; then
    TROVIX_ADAPTER_LAB_SKIP="this kernel cannot create veth links" exec "$@"
fi

# pci_device SLOT DRIVER: a PCI device with its driver link.
pci_device() {
    dir=/sys/devices/pci0000:00/$1
    mkdir -p "$dir"
    printf 'DRIVER=%s\nPCI_SLOT_NAME=%s\n' "$2" "$1" >"$dir/uevent"
    ln -s ../../../bus/pci "$dir/subsystem"
    ln -s "../../../bus/pci/drivers/$2" "$dir/driver"
}
# net_device NAME INDEX SLOT: an interface below that PCI device.
net_device() {
    dir=/sys/devices/pci0000:00/$3/net/$1
    mkdir -p "$dir"
    printf 'INTERFACE=%s\nIFINDEX=%s\n' "$1" "$2" >"$dir/uevent"
    ln -s ../../../../../class/net "$dir/subsystem"
    ln -s "../../../$3" "$dir/device"
    ln -s "../../devices/pci0000:00/$3/net/$1" "/sys/class/net/$1"
}

mount -t tmpfs tmpfs /sys
mkdir -p /sys/class/net /sys/bus/pci/drivers
pci_device 0000:00:1f.6 e1000e
pci_device 0000:03:00.0 r8169
net_device hw0 901 0000:00:1f.6
net_device hw1 902 0000:03:00.0

mount -t tmpfs tmpfs /run
mkdir -p /run/udev/data
printf 'I:1\nE:ID_VENDOR_FROM_DATABASE=Lab Networks Inc.\n' >/run/udev/data/n901
printf 'I:1\nE:ID_VENDOR_FROM_DATABASE=Other Vendor\nE:ID_MODEL_FROM_DATABASE=Gigabit Adapter 82574L\n' \
    >/run/udev/data/+pci:0000:00:1f.6

# The window reads these as the user who started it: the test runs as nobody,
# from a copy in a folder of its own (the build tree may lie where nobody cannot
# reach it). libudev takes only devices on sysfs itself unless told, through its
# own test switch, that this tmpfs will do.
copy=$(mktemp -d "${TMPDIR:-/tmp}/trovix-adapter-lab.XXXXXX")
trap 'rm -rf "$copy"' EXIT
chmod 0755 "$copy"
program=$1
shift
cp "$program" "$copy/"
set +e
SYSTEMD_DEVICE_VERIFY_SYSFS=0 TROVIX_ADAPTER_LAB=1 \
    setpriv --reuid=65534 --regid=65534 --clear-groups -- "$copy/$(basename "$program")" "$@"
status=$?
exit "$status"
