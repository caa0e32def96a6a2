#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed binary on
# the example of its manual page, which man must render without warnings;
# then makes the Debian package and runs the binary it holds.
#   tests/install_test.sh BUILD_DIR CMAKE CPACK
set -euo pipefail
build=$1 cmake=$2 cpack=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

# The example of the manual page: the program after "$ cat colouring.dl",
# the command after it and the output after the command.
example() {
    local page=$1
    sed -n '/^\$ cat colouring.dl$/,/^\.fi$/p' "$page" | sed -e 's/\\-/-/g' >"$work/example"
    sed -n '2,/^\$ quarn /p' "$work/example" | sed '$d' >"$work/colouring.dl"
    grep '^\$ quarn ' "$work/example" | sed 's/^\$ quarn //' >"$work/arguments"
    sed -n '/^\$ quarn /,$p' "$work/example" | sed -e '1d' -e '$d' >"$work/expected"
    [ -s "$work/colouring.dl" ] && [ -s "$work/expected" ] || fail "no example in $page"
}

check_binary() {  # runs a binary on the example of the manual page
    local binary=$1
    [ -x "$binary" ] || fail "$binary is missing"
    # shellcheck disable=SC2046
    (cd "$work" && "$binary" $(cat arguments)) >"$work/actual" || fail "$binary ended with status $?"
    cmp -s "$work/expected" "$work/actual" || fail "$binary printed $(cat "$work/actual")"
}

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
page=$prefix/share/man/man1/quarn.1
[ -f "$page" ] || fail "share/man/man1/quarn.1 is missing"
example "$page"
check_binary "$prefix/bin/quarn"

(cd "$work" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null) ||
    fail "cpack -G DEB failed"
deb=$(ls "$work"/package/quarn_*.deb)
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/quarn ./usr/share/man/man1/quarn.1; do
    grep -q " $file\$" <<<"$contents" || fail "$file is not in $deb"
done
dpkg-deb -x "$deb" "$work/unpacked"
check_binary "$work/unpacked/usr/bin/quarn"

if ! command -v man >/dev/null; then
    echo "install test: man is not installed; the manual page was not rendered" >&2
    exit 77
fi
warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"
