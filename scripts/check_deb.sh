#!/usr/bin/env bash
# Builds the Debian package of a built tree and checks it as a user's machine would see it.
#   scripts/check_deb.sh BUILD_DIR
# - the control fields: name, version, architecture, maintainer, and dependencies that name the
#   Debian packages of the libraries the programs link and Qt's platform plugins;
# - the files: programs, desktop entry, AppStream metainfo, MIME type and icons under /usr;
# - apt resolves every dependency (apt-get --simulate);
# - as root: dpkg installs it into a throwaway root (beside a copy of this system's package
#   database), the installed program answers --version, and the menu entry's command starts it.
set -euo pipefail

build=$(cd "$1" && pwd)
fail() { echo "check_deb: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack could not build the package"; }
deb=$(ls "$work"/out/*.deb)
echo "Package: $(basename "$deb")"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = penricot ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
echo "Depends: $depends"
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
# Qt finds its windowing plugin at run time; no library link names it.
grep -qx qt6-qpa-plugins <<<"$names" || fail "Depends does not name qt6-qpa-plugins"
# Every library the programs link comes from a package that Depends names.
dpkg-deb -x "$deb" "$work/files"
for program in "$work"/files/usr/bin/*; do
    for library in $(objdump -p "$program" | awk '/NEEDED/ {print $2}'); do
        path=$(ldconfig -p | awk -v l="$library" '$1 == l && !found {print $NF; found = 1}')
        [ -n "$path" ] || fail "$library (needed by $(basename "$program")) is not on this system"
        owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -1 | sed 's/:.*//' || true)
        [ -n "$owner" ] || owner=$(dpkg -S "$path" 2>/dev/null | head -1 | sed 's/:.*//' || true)
        grep -qx "$owner" <<<"$names" || fail "$library comes from $owner, which Depends does not name"
    done
done

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/penricot ./usr/bin/penricot-cli \
    ./usr/share/applications/org.penricot.Penricot.desktop \
    ./usr/share/metainfo/org.penricot.Penricot.metainfo.xml \
    ./usr/share/mime/packages/penricot.xml \
    ./usr/share/icons/hicolor/scalable/apps/penricot.svg \
    ./usr/share/icons/hicolor/16x16/apps/penricot.png \
    ./usr/share/icons/hicolor/48x48/apps/penricot.png \
    ./usr/share/icons/hicolor/256x256/apps/penricot.png; do
    grep -qx -- "$file" <<<"$contents" || fail "the package lacks $file"
done
if grep -v '^\./usr/' <<<"$contents" | grep -qv '^\./$'; then
    fail "files outside /usr: $(grep -v '^\./usr/' <<<"$contents" | grep -v '^\./$' | tr '\n' ' ')"
fi

apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt cannot resolve the dependencies"; }
echo "Dependencies: apt resolves them"

if [ "$(id -u)" -ne 0 ]; then
    echo "Not root: the trial install into a throwaway root is left out"
    exit 0
fi
root="$work/root"
mkdir -p "$root/var/lib"
cp -a /var/lib/dpkg "$root/var/lib/"
dpkg --root="$root" --log=/dev/null --no-triggers --force-script-chrootless -i "$deb" >"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log" >&2; fail "dpkg could not install the package"; }
dpkg --root="$root" -s penricot | grep -q '^Status: install ok' || fail "dpkg does not list it as installed"
desktop-file-validate "$root/usr/share/applications/org.penricot.Penricot.desktop"
[ "$("$root/usr/bin/penricot" --version | awk '{print $NF}')" = "$version" ] ||
    fail "the installed program does not answer --version with $version"

# Start it the way the menu entry says (its Exec line, without a file), on a fresh home.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/org.penricot.Penricot.desktop")
read -r -a command <<<"${exec_line//%f/}"
command[0]="$root/usr/bin/${command[0]}"
home="$work/home"
mkdir -p "$home"
rc=0
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    QT_QPA_PLATFORM=offscreen timeout -s TERM 6 "${command[@]}" >"$work/run.log" 2>&1 || rc=$?
[ "$rc" -eq 124 ] || { cat "$work/run.log" >&2; fail "the menu entry's command ended with $rc instead of running"; }
echo "Installed into a throwaway root; the menu entry's command starts the program"
