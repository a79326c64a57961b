#!/bin/bash
# Writes the simulator configurations of the search-time cases into DIR, for
# tests/lab/tst_searchtimes and scripts/bench.sh (both bring the labs up with
# tests/lab/lab.sh, one configuration per connection):
#
#   dead.json       40 QEL modules with controllers on 10.77.1.1/24; the
#                   controllers of 8 of them (10.77.1.10 .. 17) drop every SYN
#   empty.json      a connection with nothing on it
#   eight-K.json    K = 1..8: 10 QEL modules with controllers on 10.77.K.1/24
#   scale.json      300 QEL, 50 Lantronix and 50 Digi modules with controllers
#                   on 10.77.1.1/22 (TROVIX_LAB_MASKLEN=22), from 10.77.2.1 on
#   small-K.json    K = 1..8: a QEL, a Lantronix and a Digi module on 10.77.K.1/24
#   window-K.json   K = 1..8: 125 modules with controllers on 10.77.K.1/24, from
#                   10.77.K.10 on; of all 1000, 750 QEL, 125 Lantronix and 125
#                   Digi, mixed as in scale.json (six QEL, a Lantronix, a Digi)
#
#   make-cases.sh DIR
set -euo pipefail
dir=${1:?usage: make-cases.sh DIR}
mkdir -p "$dir"

controller='"controller": {"type": "ST10", "form": 1, "firmware": [1, 2], "hardware": [1, 0]}'

# device KIND IP MAC GATEWAY MASK [EXTRA]: one module with its controller, as
# JSON; EXTRA is added to the device's object (a "faults" member).
device() {
    local kind=$1 ip=$2 mac=$3 gateway=$4 mask=$5 extra=${6:-}
    case $kind in
    qel) printf '{"ip": "%s", "qel": {"type": "QNE", "mac": "%s"}, %s' "$ip" "$mac" "$controller" ;;
    lantronix)
        printf '{"ip": "%s", "lantronix": {"product": "X5", "firmware": "V6.7.0.1", "mac": "%s"}, %s' \
            "$ip" "$mac" "$controller"
        ;;
    digi)
        printf '{"ip": "%s", "addp": {"mac": "%s", "ip": "%s", "mask": "%s", "gateway": "%s", ' \
            "$ip" "$mac" "$ip" "$mask" "$gateway"
        printf '"firmware": "82001120_F", "name": "Digi Connect ME"}, %s' "$controller"
        ;;
    esac
    [[ -n $extra ]] && printf ', %s' "$extra"
    printf '}'
}

{
    echo '{"seed": 1, "devices": ['
    for ((i = 0; i < 40; i++)); do
        extra=""
        ((i < 8)) && extra='"faults": {"tcp": "dropSyn"}'
        ((i > 0)) && echo ','
        device qel "10.77.1.$((10 + i))" "$(printf '02:00:00:01:00:%02X' "$i")" 10.77.1.1 \
            255.255.255.0 "$extra"
    done
    echo ']}'
} >"$dir/dead.json"

echo '{"seed": 1, "devices": []}' >"$dir/empty.json"

for ((k = 1; k <= 8; k++)); do
    {
        echo '{"seed": 1, "devices": ['
        for ((i = 0; i < 10; i++)); do
            ((i > 0)) && echo ','
            device qel "10.77.$k.$((10 + i))" "$(printf '02:00:00:%02X:00:%02X' "$k" "$i")" \
                "10.77.$k.1" 255.255.255.0
        done
        echo ']}'
    } >"$dir/eight-$k.json"
    {
        echo '{"seed": 1, "devices": ['
        device qel "10.77.$k.10" "02:00:00:0$k:00:10" "10.77.$k.1" 255.255.255.0
        echo ','
        device lantronix "10.77.$k.11" "02:00:00:0$k:00:11" "10.77.$k.1" 255.255.255.0
        echo ','
        device digi "10.77.$k.12" "02:00:00:0$k:00:12" "10.77.$k.1" 255.255.255.0
        echo ']}'
    } >"$dir/small-$k.json"
done

{
    echo '{"seed": 1, "devices": ['
    for ((i = 0; i < 400; i++)); do
        kind=qel
        ((i >= 300)) && kind=lantronix
        ((i >= 350)) && kind=digi
        ip=10.77.$((2 + i / 254)).$((1 + i % 254))
        mac=$(printf '02:00:00:00:%02X:%02X' $((i / 256)) $((i % 256)))
        ((i > 0)) && echo ','
        device "$kind" "$ip" "$mac" 10.77.1.1 255.255.252.0
    done
    echo ']}'
} >"$dir/scale.json"

for ((k = 1; k <= 8; k++)); do
    {
        echo '{"seed": 1, "devices": ['
        for ((j = 0; j < 125; j++)); do
            i=$(((k - 1) * 125 + j))
            kind=qel
            ((i % 8 == 6)) && kind=lantronix
            ((i % 8 == 7)) && kind=digi
            ((j > 0)) && echo ','
            device "$kind" "10.77.$k.$((10 + j))" "$(printf '02:00:01:%02X:00:%02X' "$k" "$j")" \
                "10.77.$k.1" 255.255.255.0
        done
        echo ']}'
    } >"$dir/window-$k.json"
done
