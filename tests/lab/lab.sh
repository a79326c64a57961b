#!/bin/bash
# The network lab of the end-to-end tests: a PC namespace with three connections
# and LAN namespaces with simulated devices. Everything lives in network
# namespaces named after a prefix; nothing touches the machine's own interfaces.
#
#   lab.sh up   [PREFIX]   build the lab (removing any earlier one of PREFIX first)
#   lab.sh down [PREFIX]   remove every namespace of PREFIX and its processes; safe to repeat
#   lab.sh status [PREFIX] exit 0 when the lab of PREFIX is up
#   lab.sh logs [PREFIX]   print the simulators' logs
#
# PREFIX defaults to $TROVIX_LAB_PREFIX, else "tvxlab". up needs the simulator:
# $TROVIX_DEVSIM, else trovix-devsim on the PATH. Needs root and `ip netns`;
# exits 77 (skip) without them.
#
# Topology (PC namespace PREFIX-pc, interfaces in index order):
#   lan1 "LAN one" 10.77.1.1/24, default route via 10.77.1.254 -> PREFIX-lan1 (lan1.json)
#   lan2           10.77.2.1/24                                -> PREFIX-lan2 (lan2.json)
#   lan3           no address                                  -> PREFIX-lan3 (nothing)
#
# Other labs (fault matrix, benchmark), chosen by the environment of `up`:
#   TROVIX_LAB_CONFIGS="a.json b.json ..."  one connection per configuration
#       instead of the topology above: lanK 10.77.K.1 -> PREFIX-lanK running the
#       K-th configuration (at most 9); no alias, no default route.
#   TROVIX_LAB_ALIAS=TEXT  the alias of lan1 in the topology above (default
#       "LAN one"; empty: none, for PCs whose adapter list shows no alias, Wine's).
#   TROVIX_LAB_MASKLEN=N  prefix length of the connections and of the devices'
#       addresses (default 24); e.g. 22 for more than 253 devices on one LAN
#       (with a single configuration: wider subnets of several would overlap).
#   TROVIX_LAB_NICE=N  the simulators' niceness (default 0): a benchmark's
#       devices stand for other machines, which take no time of the PC's.
#   TROVIX_LAB_ROUTED=1  the routed lab, for the search by address: devices that
#       only unicast through the PC's routes reaches, none its broadcasts do.
#         PREFIX-pc    lan1 10.77.1.1/24 (alias as above), default route via
#                      10.77.1.254; lan1 is wired straight to the router, so
#                      nothing answers on lan1 itself
#         PREFIX-rtr   eth0 10.77.1.254/24 (to the PC), eth1 10.77.50.254/24;
#                      forwards (ip_forward in this namespace only)
#         PREFIX-lan50 eth0 10.77.50.x/24 (routed.json), default route via
#                      10.77.50.254, so that the answers find their way back
#       Not with TROVIX_LAB_CONFIGS or TROVIX_LAB_MASKLEN.
#   TROVIX_LAB_SITE=NAME  a network shaped like a site, NAME one of:
#     wifi      a laptop with cable and Wi-Fi on one LAN: PREFIX-pc lan1 "Cable"
#               10.77.1.1/24 and lan2 "Wi-Fi" 10.77.1.2/24, both into the bridge
#               br0 of PREFIX-lan1, which carries the modules of sites-wifi.json
#               (controllers that serve one client at a time). Each address of
#               the PC answers ARP only on its own interface (arp_ignore), as on
#               a PC whose connections each keep their own address.
#     twoaddr   one connection with two addresses: PREFIX-pc lan1 10.88.0.1/24
#               and 192.168.1.1/24 -> PREFIX-lan1 (sites-twoaddr.json: a module
#               at its factory address 192.168.1.50 and one at 10.88.0.20).
#     conflict  three modules sharing 10.88.0.50: PREFIX-pc lan1 10.88.0.1/24
#               -> the bridge br0 of PREFIX-lan1, with PREFIX-dev1..3 on it,
#               each eth0 10.88.0.50/24 running sites-conflictK.json (one QEL
#               module with a controller, its own MAC on the wire and in its
#               replies).
#     reach     a module outside the PC's subnet, reached through a temporary
#               address: PREFIX-pc e0 10.89.0.1/24 -> PREFIX-lan1 (sites-reach.json:
#               a QEL module with its controller at 192.168.1.77; hosts owning
#               192.168.1.250 and .254), and e1 192.168.1.1/24 -> PREFIX-lan2, another
#               network whose 192.168.1.0/24 holds a host at .20. The module's LAN
#               answers 10.89.0.0/24 on its link, as a module that answers a
#               broadcast whatever its subnet does: its discovery replies find the PC.
#     mixed     a site of every kind on two connections: PREFIX-pc lan1 "Site LAN"
#               10.79.1.1/24 -> the bridge br0 of PREFIX-lan1, which carries the
#               modules of sites-mixed1.json (QEL, Lantronix, Digi, silent and
#               slow controllers, one answering two protocols, one at its factory
#               address) and PREFIX-dev1..3, each eth0 10.79.1.50/24 running
#               sites-mixed-sharedK.json; lan2 10.79.2.1/24 -> PREFIX-lan2
#               (sites-mixed2.json).
#     Not with TROVIX_LAB_CONFIGS, TROVIX_LAB_ROUTED or TROVIX_LAB_MASKLEN.
#   TROVIX_LAB_REJECT=IF  a firewall of PREFIX-pc (nftables, table
#       trovix_lab) drops the discovery requests (UDP ports 9666, 30718 and
#       2362) leaving by its interface IF: their send fails ("Operation not
#       permitted"). With any topology; needs nft.
set -u

