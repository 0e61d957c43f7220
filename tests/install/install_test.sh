#!/usr/bin/env bash
# Builds the .deb from the build tree, unpacks it into a scratch root as dpkg
# would install it, and checks what a desktop finds there: the program, its
# interpreter, help pages and examples, a launcher and a software-centre entry
# that validate, the icons and the .lsp file type.
set -euo pipefail
build=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack could not build the package"; }
deb=$(ls "$work"/package/*.deb)
info=$(dpkg-deb --info "$deb")
grep -q "Package: sorvide" <<<"$info" || fail "the package is not named sorvide"
grep -q "Depends: .*libqt6widgets6" <<<"$info" || fail "the package does not depend on Qt"
root=$work/root
dpkg-deb -x "$deb" "$root"

id=org.sorvane.SorvIDE
for f in usr/bin/sorvide usr/libexec/sorvide/sorvane; do
    [ -x "$root/$f" ] || fail "$f is missing or not executable"
done
for f in usr/share/sorvide/doc/home.html usr/share/sorvide/doc/indx.html usr/share/sorvide/doc/Tips.htm \
         usr/share/sorvide/examples/function.lsp \
         usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
         usr/share/mime/packages/$id.xml usr/share/icons/hicolor/scalable/apps/$id.svg; do
    [ -s "$root/$f" ] || fail "$f is missing"
done
for size in 16 32 48 64 128 256; do
    file "$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png" | grep -q "$size x $size" ||
        fail "no $size x $size icon"
done
desktop-file-validate "$root/usr/share/applications/$id.desktop" | grep -v "hint:" | grep . &&
    fail "the launcher does not validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; fail "the software-centre entry does not validate"; }
grep -q 'glob pattern="\*.lsp"' "$root/usr/share/mime/packages/$id.xml" || fail "no .lsp file type"

# The interpreter in the package runs and answers.
answer=$(printf '(+ 1 2)\r\n(exit)\r\n' | "$root/usr/libexec/sorvide/sorvane")
grep -q '> 3' <<<"$answer" ||
    fail "the packaged interpreter does not answer"
echo "install layout and package: ok"
