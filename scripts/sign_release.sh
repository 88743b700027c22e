#!/usr/bin/env bash
# Signs a release of Penricot: writes the version file the update check reads.
#
#   PENRICOT_RELEASE_KEY=/secure/place/release.pem scripts/sign_release.sh PROGRAM VERSION URL DESCRIPTION
#       prints the version file, signed with the time of signing as its issue date; publish it as
#       <version file path>.<major version> (for 1.9.3.0 on the default layout:
#       /update/penricot.ver.1) and PROGRAM at URL (https; by default
#       https://<server>/downloads/penricot.exe). The program downloads only from the signed URL
#       and refuses an offer issued before the newest one it has seen.
#   PENRICOT_RELEASE_KEY=... scripts/sign_release.sh --public-key
#       prints the key's public half as the build option PENRICOT_RELEASE_PUBLIC_KEY wants it.
#
# The key is an Ed25519 private key in PEM form (`openssl genpkey -algorithm ed25519`). It is
# kept outside this repository; the script refuses a key file inside it.
set -euo pipefail

fail() { echo "sign_release: $*" >&2; exit 2; }

key=${PENRICOT_RELEASE_KEY:-}
[ -n "$key" ] || fail "set PENRICOT_RELEASE_KEY to the release key's PEM file"
[ -r "$key" ] || fail "cannot read the key file $key"
here=$(cd "$(dirname "$0")/.." && pwd -P)
key_path=$(cd "$(dirname "$key")" && pwd -P)/$(basename "$key")
case "$key_path" in "$here"/*) fail "the key file must not be inside the repository ($here)" ;; esac

if [ "${1:-}" = "--public-key" ]; then
    openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | od -An -v -tx1 | tr -d ' \n'
    echo
    exit 0
fi

[ $# -eq 4 ] || fail "usage: $0 PROGRAM VERSION URL DESCRIPTION"
program=$1 version=$2 url=$3 description=$4
[ -f "$program" ] || fail "$program is not a file"
[[ "$version" =~ ^[0-9]{1,9}(\.[0-9]{1,9})*$ ]] || fail "the version must be numbers and dots: $version"
[[ "$url" =~ ^https://[^[:space:]]+$ ]] || fail "the download address must be https and one word: $url"
case "$description" in *$'\n'* | *$'\r'*) fail "the description is one line" ;; esac
[ "$description" = "$(printf '%s' "$description" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')" ] ||
    fail "the description must not begin or end with spaces"

size=$(stat -c %s "$program")
issued=$(date -u +%Y-%m-%dT%H:%M:%SZ)
sha256=$(sha256sum "$program" | cut -d' ' -f1)
message=$(mktemp)
trap 'rm -f "$message"' EXIT
# The exact text the program checks the signature against.
printf 'penricot-release\nversion=%s\nsize=%s\nsha256=%s\nissued=%s\nurl=%s\ndescription=%s\n' \
    "$version" "$size" "$sha256" "$issued" "$url" "$description" >"$message"
signature=$(openssl pkeyutl -sign -inkey "$key" -rawin -in "$message" | base64 -w0)

printf 'version=%s\r\ndescription=%s\r\nsize=%s\r\nsha256=%s\r\nissued=%s\r\nurl=%s\r\nsignature=%s\r\n' \
    "$version" "$description" "$size" "$sha256" "$issued" "$url" "$signature"
