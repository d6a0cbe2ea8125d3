#!/usr/bin/env bash
# Runs a command where a screen reader would see it: on a virtual X display
# (Qt's accessibility bridge comes with the xcb platform only), on a private
# session bus of its own in a throw-away home, with the accessibility bus
# launcher owning org.a11y.Bus there. The launcher starts the accessibility
# bus, where the registry is started on demand; Qt's bridge asks the launcher
# for that bus and registers the program with the registry.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher

if [ "${1:-}" != "--inside" ]; then
    if [ ! -x "$launcher" ]; then
        echo "with-accessibility-bus.sh: $launcher is missing (package at-spi2-core)" >&2
        exit 1
    fi
    exec xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$here/with-session-bus.sh" "$0" --inside "$@"
fi
shift

"$launcher" --launch-immediately &
launcher_pid=$!
trap 'kill "$launcher_pid" 2>/dev/null || true; wait "$launcher_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress >/dev/null 2>&1; then
        break
    fi
    sleep 0.1
done

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
