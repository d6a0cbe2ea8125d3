#!/bin/sh
# Runs the media encryption and TLS test against its real peers a number of
# times in a row (20 unless told) and prints how many runs passed. Not part of
# the suite: a run takes about a minute.
#   tests/engine/stress-security.sh BUILD_DIR [RUNS] [TEST_FUNCTION...]
# The output of every failed run is kept in BUILD_DIR/stress-security/.
set -u
build=$(cd "${1:?usage: stress-security.sh BUILD_DIR [RUNS] [TEST_FUNCTION...]}" && pwd)
runs=${2:-20}
[ $# -ge 2 ] && shift 2 || shift $#
here=$(cd "$(dirname "$0")" && pwd)
binary="$build/bin/tst_engine_security"
[ -x "$binary" ] || { echo "no $binary; build first" >&2; exit 2; }
out="$build/stress-security"
rm -rf "$out"
mkdir -p "$out"
passed=0
i=1
while [ "$i" -le "$runs" ]; do
    log="$out/run-$i.log"
    if (cd "$build/tests/engine" && "$here/with-peers.sh" "$here/with-tls-peers.sh" "$binary" "$@") \
        >"$log" 2>&1; then
        passed=$((passed + 1))
        rm -f "$log"
        echo "run $i: passed"
    else
        echo "run $i: FAILED ($(grep -m1 '^FAIL!' "$log" || echo 'no FAIL line; see the log'))"
    fi
    i=$((i + 1))
done
echo "$passed of $runs runs passed"
[ "$passed" -eq "$runs" ]
