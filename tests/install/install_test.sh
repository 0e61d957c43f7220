#!/usr/bin/env bash
# Builds the .deb from the build tree, unpacks it into a scratch root as dpkg
# would install it, and checks what a desktop finds there: the program, its
# interpreter, help pages and examples, a launcher and a software-centre entry
# that validate, the icons and the .lsp file type. Then the installed program
# starts under a display of its own, from a folder that holds nothing of it,
# and finds its interpreter and its help in the installed layout.
set -euo pipefail
build=$1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
work=$scratch
fail() {
    echo "FAIL: $*"
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack could not build the package"; }
deb=$(ls "$scratch"/package/*.deb)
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

# The journeys' display, window manager and keys; lib.sh brings its own fail.
here=$(dirname "$(realpath "$0")")
source "$here/../e2e/lib.sh"
source "$here/../e2e/lifecycle.sh"
e2e_setup "$root/usr/bin/sorvide" /bin/true "$build/Testing/Temporary"
trap 'e2e_cleanup; rm -rf "$scratch"' EXIT
# Nothing beside the start folder: no interpreter there, and no browser.
rm -f "$work/sorvane"
mkdir -p "$work/nobrowser"
E2E_IDE_PATH=$work/nobrowser
e2e_launch
wait_output 'Sorvane 1.0, a Lisp for music.'
wait_active '^Sorvane IDE$'
type_text '(+ 40 2)'
# The ")" flashes its "(" for a moment first.
sleep 0.5
press Return
wait_output '> (+ 40 2)'
wait_output '42'
ok "the installed program talks to the installed interpreter"
press F1
wait_window '^SorvIDE Help - Sorvane function index$' >/dev/null
ok "the installed program opens the installed help"
e2e_finish
