#!/usr/bin/env bash
# Builds the test programs of the Windows-only files with the MinGW cross
# compiler and runs them under Wine: the password vault against the real
# data-protection API, the click-to-call owner lookup against the real TCP
# owner table. Each program prints one line per case and "N passed, N failed".
#
# Wine runs in a fresh prefix in a temporary folder, removed afterwards. Its
# first start (making the prefix) takes seconds, so one Wine server is kept
# for all programs of a run. Run as root, everything runs a second time as
# the unprivileged user "nobody", with a prefix of its own, which also
# checks that a password sealed by root does not open for that user.
#
# Exit code: 0 when every program passed; 1 otherwise.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
WINE="${WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}"
WINESERVER="${WINESERVER:-$(command -v wineserver || echo /usr/lib/wine/wineserver)}"

work="$(mktemp -d /tmp/torvi-wine.XXXXXX)"
chmod 755 "$work"
cleanup() {
    local prefix
    for prefix in "$work"/prefix-*; do
        [ -d "$prefix" ] || continue
        if [ "$(stat -c %U "$prefix")" = "$(id -un)" ]; then
            WINEPREFIX="$prefix" "$WINESERVER" -k 2>/dev/null
        else
            setpriv --reuid="$(stat -c %u "$prefix")" --regid="$(stat -c %g "$prefix")" \
                --clear-groups env WINEPREFIX="$prefix" "$WINESERVER" -k 2>/dev/null
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

flags=(-std=c++20 -Wall -Wextra -Werror -O1 -static -I"$ROOT/tests/support")
x86_64-w64-mingw32-g++ "${flags[@]}" -I"$ROOT/src/storage" -o "$work/vault.exe" \
    "$ROOT/tests/storage/tst_platform_vault_windows.cpp" \
    "$ROOT/src/storage/platform_vault_windows.cpp" -lcrypt32 || exit 1
x86_64-w64-mingw32-g++ "${flags[@]}" -I"$ROOT/src/desktop" -o "$work/peer.exe" \
    "$ROOT/tests/desktop/tst_click_to_call_peer_windows.cpp" \
    "$ROOT/src/desktop/click_to_call_peer_windows.cpp" -liphlpapi -lws2_32 || exit 1

# run_as USER: makes a prefix for USER (empty: this user), then runs every
# program in it.
run_as() {
    local user=$1 prefix="$work/prefix-${1:-self}" as=() status=0 program
    if [ -n "$user" ]; then
        as=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups)
        mkdir "$prefix" && chown "$user:$(id -g "$user")" "$prefix"
    fi
    # No Mono or Gecko: nothing here needs them, and their installers would
    # ask on a display.
    local environment=(env HOME="$work" WINEPREFIX="$prefix" WINEDEBUG=-all
        WINEDLLOVERRIDES="mscoree,mshtml=")
    local started=$SECONDS
    "${as[@]}" "${environment[@]}" "$WINESERVER" -p >/dev/null 2>&1
    "${as[@]}" "${environment[@]}" timeout 300 "$WINE" wineboot -i >/dev/null 2>&1
    echo "Wine prefix for ${user:-$(id -un)} ready in $((SECONDS - started)) s"
    for program in vault peer; do
        echo "-- $program.exe as ${user:-$(id -un)}"
        "${as[@]}" "${environment[@]}" timeout 120 "$WINE" "$work/$program.exe" 2>&1 || status=1
    done
    if [ -z "$user" ]; then
        "${environment[@]}" timeout 120 "$WINE" "$work/vault.exe" seal "Z:$work/sealed.bin" ||
            status=1
    elif [ -f "$work/sealed.bin" ]; then
        echo "-- vault.exe as $user, with a value that $(id -un) sealed"
        "${as[@]}" "${environment[@]}" timeout 120 "$WINE" "$work/vault.exe" other-user \
            "Z:$work/sealed.bin" 2>&1 || status=1
    fi
    return $status
}

status=0
run_as "" || status=1
if [ "$(id -u)" -eq 0 ]; then
    run_as nobody || status=1
fi
exit $status
