#!/usr/bin/env bash
# Start-up figures of the program itself under Xvfb with Qt Quick's software
# renderer (Mesa's software OpenGL alone would add about 100 MB and hide our
# own cost): time from process start to the first frame of the main window,
# and resident memory 10 s after start (engine not loaded, no account).
# Usage: bench/startup.sh PROGRAM [runs, default 5]
set -euo pipefail
program=$1
runs=${2:-5}
for i in $(seq "$runs"); do
    home=$(mktemp -d)
    log=$home/out.log
    HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
        QT_QUICK_BACKEND=software xvfb-run -a "$program" >"$log" 2>&1 &
    runner=$!
    sleep 10
    pid=$(pgrep -n -f "^$program" || true)
    rss=$( [ -n "$pid" ] && awk '/VmRSS/ {print $2}' "/proc/$pid/status" || echo "?")
    first=$(grep -o 'first frame [0-9]* ms' "$log" | grep -o '[0-9]*' || echo "?")
    echo "run $i: first frame after ${first} ms (target < 300 ms), RSS after 10 s: ${rss} kB (target < 90 MB)"
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
    rm -rf "$home"
done
