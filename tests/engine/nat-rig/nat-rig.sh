#!/usr/bin/env bash
# The NAT rig: the real engine behind a home router, against a provider and a
# far-end phone, each case in network namespaces of its own, side by side:
#
#   home (phone, 192.0.2.10) -- router (192.0.2.1 | 198.51.100.1, masquerade)
#     -- provider bridge: kamailio 198.51.100.10, coturn (STUN/TURN) 198.51.100.20
#                         far-end phone 198.51.100.30 (baresip, or a second
#                         engine for the cases with ICE at both ends)
#
# Router: port-preserving masquerade, or port-randomising (fully-random);
# optionally UDP mappings forgotten after 20 s (30 s once traffic went both
# ways). Provider: plain kamailio, or kamailio with nathelper and rtpengine
# relaying the media. Nothing leaves the namespaces: every address, route and
# nftables rule is set inside them, and they are removed on exit, also on
# failure.
#
# Usage: nat-rig.sh PHONE_PROGRAM [CASE...]   (all cases when none is named)
# Skips (exit 77, with the reason) where namespaces cannot be made.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
phone=${1:?usage: nat-rig.sh PHONE_PROGRAM [CASE...]}
shift

# case: router (preserve|random), short conntrack timeouts (0|1), provider
# (plain|relay).
declare -A router=() short=() provider=()
add_case() { router[$1]=$2 short[$1]=$3 provider[$1]=$4; }
add_case stun-port-preserving preserve 0 plain
add_case stun-answered preserve 0 plain
add_case turn-port-randomising random 0 plain
add_case turn-password-hidden random 0 plain
add_case relay-no-stun preserve 0 relay
add_case relay-no-stun-randomising random 0 relay
add_case idle-incoming preserve 1 relay
add_case address-change preserve 0 relay
add_case address-change-in-call preserve 0 plain
order=(stun-port-preserving stun-answered turn-port-randomising turn-password-hidden relay-no-stun
       relay-no-stun-randomising idle-incoming address-change address-change-in-call)
