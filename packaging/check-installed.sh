#!/usr/bin/env bash
# check-installed.sh PREFIX: checks an installed Halvora Torvi under PREFIX
# (/usr for the Debian package, a staging folder for `cmake --install`).
# Looks at the files a desktop needs, then starts the installed program once,
# off screen, in a throw-away home holding one line, and checks from its
# console log that it loaded its engine and from the tree that its sounds are
# where it looks for them (../share/halvora-torvi/assets/sounds from the
# program's folder). Exits non-zero and says why when anything is missing.
set -uo pipefail
prefix="$1"
fail=0
problem() {
    echo "check-installed: $*" >&2
    fail=1
}

program="$prefix/bin/halvora-torvi"
[ -x "$program" ] || problem "no program at $program"
sounds="$(dirname "$program")/../share/halvora-torvi/assets/sounds"
for file in "$sounds/ringtone.wav" "$sounds/call_start.mp3" "$sounds/call_end.mp3" \
    "$prefix/share/halvora-torvi/assets/icons/tray.ico" \
    "$prefix/share/halvora-torvi/assets/icons/logo.png" \
    "$prefix/share/icons/hicolor/256x256/apps/halvora-torvi.png" \
    "$prefix/share/doc/halvora-torvi/copyright"; do
    [ -s "$file" ] || problem "missing or empty: $file"
done
[ -f "$prefix/lib/libtorvi_sip.so" ] || problem "no engine library in $prefix/lib"

entry="$prefix/share/applications/halvora-torvi.desktop"
if [ -f "$entry" ]; then
    desktop-file-validate "$entry" || problem "desktop entry does not validate"
    for scheme in tel sip sips callto; do
        grep -q "^MimeType=.*x-scheme-handler/$scheme;" "$entry" ||
            problem "desktop entry does not take $scheme: links"
    done
    grep -q '^Exec=halvora-torvi %u$' "$entry" || problem "desktop entry does not pass the link on"
else
    problem "no desktop entry at $entry"
fi
metainfo="$prefix/share/metainfo/io.halvora.torvi.metainfo.xml"
if [ -f "$metainfo" ]; then
    (cd / && appstreamcli validate --no-net "$metainfo") >/dev/null ||
        problem "AppStream metadata does not validate: $(appstreamcli validate --no-net "$metainfo")"
else
    problem "no AppStream metadata at $metainfo"
fi

if [ -x "$program" ]; then
    home=$(mktemp -d "${TMPDIR:-/tmp}/torvi-installed-XXXXXX")
    # One line on a registrar that is not there: enough for the program to
    # start its engine. With no Secret Service the password stays in the
    # preference file, which is thrown away with the home.
    mkdir -p "$home/config/Halvora" "$home/run" && chmod 700 "$home/run"
    cat >"$home/config/Halvora/Torvi.json" <<'JSON'
{"accounts": "[{\"uid\":\"check\",\"label\":\"Check\",\"domain\":\"127.0.0.1:9\",\"user\":\"1001\",\"password\":\"x\",\"displayName\":\"\",\"transport\":\"udp\",\"srtp\":0}]"}
JSON
    (
        cd "$home" || exit 1
        # No session bus, no display: the program must run without both.
        exec env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" \
            XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
            XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" \
            DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" QT_QPA_PLATFORM=offscreen \
            "$program" --minimized
    ) >"$home/console.log" 2>&1 &
    pid=$!
    started=0
    for _ in $(seq 150); do
        if grep -q "engine started, polling active" "$home/console.log"; then
            started=1
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    grep -q "native library loaded OK" "$home/console.log" ||
        problem "the installed program did not load its engine"
    [ $started -eq 1 ] || problem "the installed program did not start its engine"
    if [ $fail -ne 0 ]; then
        echo "---- console of the installed program" >&2
        cat "$home/console.log" >&2
    fi
    rm -rf "$home"
fi
[ $fail -eq 0 ] && echo "check-installed: $prefix is complete; the program loaded its engine"
exit $fail
