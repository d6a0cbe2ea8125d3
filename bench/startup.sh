#!/usr/bin/env bash
# Start-up figures of the program itself under Xvfb with Qt Quick's software
# renderer (Mesa's software OpenGL alone would add about 100 MB and hide our
# own cost): time from process start to the first frame of the main window,
# and resident memory 10 s after start (engine not loaded, no account).
# Each run has a fresh profile and a network of its own, so that a phone
# already running on this machine (which holds the click-to-call port) does
# not take the start over. Prints each run, then the medians.
# With TORVI_STARTUP_MAPS=FILE the resident memory of the last run is also
# written to FILE, summed by mapping (library, heap, anonymous): Rss, Pss and
# Private_Dirty in kB, largest first.
# Usage: bench/startup.sh PROGRAM [runs, default 5]
set -euo pipefail
program=$(realpath "$1")
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)

# one_run HOME: prints "first-frame-ms rss-kB" of one start.
one_run() {
    local home=$1 log=$1/out.log pid first rss
    HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
        QT_QUICK_BACKEND=software xvfb-run -a "$program" >"$log" 2>&1 &
    local runner=$!
    sleep 10
    # This run's own process, the child of its xvfb-run: not another start of
    # the same program (a test may be running one).
    pid=$(pgrep -P "$runner" -f "^$program" || true)
    rss=?
    if [ -n "$pid" ]; then
        rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
        if [ -n "${TORVI_STARTUP_MAPS:-}" ]; then
            awk '
                /^[0-9a-f]+-[0-9a-f]+ / {
                    name = (NF < 6) ? "[anonymous]" : $6
                    for (i = 7; i <= NF; i++) name = name " " $i
                    next
                }
                /^Rss:/ { rss[name] += $2; total[1] += $2 }
                /^Pss:/ { pss[name] += $2; total[2] += $2 }
                /^Private_Dirty:/ { dirty[name] += $2; total[3] += $2 }
                END {
                    printf "%8s %8s %8s  %s\n", "Rss", "Pss", "PrivDirty", "mapping"
                    printf "%8d %8d %8d  %s\n", total[1], total[2], total[3], "(all)"
                    for (n in rss) printf "%8d %8d %8d  %s\n", rss[n], pss[n], dirty[n], n | "sort -rn"
                }' "/proc/$pid/smaps" >"$TORVI_STARTUP_MAPS"
        fi
    fi
    first=$(grep -o 'first frame [0-9]* ms' "$log" | grep -o '[0-9]*' || echo "?")
    if grep -q 'handed over to the running instance' "$log"; then
        echo "a running phone took this start over; no figures" >&2
        first=? rss=?
    fi
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
    echo "$first $rss"
}

if [ "${TORVI_STARTUP_RUN:-}" = 1 ]; then
    one_run "$3"
    exit 0
fi

median() { sort -n | awk '{v[NR] = $1} END { if (NR == 0) print "?"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

frames=() sizes=()
for i in $(seq "$runs"); do
    home=$(mktemp -d)
    first=? rss=?
    read -r first rss < <(TORVI_STARTUP_RUN=1 "$here/../tests/support/in-private-network.sh" \
        "$here/startup.sh" "$program" 1 "$home") || true
    rm -rf "$home"
    echo "run $i: first frame after ${first} ms, RSS after 10 s: ${rss} kB"
    [ "$first" != "?" ] && frames+=("$first")
    [ "$rss" != "?" ] && sizes+=("$rss")
done
frame_median=$(printf '%s\n' "${frames[@]}" | grep . | median)
rss_median=$(printf '%s\n' "${sizes[@]}" | grep . | median)
echo "median of ${#frames[@]} runs: first frame after ${frame_median} ms (target < 300 ms)," \
    "RSS after 10 s: ${rss_median} kB (target < 90 MB)"