command_name=${1:-}
prefix=${2:-${TROVIX_LAB_PREFIX:-tvxlab}}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
state=${TMPDIR:-/tmp}/trovix-lab-$prefix
ready_timeout_s=10
configs=${TROVIX_LAB_CONFIGS:-}
routed=${TROVIX_LAB_ROUTED:-}
site=${TROVIX_LAB_SITE:-}
reject=${TROVIX_LAB_REJECT:-}
masklen=${TROVIX_LAB_MASKLEN:-24}
alias=${TROVIX_LAB_ALIAS-LAN one}

die() {
    echo "lab.sh: $*" >&2
    exit 1
}

[[ $prefix =~ ^[a-z0-9][a-z0-9-]{0,19}$ ]] || die "prefix must be 1-20 of a-z, 0-9 and -: '$prefix'"
if ! [[ $masklen =~ ^[0-9]+$ ]] || ((masklen < 8 || masklen > 30)); then
    die "TROVIX_LAB_MASKLEN must be 8 to 30: '$masklen'"
fi
case $routed in
'' | 0) routed= ;;
1) ;;
*) die "TROVIX_LAB_ROUTED must be 1 or 0: '$routed'" ;;
esac
# The routed lab's subnets are fixed: wider ones would put the far LAN on the link.
if [[ -n $routed && (-n $configs || $masklen != 24) ]]; then
    die "TROVIX_LAB_ROUTED takes neither TROVIX_LAB_CONFIGS nor TROVIX_LAB_MASKLEN"
fi
case $site in
'' | wifi | twoaddr | conflict | reach | mixed) ;;
*) die "TROVIX_LAB_SITE must be wifi, twoaddr, conflict, reach or mixed: '$site'" ;;
esac
if [[ -n $site && (-n $configs || -n $routed || $masklen != 24) ]]; then
    die "TROVIX_LAB_SITE takes none of TROVIX_LAB_CONFIGS, TROVIX_LAB_ROUTED, TROVIX_LAB_MASKLEN"
fi
[[ -z $reject || $reject =~ ^lan[0-9]$ ]] || die "TROVIX_LAB_REJECT must name a lanK: '$reject'"

require_tools() {
    if [[ $(id -u) -ne 0 ]]; then
        echo "lab.sh: needs root for network namespaces" >&2
        exit 77
    fi
    if ! ip netns list >/dev/null 2>&1; then
        echo "lab.sh: 'ip netns' is not available" >&2
        exit 77
    fi
}

lab_namespaces() {
    ip netns list 2>/dev/null | awk '{print $1}' | grep -E "^${prefix}-(pc|rtr|lan[0-9]+|dev[0-9]+)$" || true
}

down() {
    local ns pid
    for ns in $(lab_namespaces); do
        # Only our own processes live in our namespaces: the simulators, and a
        # scanner a killed test may have left behind.
        for pid in $(ip netns pids "$ns" 2>/dev/null); do
            kill -TERM "$pid" 2>/dev/null
        done
    done
    for ns in $(lab_namespaces); do
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            [[ -z $(ip netns pids "$ns" 2>/dev/null) ]] && break
            sleep 0.2
        done
        for pid in $(ip netns pids "$ns" 2>/dev/null); do
            kill -KILL "$pid" 2>/dev/null
        done
        ip netns delete "$ns" 2>/dev/null
    done
    rm -rf "$state"
    [[ -z $(lab_namespaces) ]] || die "could not remove: $(lab_namespaces | tr '\n' ' ')"
}

