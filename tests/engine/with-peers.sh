#!/usr/bin/env bash
# Runs a command with the engine tests' peers, all on 127.0.0.1 and all ended
# with the command: a private PulseAudio with null sinks, and kamailio as the
# registrar. Tells the command where they are through the environment:
#   TORVI_TEST_REGISTRAR  host:port of kamailio (UDP and TCP)
#   TORVI_TEST_USER, TORVI_TEST_PASSWORD  the account kamailio accepts
#   TORVI_TEST_USER2  a second user with the same password (a second line)
#   TORVI_TEST_PORT_BASE  first of 88 ports the test may use for its own peers
# TORVI_TEST_REGISTRATION_EXPIRES, when set, is the most kamailio grants a
# registration (seconds), and each accepted REGISTER is logged.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d "${TMPDIR:-/tmp}/torvi-peers-XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config \
       XDG_DATA_HOME=$work/home/.local/share XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# A port range of our own, spread by process id so that two runs side by side
# (a normal and a sanitizer build) do not meet.
base=$((20000 + ($$ % 400) * 100))
export TORVI_TEST_REGISTRAR="127.0.0.1:$base" TORVI_TEST_USER=1001 TORVI_TEST_USER2=1011 \
       TORVI_TEST_PASSWORD="Gizli-Parola-7391" TORVI_TEST_PORT_BASE=$((base + 10))

pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no \
    --disable-shm=yes -F "$here/pulse-null.pa" >"$work/pulse.log" 2>&1 &
pids+=($!)

expires=${TORVI_TEST_REGISTRATION_EXPIRES:-}
defines=()
if [ -n "$expires" ]; then
    if ! [[ "$expires" =~ ^[0-9]+$ ]]; then
        echo "TORVI_TEST_REGISTRATION_EXPIRES must be a number of seconds" >&2
        exit 2
    fi
    defines=(-A SHORT_REGISTRATIONS)
fi
sed -e "s/@PORT@/$base/g" -e "s/@USER@/$TORVI_TEST_USER/g" -e "s/@USER2@/$TORVI_TEST_USER2/g" \
    -e "s/@EXPIRES@/${expires:-3600}/g" \
    -e "s/@PASSWORD@/$TORVI_TEST_PASSWORD/g" "$here/kamailio.cfg.in" >"$work/kamailio.cfg"
kamailio -DD -E "${defines[@]}" -f "$work/kamailio.cfg" -P "$work/kamailio.pid" -Y "$work" \
    -w "$work" >"$work/kamailio.log" 2>&1 &
pids+=($!)

for _ in $(seq 100); do
    if pactl info >/dev/null 2>&1; then break; fi
    sleep 0.1
done
if ! pactl info >/dev/null 2>&1; then
    echo "PulseAudio did not start:" >&2
    cat "$work/pulse.log" >&2
    exit 1
fi
for _ in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$base") 2>/dev/null; then break; fi
    sleep 0.1
done
export TORVI_TEST_PEER_LOGS=$work
status=0
"$@" || status=$?
if [ $status -ne 0 ]; then
    echo "---- kamailio log (tail)" >&2
    tail -n 40 "$work/kamailio.log" >&2 || true
fi
exit $status
