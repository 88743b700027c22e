#!/usr/bin/env bash
# Set-up, build, run and test Penricot on Debian 12.
#   scripts/dev.sh run    install what is missing, build, start Penricot
#   scripts/dev.sh test   install what is missing, build, run every test offscreen
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="${PENRICOT_BUILD_DIR:-$here/build}"

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev
          qt6-svg-dev
          libgl-dev libsqlite3-dev libsodium-dev libbenchmark-dev libuchardet-dev fonts-dejavu-core
          fonts-liberation2 fonts-wqy-microhei fonts-symbola poppler-utils strace tzdata
          openssl desktop-file-utils appstream librsvg2-bin shared-mime-info dpkg-dev file binutils
          python3 clang-format sqlcipher sqlite3)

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
    "$here/scripts/check_packages.sh" "$build" "${packages[@]}"
    cmake --build "$build" --parallel "$(nproc)"
}

# The package check must be able to fail: without a package the build needs, it names it.
check_the_package_check() {
    local fewer=()
    for p in "${packages[@]}"; do [ "$p" = libuchardet-dev ] || fewer+=("$p"); done
    local said rc=0
    said=$("$here/scripts/check_packages.sh" "$build" "${fewer[@]}" 2>&1) || rc=$?
    if [ "$rc" -ne 0 ] && grep -q libuchardet-dev <<<"$said"; then
        echo "Package check: it names a needed package that is taken out of the list"
    else
        echo "Package check failed to notice a missing package" >&2
        exit 1
    fi
}

# Tests and tools must leave the work tree as they found it (the build folder is ignored).
tree_state() {
    git -C "$here" status --porcelain --untracked-files=all 2>/dev/null || true
}
check_tree_unchanged() {
    local after
    after=$(tree_state)
    if [ "$after" != "$1" ]; then
        echo "The work tree changed during the run (tests or tools wrote into it):" >&2
        diff <(echo "$1") <(echo "$after") >&2 || true
        exit 1
    fi
    echo "Work tree: unchanged by the run"
}

case "${1:-}" in
run)
    install_missing
    configure_and_build
    exec "$build/src/penricot"
    ;;
test)
    tree_before=$(tree_state)
    install_missing
    # Folder directions and the format first: a breach fails in seconds, before any build.
    python3 "$here/scripts/check_layers.py"
    python3 "$here/scripts/check_layers.py" --self-test
    "$here/scripts/check_format.sh"
    "$here/scripts/check_format.sh" --self-test
    python3 "$here/scripts/check_function_length.py"
    python3 "$here/scripts/check_function_length.py" --self-test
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
    check_the_package_check
    check_tree_unchanged "$tree_before"
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