# link_lan PC_IF LAN_NS PC_MAC LAN_MAC [FROM_NS [LAN_IF]]: a veth pair from
# FROM_NS (default: the PC namespace) to LAN_IF (default eth0) of LAN_NS, both
# ends up. The pair is created inside FROM_NS, so it never appears among the
# machine's own interfaces.
link_lan() {
    local pc_if=$1 lan_ns=$2 pc_mac=$3 lan_mac=$4 from_ns=${5:-$prefix-pc} lan_if=${6:-eth0}
    ip -n "$from_ns" link add "$pc_if" address "$pc_mac" type veth \
        peer name "$lan_if" address "$lan_mac" netns "$lan_ns" || return 1
    ip -n "$from_ns" link set "$pc_if" up || return 1
    ip -n "$lan_ns" link set "$lan_if" up
}

# add_bridge NS PORT...: the bridge br0 of NS over the ports, forwarding at once
# (no spanning tree to wait for) and flooding multicast to every port.
add_bridge() {
    local ns=$1 port
    shift
    ip -n "$ns" link add br0 type bridge stp_state 0 forward_delay 0 mcast_snooping 0 ||
        return 1
    for port in "$@"; do
        ip -n "$ns" link set "$port" master br0 || return 1
    done
    ip -n "$ns" link set br0 up
}

# start_devsim LAN_NS CONFIG [NAME [DEV]]: assigns the config's device addresses
# to DEV (default eth0) of LAN_NS and starts one simulator there, waiting until
# it has opened its sockets. Its log and pid files are named NAME (default: the
# config's name).
start_devsim() {
    local ns=$1 config=$2 name=${3:-} dev=${4:-eth0} address
    [[ -n $name ]] || name=$(basename "$config" .json)
    for address in $(ip netns exec "$ns" "$devsim" --addresses "$config"); do
        ip -n "$ns" addr add "$address/$masklen" dev "$dev" || return 1
    done
    # Detached from our output, so that whoever runs `up` is not held open by it.
    ip netns exec "$ns" nice -n "${TROVIX_LAB_NICE:-0}" "$devsim" "$config" </dev/null \
        >"$state/$name.log" 2>&1 &
    echo $! >"$state/$name.pid"
    local waited=0
    until grep -q "ready" "$state/$name.log" 2>/dev/null; do
        if ! kill -0 "$(cat "$state/$name.pid")" 2>/dev/null; then
            cat "$state/$name.log" >&2
            return 1
        fi
        ((waited++ < ready_timeout_s * 10)) || return 1
        sleep 0.1
    done
}

# up_configs: the lab of TROVIX_LAB_CONFIGS, one connection per configuration.
up_configs() {
    local config k=0
    ip netns add "$prefix-pc" || return 1
    ip -n "$prefix-pc" link set lo up || return 1
    for config in $configs; do
        k=$((k + 1))
        if ((k > 9)) || [[ ! -r $config ]]; then
            echo "lab.sh: TROVIX_LAB_CONFIGS: more than 9 configurations, or cannot read $config" >&2
            return 1
        fi
        ip netns add "$prefix-lan$k" || return 1
        ip -n "$prefix-lan$k" link set lo up || return 1
        link_lan "lan$k" "$prefix-lan$k" "02:77:0$k:00:00:01" "02:77:0$k:00:00:02" || return 1
        ip -n "$prefix-pc" addr add "10.77.$k.1/$masklen" dev "lan$k" || return 1
    done
    k=0
    for config in $configs; do
        k=$((k + 1))
        start_devsim "$prefix-lan$k" "$config" "lan$k" || return 1
    done
}

