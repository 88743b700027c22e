#!/usr/bin/env bash
# Checks that every CMake package and pkg-config module a configured build uses comes from a
# Debian package that the set-up installs, or that those packages depend on. A build that only
# works because a package happened to be on this machine fails here, with the package's name.
#   scripts/check_packages.sh BUILD_DIR PACKAGE...
set -euo pipefail

build=$1
shift
cache="$build/CMakeCache.txt"
[ -f "$cache" ] || { echo "check_packages: $cache not found" >&2; exit 2; }

# The files the build read: each CMake package's config file under the system prefix, and each
# pkg-config module's .pc file.
used_files=()
while IFS='=' read -r key dir; do
    name=${key%%_DIR:PATH}
    for candidate in "$dir/${name}Config.cmake" "$dir/${name,,}-config.cmake"; do
        if [ -f "$candidate" ]; then
            used_files+=("$candidate")
            break
        fi
    done
done < <(grep -E '^[A-Za-z0-9_]+_DIR:PATH=/usr/' "$cache" || true)

while IFS= read -r line; do
    for module in $(echo "${line#*=}" | tr ';' ' '); do
        case "$module" in REQUIRED | QUIET | IMPORTED_TARGET | GLOBAL | NO_CMAKE_PATH | NO_CMAKE_ENVIRONMENT_PATH) continue ;; esac
        module=${module%%[<>=]*}
        pcdir=$(pkg-config --variable=pcfiledir "$module" 2>/dev/null || true)
        [ -n "$pcdir" ] && [ -f "$pcdir/$module.pc" ] && used_files+=("$pcdir/$module.pc")
    done
done < <(grep -E '^__pkg_config_arguments_[A-Za-z0-9_]+:INTERNAL=' "$cache" || true)

# Every package the set-up brings: its own list and what those depend on.
allowed=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances "$@" 2>/dev/null | grep -v '^ ' | sed 's/:.*//' | sort -u)

missing=()
for file in "${used_files[@]}"; do
    owners=$(dpkg -S "$file" 2>/dev/null | sed 's/: .*//' | tr ',' '\n' | sed 's/^ *//; s/:.*//' | sort -u)
    if [ -z "$owners" ]; then
        missing+=("$file (no Debian package owns it)")
        continue
    fi
    ok=0
    for owner in $owners; do
        grep -qx -- "$owner" <<<"$allowed" && ok=1
    done
    [ $ok -eq 1 ] || missing+=("$(echo $owners | tr ' ' ',') (for $file)")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "The build uses packages that the set-up does not install; add them to scripts/dev.sh:" >&2
    printf '  %s\n' "${missing[@]}" | sort -u >&2
    exit 1
fi
echo "Packages: the ${#used_files[@]} CMake and pkg-config packages used all come from the set-up."
