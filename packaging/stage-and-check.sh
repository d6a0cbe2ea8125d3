#!/usr/bin/env bash
# stage-and-check.sh BUILD_DIR: installs the build into a throw-away prefix
# with `cmake --install` and checks the result with check-installed.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
stage=$(mktemp -d "${TMPDIR:-/tmp}/torvi-stage-XXXXXX")
trap 'rm -rf "$stage"' EXIT
cmake --install "$1" --prefix "$stage/usr" >/dev/null
"$here/check-installed.sh" "$stage/usr"