# up_routed: the lab of TROVIX_LAB_ROUTED, a far LAN behind a router.
up_routed() {
    local ns
    for ns in pc rtr lan50; do
        ip netns add "$prefix-$ns" || return 1
        ip -n "$prefix-$ns" link set lo up || return 1
    done
    link_lan lan1 "$prefix-rtr" 02:77:01:00:00:01 02:77:01:00:00:fe || return 1
    link_lan eth1 "$prefix-lan50" 02:77:32:00:00:fe 02:77:32:00:00:02 "$prefix-rtr" || return 1
    if [[ -n $alias ]]; then
        ip -n "$prefix-pc" link set lan1 alias "$alias" || return 1
    fi
    ip -n "$prefix-pc" addr add 10.77.1.1/24 dev lan1 || return 1
    ip -n "$prefix-pc" route add default via 10.77.1.254 dev lan1 || return 1
    ip -n "$prefix-rtr" addr add 10.77.1.254/24 dev eth0 || return 1
    ip -n "$prefix-rtr" addr add 10.77.50.254/24 dev eth1 || return 1
    # Each namespace has its own copy of the setting: the machine keeps its own.
    ip netns exec "$prefix-rtr" sh -c 'echo 1 >/proc/sys/net/ipv4/ip_forward' || return 1
    start_devsim "$prefix-lan50" "$here/routed.json" || return 1
    ip -n "$prefix-lan50" route add default via 10.77.50.254 dev eth0
}

# add_namespaces NAME...: PREFIX-NAME for each, loopback up.
add_namespaces() {
    local ns
    for ns in "$@"; do
        ip netns add "$prefix-$ns" || return 1
        ip -n "$prefix-$ns" link set lo up || return 1
    done
}

# up_site: the lab of TROVIX_LAB_SITE.
up_site() {
    local pc=$prefix-pc lan=$prefix-lan1 k
    case $site in
    wifi)
        add_namespaces pc lan1 || return 1
        link_lan lan1 "$lan" 02:77:01:00:00:01 02:77:01:00:00:02 "$pc" port1 || return 1
        link_lan lan2 "$lan" 02:77:01:00:01:01 02:77:01:00:01:02 "$pc" port2 || return 1
        add_bridge "$lan" port1 port2 || return 1
        # Without it, either interface answers ARP for both addresses, and the
        # answers to one connection may come in through the other.
        ip netns exec "$pc" sh -c 'echo 1 >/proc/sys/net/ipv4/conf/all/arp_ignore &&
            echo 2 >/proc/sys/net/ipv4/conf/all/arp_announce' || return 1
        ip -n "$pc" link set lan1 alias Cable || return 1
        ip -n "$pc" link set lan2 alias Wi-Fi || return 1
        ip -n "$pc" addr add 10.77.1.1/24 dev lan1 || return 1
        ip -n "$pc" addr add 10.77.1.2/24 dev lan2 || return 1
        start_devsim "$lan" "$here/sites-wifi.json" "" br0
        ;;
    twoaddr)
        add_namespaces pc lan1 || return 1
        link_lan lan1 "$lan" 02:77:01:00:00:01 02:77:01:00:00:02 || return 1
        ip -n "$pc" addr add 10.88.0.1/24 dev lan1 || return 1
        ip -n "$pc" addr add 192.168.1.1/24 dev lan1 || return 1
        start_devsim "$lan" "$here/sites-twoaddr.json"
        ;;
    reach)
        add_namespaces pc lan1 lan2 || return 1
        link_lan e0 "$lan" 02:77:01:00:00:01 02:77:01:00:00:02 || return 1
        link_lan e1 "$prefix-lan2" 02:77:02:00:00:01 02:77:02:00:00:02 || return 1
        ip -n "$pc" addr add 10.89.0.1/24 dev e0 || return 1
        ip -n "$pc" addr add 192.168.1.1/24 dev e1 || return 1
        start_devsim "$lan" "$here/sites-reach.json" || return 1
        for k in 250 254; do
            ip -n "$lan" addr add "192.168.1.$k/24" dev eth0 || return 1
        done
        ip -n "$lan" route add 10.89.0.0/24 dev eth0 || return 1
        ip -n "$prefix-lan2" addr add 192.168.1.20/24 dev eth0
        ;;
    conflict)
        add_namespaces pc lan1 dev1 dev2 dev3 || return 1
        link_lan lan1 "$lan" 02:77:01:00:00:01 02:77:01:00:00:02 || return 1
        for k in 1 2 3; do
            link_lan "dev$k" "$prefix-dev$k" "02:77:01:00:0$k:01" "00:1a:2b:3c:88:5$k" \
                "$lan" || return 1
        done
        add_bridge "$lan" eth0 dev1 dev2 dev3 || return 1
        ip -n "$pc" addr add 10.88.0.1/24 dev lan1 || return 1
        for k in 1 2 3; do
            start_devsim "$prefix-dev$k" "$here/sites-conflict$k.json" || return 1
        done
        ;;
    mixed)
        add_namespaces pc lan1 lan2 dev1 dev2 dev3 || return 1
        link_lan lan1 "$lan" 02:77:01:00:00:01 02:77:01:00:00:02 "$pc" port0 || return 1
        for k in 1 2 3; do
            link_lan "dev$k" "$prefix-dev$k" "02:77:01:00:0$k:01" "00:1a:2b:3c:79:5$k" \
                "$lan" || return 1
        done
        add_bridge "$lan" port0 dev1 dev2 dev3 || return 1
        link_lan lan2 "$prefix-lan2" 02:77:02:00:00:01 02:77:02:00:00:02 || return 1
        ip -n "$pc" link set lan1 alias "Site LAN" || return 1
        ip -n "$pc" addr add 10.79.1.1/24 dev lan1 || return 1
        ip -n "$pc" addr add 10.79.2.1/24 dev lan2 || return 1
        start_devsim "$lan" "$here/sites-mixed1.json" "" br0 || return 1
        for k in 1 2 3; do
            start_devsim "$prefix-dev$k" "$here/sites-mixed-shared$k.json" || return 1
        done
        start_devsim "$prefix-lan2" "$here/sites-mixed2.json"
        ;;
    esac
}

