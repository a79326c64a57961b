#!/bin/bash
# Records the dissector test's capture anew: brings up a lab of one connection
# with the devices of capture-lan.json (tests/lab/lab.sh), captures a scan of
# it with tcpdump on the PC's side and keeps what the scanner printed for that
# very search, so that the test can hold the dissector's fields against it.
# Then captures the ADDP configuration of the Digi module 10.77.1.12 by
# trovix-scan: DHCP on with a wrong password (refused), its static address
# with the default password, and its reboot.
#
#   tests/wireshark/record.sh BUILD_DIR
#
# Writes capture.pcap, scan.json and addp-config.pcap next to this script. Needs root (network
# namespaces) and tcpdump; BUILD_DIR must hold trovix-scan and trovix-devsim.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: record.sh BUILD_DIR}" && pwd)
prefix="tvws-$$"
work=$(mktemp -d)
tcpdump_pid=""

cleanup() {
    [[ -n $tcpdump_pid ]] && kill "$tcpdump_pid" 2>/dev/null
    "$here/../lab/lab.sh" down "$prefix" || true
    rm -rf "$work"
}
trap cleanup EXIT

TROVIX_DEVSIM=$build/tools/devsim/trovix-devsim TROVIX_LAB_CONFIGS=$here/capture-lan.json \
    "$here/../lab/lab.sh" up "$prefix"
ip netns exec "$prefix-pc" tcpdump -i lan1 -U -n -s 0 -w "$work/capture.pcap" \
    'udp port 9666 or udp port 30718 or udp port 2362 or tcp port 2101' 2>"$work/tcpdump.log" &
tcpdump_pid=$!
until grep -q "listening on" "$work/tcpdump.log"; do sleep 0.1; done
ip netns exec "$prefix-pc" "$build/tools/scan/trovix-scan" --json --lang en >"$work/scan.json"
sleep 0.5
kill -INT "$tcpdump_pid"
wait "$tcpdump_pid" || true
tcpdump_pid=""

ip netns exec "$prefix-pc" tcpdump -i lan1 -U -n -s 0 -w "$work/addp-config.pcap" \
    'udp port 2362' 2>"$work/tcpdump-addp.log" &
tcpdump_pid=$!
until grep -q "listening on" "$work/tcpdump-addp.log"; do sleep 0.1; done
module=00:40:9D:00:01:12
if TROVIX_ADDP_PASSWORD=wrong-pass ip netns exec "$prefix-pc" "$build/tools/scan/trovix-scan" \
    --addp-dhcp "$module" on; then
    echo "record.sh: a wrong password was taken" >&2
    exit 1
fi
env -u TROVIX_ADDP_PASSWORD "$(command -v ip)" netns exec "$prefix-pc" \
    "$build/tools/scan/trovix-scan" --addp-set "$module" --ip 10.77.1.12 --mask 255.255.255.0 \
    --gateway 10.77.1.1
env -u TROVIX_ADDP_PASSWORD "$(command -v ip)" netns exec "$prefix-pc" \
    "$build/tools/scan/trovix-scan" --addp-reboot "$module"
sleep 0.5
kill -INT "$tcpdump_pid"
wait "$tcpdump_pid" || true
tcpdump_pid=""

cp "$work/capture.pcap" "$work/scan.json" "$work/addp-config.pcap" "$here/"
echo "record.sh: wrote $here/capture.pcap ($(stat -c %s "$here/capture.pcap") bytes), scan.json" \
    "and addp-config.pcap"
