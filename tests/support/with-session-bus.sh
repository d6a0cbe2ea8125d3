#!/usr/bin/env bash
# Runs a command on a private D-Bus session bus of its own, in a throw-away
# home; the bus ends with the command.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
       XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
dbus-run-session --config-file="$here/session-bus-no-services.conf" -- "$@" \
    2> >(grep -v "Failed to set fd limit" >&2)
