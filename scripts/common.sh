# Shared by scripts/run and scripts/test: installs what is missing and builds.
# Sourced, not run.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc 2>/dev/null || echo 2)"

# Debian 12 packages the build and the program need.
BUILD_PACKAGES=(
    build-essential cmake ninja-build pkg-config clang-format
    qt6-base-dev qt6-declarative-dev qcoro-qt6-dev libqt6sql6-sqlite
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-window
    qml6-module-qtquick-layouts qml6-module-qtquick-templates qml6-module-qtqml-workerscript
    qml6-module-qtqml-models qt6-translations-l10n
    qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel
    libsecret-1-dev libssl-dev
    liblinphone-dev libsndfile1-dev libmbedtls-dev libpulse-dev libxml2-dev
    # liblinphone reads SIP addresses with grammar files of this package at
    # run time and stops the program when they are missing.
    linphone-common
    fonts-material-design-icons-iconfont fonts-roboto
)

# Only the tests need these: a private session bus with its own keyring, the
# cross compiler that builds the Windows-only files and Wine that runs them
# (wine64 alone: the test programs are 64-bit), the accessibility bus
# that the screen-reader test reads the window through, the engine tests' peers
# (sound server with null sinks, registrar, SIP test tool, second phone), and
# a virtual display for screenshots and the start-up benchmark; also the
# checkers of the installed desktop entry and AppStream metadata; the NAT
# rig's router rules, STUN/TURN server and media relay.
TEST_PACKAGES=(
    dbus-daemon gnome-keyring g++-mingw-w64-x86-64 wine64 at-spi2-core
    pulseaudio pulseaudio-utils kamailio sip-tester baresip sox
    kamailio-tls-modules tshark openssl
    xvfb xauth iproute2 nftables coturn rtpengine-daemon
    desktop-file-utils appstream
    qt6-declarative-dev-tools qml6-module-qtqml
)

log() { printf '== %s\n' "$*"; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# ensure_packages PKG...: installs the ones not yet installed, nothing else.
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    log "installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# build DIR [cmake args...]: configures once, then builds incrementally.
build() {
    local dir="$1"
    shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
    fi
    cmake --build "$dir" --parallel "$JOBS"
}
