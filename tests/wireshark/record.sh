#!/bin/bash
# Records the dissector test's capture anew: brings up a lab of one connection
# with the devices of capture-lan.json (tests/lab/lab.sh), captures a scan of
# it with tcpdump on the PC's side and keeps what the scanner printed for that
# very search, so that the test can hold the dissector's fields against it.
#
#   tests/wireshark/record.sh BUILD_DIR
#
# Writes capture.pcap and scan.json next to this script. Needs root (network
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
cp "$work/capture.pcap" "$work/scan.json" "$here/"
echo "record.sh: wrote $here/capture.pcap ($(stat -c %s "$here/capture.pcap") bytes) and scan.json"