if [ $# -gt 0 ]; then order=("$@"); fi
for name in "${order[@]}"; do
    if [ -z "${router[$name]:-}" ]; then
        echo "no such case: $name" >&2
        exit 2
    fi
done

skip() {
    echo "SKIPPED: $*" >&2
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "the NAT rig needs root for its network namespaces"
for tool in ip nft kamailio rtpengine turnserver baresip pulseaudio pactl ss timeout; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done

# Names of this run only: the process id and a random part.
run="torvi-rig$$r$RANDOM"
probe="$run-probe"
ip netns add "$probe" 2>/dev/null || skip "network namespaces cannot be made here"
ip netns del "$probe"

work=$(mktemp -d "${TMPDIR:-/tmp}/torvi-rig-XXXXXX")
cleanup() {
    local pidfile pid ns
    for pidfile in "$work"/*/pids; do
        [ -f "$pidfile" ] || continue
        while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$pidfile"
    done
    # Whatever still runs inside this run's namespaces was started by it.
    for ns in $(ip netns list | awk '{print $1}' | grep "^$run-" || true); do
        for pid in $(ip netns pids "$ns" 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
    done
    sleep 0.3
    for pidfile in "$work"/*/pids; do
        [ -f "$pidfile" ] || continue
        while read -r pid; do kill -9 "$pid" 2>/dev/null || true; done <"$pidfile"
    done
    for ns in $(ip netns list | awk '{print $1}' | grep "^$run-" || true); do
        ip netns del "$ns" 2>/dev/null || true
    done
    if [ -n "${TORVI_RIG_KEEP:-}" ]; then
        echo "rig folders kept in $work" >&2
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# wait_listening NS PROTO ADDR:PORT: up to 10 s.
wait_listening() {
    local _
    for _ in $(seq 100); do
        if ip netns exec "$1" ss -Hln"$2" | grep -q " $3 "; then return 0; fi
        sleep 0.1
    done
    return 1
}

# Counts the audio packets arriving at and leaving a namespace: UDP over 100
# bytes outside the SIP port (STUN binding requests are smaller); and what
# leaves it for a SIP port (requests and keep-alives).
counters() {
    ip netns exec "$1" nft -f - <<'EOF'
table inet rig {
    counter rtp_in {}
    counter rtp_out {}
    counter sip_out {}
    chain input {
        type filter hook input priority 0; policy accept;
        udp sport != 5060 udp dport != 5060 udp length > 108 counter name rtp_in
    }
    chain output {
        type filter hook output priority 0; policy accept;
        udp sport != 5060 udp dport != 5060 udp length > 108 counter name rtp_out
        udp dport 5060 counter name sip_out
    }
}
EOF
}

# net CASE DIR: the namespaces, links, addresses, routes and router rules.
net() {
    local c=$1 d=$2
    local h="$run-$c-home" r="$run-$c-router" p="$run-$c-provider" f="$run-$c-far"
    local ns
    for ns in "$h" "$r" "$p" "$f"; do
        ip netns add "$ns"
        ip -n "$ns" link set lo up
    done
    ip -n "$h" link add eth0 type veth peer name in0 netns "$r"
    ip -n "$r" link add out0 type veth peer name r0 netns "$p"
    ip -n "$f" link add eth0 type veth peer name f0 netns "$p"
    ip -n "$p" link add br0 type bridge
    ip -n "$p" link set r0 master br0
    ip -n "$p" link set f0 master br0
    for link in "$h eth0" "$r in0" "$r out0" "$p r0" "$p f0" "$p br0" "$f eth0"; do
        # shellcheck disable=SC2086
        ip -n ${link% *} link set ${link#* } up
    done
    ip -n "$h" addr add 192.0.2.10/24 dev eth0
    ip -n "$h" route add default via 192.0.2.1
    ip -n "$r" addr add 192.0.2.1/24 dev in0
    ip -n "$r" addr add 198.51.100.1/24 dev out0
    ip -n "$p" addr add 198.51.100.10/24 dev br0
    ip -n "$p" addr add 198.51.100.20/24 dev br0
    ip -n "$f" addr add 198.51.100.30/24 dev eth0
    ip netns exec "$r" sysctl -qw net.ipv4.ip_forward=1
    local masquerade="masquerade"
    [ "${router[$c]}" = random ] && masquerade="masquerade fully-random"
    ip netns exec "$r" nft -f - <<EOF
table ip nat {
    chain postrouting {
        type nat hook postrouting priority 100; policy accept;
        oifname "out0" $masquerade
    }
}
# As home routers do, nothing from outside reaches the router itself unasked:
# such a packet is dropped before the connection tracking keeps it, so it
# cannot take the outside port that the phone's own packets map to next.
table ip filter {
    chain input {
        type filter hook input priority 0; policy accept;
        iifname "out0" ct state new drop
    }
}
table ip rig {
    counter invite_in {}
    chain prerouting {
        type filter hook prerouting priority -300; policy accept;
        iifname "out0" udp sport 5060 @th,64,48 0x494e56495445 counter name invite_in
    }
}
EOF
    if [ "${short[$c]}" = 1 ]; then
        # Per namespace: the router's own conntrack table.
        ip netns exec "$r" sysctl -qw net.netfilter.nf_conntrack_udp_timeout=20 \
            net.netfilter.nf_conntrack_udp_timeout_stream=30
    fi
    counters "$h"
    counters "$f"
    printf '%s\n' "$h" "$r" "$p" "$f" >"$d/namespaces"
}

# start DIR NS NAME COMMAND...: a service in a namespace, its output in DIR/NAME.log.
start() {
    local d=$1 ns=$2 name=$3
    shift 3
    ip netns exec "$ns" "$@" >"$d/$name.log" 2>&1 &
    echo $! >>"$d/pids"
}

password="Rig-Parola-5512"
turn_user="rig"
turn_password="Turn-Sifre-8830-$RANDOM$RANDOM"

# run_case CASE: one case from namespaces to verdict; the verdict line in
# DIR/result.
run_case() {
    local c=$1 d="$work/$1"
    mkdir -p "$d/phone/home" "$d/phone/run" "$d/phone/tmp"
    chmod 700 "$d/phone/run"
    local h="$run-$c-home" r="$run-$c-router" p="$run-$c-provider" f="$run-$c-far"
    if ! net "$c" "$d" >"$d/net.log" 2>&1; then
        echo "[rig] $c: FAIL the namespaces could not be set up: $(tail -n 1 "$d/net.log")" >"$d/result"
        return
    fi
    local defines=()
    if [ "${provider[$c]}" = relay ]; then
        defines=(-A WITH_RELAY)
        start "$d" "$p" rtpengine rtpengine --config-file=none --foreground --log-stderr \
            --table=-1 --interface=198.51.100.10 --listen-ng=127.0.0.1:2223 \
            --port-min=30000 --port-max=30199 --pidfile="$d/rtpengine.pid"
    fi
    sed -e "s/@USER@/1001/g" -e "s/@USER2@/2001/g" -e "s/@PASSWORD@/$password/g" "$here/kamailio.cfg.in" >"$d/kamailio.cfg"
    start "$d" "$p" kamailio kamailio -DD -E "${defines[@]}" -f "$d/kamailio.cfg" \
        -P "$d/kamailio.pid" -Y "$d" -w "$d"
    start "$d" "$p" coturn turnserver -n --listening-ip=198.51.100.20 --relay-ip=198.51.100.20 \
        --listening-port=3478 --min-port=40000 --max-port=40199 --lt-cred-mech \
        --user="$turn_user:$turn_password" --realm=rig.test --no-tls --no-dtls --no-cli \
        --log-file=stdout --simple-log --pidfile="$d/coturn.pid" --no-software-attribute
    # The phone's own sound server, with null sinks (no sound card needed).
    start "$d" "$h" pulse env XDG_RUNTIME_DIR="$d/phone/run" HOME="$d/phone/home" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no \
        --disable-shm=yes -F "$here/../pulse-null.pa"
    local ready=1
    wait_listening "$p" u 198.51.100.10:5060 || ready=0
    wait_listening "$p" u 198.51.100.20:3478 || ready=0
    if [ "${provider[$c]}" = relay ]; then wait_listening "$p" u 127.0.0.1:2223 || ready=0; fi
    local _
    for _ in $(seq 100); do
        XDG_RUNTIME_DIR="$d/phone/run" HOME="$d/phone/home" pactl info >/dev/null 2>&1 && break
        sleep 0.1
    done
    if [ $ready = 0 ]; then
        echo "[rig] $c: FAIL the provider's services did not start (logs in $d)" >"$d/result"
        return
    fi
    local status=0
    ip netns exec "$h" env HOME="$d/phone/home" XDG_RUNTIME_DIR="$d/phone/run" \
        XDG_CONFIG_HOME="$d/phone/home/.config" XDG_DATA_HOME="$d/phone/home/.local/share" \
        XDG_CACHE_HOME="$d/phone/home/.cache" TMPDIR="$d/phone/tmp" \
        TORVI_RIG_NS_HOME="$h" TORVI_RIG_NS_ROUTER="$r" TORVI_RIG_NS_FAR="$f" \
        TORVI_RIG_DIR="$d" TORVI_RIG_KAMAILIO_LOG="$d/kamailio.log" \
        TORVI_RIG_PASSWORD="$password" TORVI_RIG_TURN_USER="$turn_user" \
        TORVI_RIG_TURN_PASSWORD="$turn_password" \
        timeout -k 5 200 "$phone" "$c" >"$d/phone.out" 2>"$d/phone.err" || status=$?
    local line
    line=$(grep -a "^\[rig\] $c: " "$d/phone.out" | tail -n 1 || true)
    [ -n "$line" ] || line="[rig] $c: FAIL the phone program ended with status $status without a verdict"
    # What the program printed is something it wrote, too.
    if [ "$c" = turn-password-hidden ] && grep -aqF "$turn_password" "$d/phone.out" "$d/phone.err"; then
        line="[rig] $c: FAIL the TURN password is in the program's output"
    fi
    echo "$line" >"$d/result"
}

started=$(date +%s)
pids=()
for name in "${order[@]}"; do
    run_case "$name" &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

failed=0
for name in "${order[@]}"; do
    line=$(cat "$work/$name/result" 2>/dev/null || echo "[rig] $name: FAIL no verdict")
    echo "$line"
    case "$line" in
    *": PASS"*) ;;
    *)
        failed=1
        if [ -n "${TORVI_RIG_VERBOSE:-}" ]; then
            tail -n 20 "$work/$name/phone.err" "$work/$name/kamailio.log" >&2 || true
        fi
        ;;
    esac
done
echo "[rig] ${#order[@]} cases in $(($(date +%s) - started)) s"
exit $failed
