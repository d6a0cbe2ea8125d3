#!/usr/bin/env bash
# Runs a command on a private D-Bus session bus with its own gnome-keyring
# (secrets component, login keyring unlocked with the password in
# TORVI_KEYRING_PASSWORD, empty when unset), in a throw-away home. The bus and
# the keyring end with the command.
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
       XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- bash -c '
    # The daemon takes all of its input as the password, a newline too.
    if [ -n "${TORVI_KEYRING_PASSWORD:-}" ]; then
        password() { printf %s "$TORVI_KEYRING_PASSWORD"; }
    else
        password() { echo ""; }
    fi
    eval "$(password | gnome-keyring-daemon --unlock --components=secrets)"
    "$@"' _ "$@" 2> >(grep -v "Failed to set fd limit" >&2)
