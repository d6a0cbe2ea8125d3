#!/usr/bin/env bash
# Runs a command in a network namespace of its own, with a loopback of its
# own: the program's fixed port 17923 is free there even while the user's own
# phone runs on this desktop. As root a plain network namespace; as another
# user a user namespace to set up the network, and a second one that gives
# the command its own user and group ids back, so that it runs as that user
# and sees its sockets as its own. Where namespaces are not allowed, the
# command runs as it is when the port is free, and is skipped (exit 77, with
# the reason) when something already listens there.
set -euo pipefail
if [ "${TORVI_PRIVATE_NETWORK:-}" = 1 ]; then
    exec "$@"
fi
export TORVI_PRIVATE_NETWORK=1
ip=$(command -v ip || echo /usr/sbin/ip)

if [ "$(id -u)" -eq 0 ]; then
    if unshare --net true 2>/dev/null; then
        exec unshare --net bash -c '"$0" link set lo up && exec "$@"' "$ip" "$@"
    fi
elif unshare --map-root-user --net true 2>/dev/null; then
    exec unshare --map-root-user --net bash -c \
        '"$0" link set lo up && exec unshare --user --map-user="$1" --map-group="$2" -- "${@:3}"' \
        "$ip" "$(id -u)" "$(id -g)" "$@"
fi

if (exec 3<>/dev/tcp/127.0.0.1/17923) 2>/dev/null; then
    echo "SKIPPED: port 17923 is in use on this machine (the user's own phone?) and no" \
        "private network namespace can be made here" >&2
    exit 77
fi
echo "no private network namespace can be made here; port 17923 is free, running as it is" >&2
exec "$@"