# add_reject: the firewall of TROVIX_LAB_REJECT in the PC namespace.
add_reject() {
    command -v nft >/dev/null || die "TROVIX_LAB_REJECT needs nft (nftables)"
    ip netns exec "$prefix-pc" nft -f - <<EOF
table inet trovix_lab {
    chain output {
        type filter hook output priority 0; policy accept;
        oifname "$reject" udp dport { 9666, 30718, 2362 } drop
    }
}
EOF
}

up() {
    devsim=${TROVIX_DEVSIM:-$(command -v trovix-devsim)}
    [[ -x $devsim ]] || die "trovix-devsim not found: set TROVIX_DEVSIM"
    down
    mkdir -p "$state" || return 1
    if [[ -n $configs ]]; then
        up_configs || return 1
    elif [[ -n $routed ]]; then
        up_routed || return 1
    elif [[ -n $site ]]; then
        up_site || return 1
    else
        up_default || return 1
    fi
    [[ -z $reject ]] || add_reject
}

# up_default: the topology at the top.
up_default() {
    add_namespaces pc lan1 lan2 lan3 || return 1
    link_lan lan1 "$prefix-lan1" 02:77:01:00:00:01 02:77:01:00:00:02 || return 1
    link_lan lan2 "$prefix-lan2" 02:77:02:00:00:01 02:77:02:00:00:02 || return 1
    link_lan lan3 "$prefix-lan3" 02:77:03:00:00:01 02:77:03:00:00:02 || return 1
    if [[ -n $alias ]]; then
        ip -n "$prefix-pc" link set lan1 alias "$alias" || return 1
    fi
    ip -n "$prefix-pc" addr add "10.77.1.1/$masklen" dev lan1 || return 1
    ip -n "$prefix-pc" addr add "10.77.2.1/$masklen" dev lan2 || return 1
    ip -n "$prefix-pc" route add default via 10.77.1.254 dev lan1 || return 1
    start_devsim "$prefix-lan1" "$here/lan1.json" || return 1
    start_devsim "$prefix-lan2" "$here/lan2.json" || return 1
}

status() {
    local pidfile
    [[ -n $(lab_namespaces) ]] || return 1
    [[ -n $(ls "$state"/*.pid 2>/dev/null) ]] || return 1
    for pidfile in "$state"/*.pid; do
        kill -0 "$(cat "$pidfile" 2>/dev/null)" 2>/dev/null || return 1
    done
}

case $command_name in
up)
    require_tools
    if ! up; then
        echo "lab.sh: up failed; removing the partial lab" >&2
        down
        exit 1
    fi
    echo "lab.sh: lab '$prefix' is up; run the scanner with: ip netns exec $prefix-pc trovix-scan"
    ;;
down)
    require_tools
    down
    ;;
status)
    require_tools
    status
    ;;
logs)
    for log in "$state"/*.log; do
        [[ -e $log ]] || continue
        echo "== $log"
        cat "$log"
    done
    ;;
*)
    # The comment at the top, whatever its length.
    awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "${BASH_SOURCE[0]}" >&2
    exit 2
    ;;
esac
