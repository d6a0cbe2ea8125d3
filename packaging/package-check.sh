#!/usr/bin/env bash
# package-check.sh BUILD_DIR: builds the Debian package from a finished build.
# Under CI (CI=true) it then installs the package, checks the installed
# program with check-installed.sh and removes the package again. On a
# developer's machine nothing is installed: the package is listed and, when
# lintian is present, checked by it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

rm -f "$build"/halvora-torvi_*.deb
(cd "$build" && cpack -G DEB >/dev/null) || {
    echo "package-check: cpack failed; see $build/_CPack_Packages" >&2
    exit 1
}
deb=$(ls "$build"/halvora-torvi_*.deb)
echo "package-check: built $deb"
dpkg-deb --field "$deb" Package Version Depends

if [ "${CI:-}" = "true" ]; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb"
    status=0
    "$here/check-installed.sh" /usr || status=1
    as_root env DEBIAN_FRONTEND=noninteractive dpkg --purge halvora-torvi >/dev/null || status=1
    exit $status
fi

dpkg-deb -c "$deb"
if command -v lintian >/dev/null; then
    # Findings are shown, not fatal: the engine is a private library that
    # lintian would rather see in a package of its own.
    lintian --no-tag-display-limit "$deb" || true
fi
