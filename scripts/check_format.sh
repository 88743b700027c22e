#!/usr/bin/env bash
# Every C++ file of the project is written as .clang-format says (clang-format 14).
#   scripts/check_format.sh              names each file that differs; exit 1 when one does
#   scripts/check_format.sh --self-test  shows that a misformatted file is caught
# `clang-format -i FILE` rewrites a file as it should be.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

differs() {
    clang-format --dry-run -Werror "$1" >/dev/null 2>&1 && return 1
    return 0
}

if [ "${1:-}" = --self-test ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cp "$here/.clang-format" "$work/"
    printf 'int  main( ) {return 0 ;}\n' >"$work/bad.cpp"
    printf 'int main()\n{\n    return 0;\n}\n' >"$work/good.cpp"
    if differs "$work/bad.cpp" && ! differs "$work/good.cpp"; then
        echo "Format check: it catches a misformatted file and passes a formatted one"
        exit 0
    fi
    echo "Format check failed to tell a misformatted file from a formatted one" >&2
    exit 1
fi

cd "$here"
bad=0
while IFS= read -r file; do
    if differs "$file"; then
        echo "not formatted: $file (clang-format -i $file)"
        bad=$((bad + 1))
    fi
done < <(git ls-files '*.cpp' '*.h')
echo "Format: $bad files differ from .clang-format"
[ "$bad" -eq 0 ]
