#!/usr/bin/env bash
# Set-up, build, run and test Penricot on Debian 12.
#   scripts/dev.sh run    install what is missing, build, start Penricot
#   scripts/dev.sh test   install what is missing, build, run every test offscreen
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="${PENRICOT_BUILD_DIR:-$here/build}"

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev
          libgl-dev libsqlcipher-dev libsodium-dev libbenchmark-dev libuchardet-dev fonts-dejavu-core
          poppler-utils strace tzdata)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure_and_build() {
    cmake -S "$here" -B "$build" -G Ninja -DPENRICOT_WERROR=ON "$@"
    cmake --build "$build" --parallel "$(nproc)"
}

case "${1:-}" in
run)
    install_missing
    configure_and_build
    exec "$build/src/penricot"
    ;;
test)
    install_missing
    configure_and_build
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
    # Smoke test: the program starts on a fresh home and is still running after a few seconds.
    smoke_home=$(mktemp -d)
    rc=0
    HOME="$smoke_home" XDG_CONFIG_HOME="$smoke_home/.config" timeout -s TERM 6 "$build/src/penricot" || rc=$?
    rm -rf "$smoke_home"
    if [ "$rc" -ne 124 ]; then
        echo "Smoke test failed: penricot exited with $rc before it was stopped" >&2
        exit 1
    fi
    echo "Smoke test passed: penricot started offscreen"
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
