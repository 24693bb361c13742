#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks that the program, its desktop
# entry and its icon (SVG and every hicolor PNG size) land where desktops look for them,
# and that the installed entry is valid and names the installed program and icon.
# Usage: install_layout.sh BUILD_DIR SIZE...
set -euo pipefail

build=$1
shift
mkdir -p "${SYNCWARDEN_TEST_TMP:-/tmp}"
root=$(mktemp -d "${SYNCWARDEN_TEST_TMP:-/tmp}/install.XXXXXX")
trap 'rm -rf "$root"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

DESTDIR=$root cmake --install "$build" --prefix /usr >"$root.log" 2>&1 || { cat "$root.log" >&2; fail "cmake --install failed"; }
rm -f "$root.log"

id=com.tarnfield.Syncwarden
share=$root/usr/share
[ -x "$root/usr/bin/syncwarden" ] || fail "no program at usr/bin/syncwarden"
entry=$share/applications/$id.desktop
[ -f "$entry" ] || fail "no desktop entry at usr/share/applications/$id.desktop"
desktop-file-validate "$entry" || fail "the installed desktop entry is not valid"
grep -qx "Exec=syncwarden" "$entry" || fail "the entry does not start the installed program"
grep -qx "Icon=$id" "$entry" || fail "the entry does not name the icon $id"
grep -q '<svg' "$share/icons/hicolor/scalable/apps/$id.svg" || fail "no scalable icon"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_side() {
    local bytes
    bytes=($(od -An -tu1 -j16 -N8 "$1"))
    echo $(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3])) \
        $(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))
}
for size in "$@"; do
    png=$share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -f "$png" ] || fail "no ${size}x${size} icon"
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the ${size}x${size} icon is no PNG"
    [ "$(png_side "$png")" = "$size $size" ] || fail "the ${size}x${size} icon is $(png_side "$png")"
done
echo "installed: program, desktop entry, scalable icon and ${#@} PNG sizes"
