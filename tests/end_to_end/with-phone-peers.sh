#!/usr/bin/env bash
# Runs a command with everything the whole phone meets on a desktop, all
# private to the run: PulseAudio with null sinks and kamailio on 127.0.0.1
# (tests/engine/with-peers.sh), and a session bus with its own gnome-keyring
# for the line passwords (tests/support/with-secret-service.sh). The keyring
# wrapper gives the command a home of its own; the sound server stays
# reachable through PULSE_SERVER.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec "$here/../engine/with-peers.sh" bash -c \
    'export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"; exec "$@"' _ \
    "$here/../support/with-secret-service.sh" "$@"
