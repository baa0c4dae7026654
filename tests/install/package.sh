#!/usr/bin/env bash
# The Debian package: built by CPack into a temporary folder, it depends on the Debian packages of the
# libraries the program loads (found by dpkg-shlibdeps) and on Qt's X platform plugin, and installs the
# program for /usr with a desktop entry that names /usr's copy.
# Usage: package.sh <build folder>
set -euo pipefail
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || [ "${CI:-}" != true ] || { echo "FAIL: $tool is missing under CI (scripts/install-deps.sh test)"; exit 1; }
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps.sh test)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work" -D CPACK_OUTPUT_FILE_PREFIX="$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for pkg in libsqlcipher0 libsodium23 libqt6widgets6 libqt6network6 qt6-qpa-plugins; do
    case ", $depends," in *", $pkg "* | *", $pkg,"*) ;; *) fail "Depends lacks $pkg: $depends" ;; esac
done
[ "$(dpkg-deb -f "$deb" Package)" = pelmoraexp ] || fail "package name"
files=$(dpkg-deb -c "$deb")
grep -q ' ./usr/lib/PelmoraExp/PelmoraExp$' <<<"$files" || fail "no program in /usr/lib/PelmoraExp"
grep -q ' ./usr/bin/PelmoraExp -> ../lib/PelmoraExp/PelmoraExp$' <<<"$files" || fail "no /usr/bin link"
entry=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/example.orvanelabs.PelmoraExp.desktop)
grep -qx 'Exec="/usr/lib/PelmoraExp/PelmoraExp"' <<<"$entry" || fail "the desktop entry does not start /usr's program"
echo "package: ok ($depends)"
