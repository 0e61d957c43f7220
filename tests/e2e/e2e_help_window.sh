#!/usr/bin/env bash
# Help on a desktop without a browser (no xdg-open on the IDE's PATH): F1
# opens the function index in the IDE's own help window, its links lead to
# the other pages and Back and Forward walk them; a page that is really
# missing still gives the error box.
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"
cp -r "$(dirname "$e2e_sorvide")/doc" "$work/doc"
mkdir -p "$work/nobrowser"
E2E_IDE_PATH=$work/nobrowser
e2e_launch

press F1
wait_window '^SorvIDE Help - Sorvane function index$' >/dev/null
wait_active '^SorvIDE Help'
ok "F1 opened the function index in the help window"
window_shown '^Error$' && fail "an error box came up beside the help window"

# The first link of the page is "Contents": Tab reaches it, Enter follows it.
click_at 640 500
press Tab Return
wait_window '^SorvIDE Help - SorvIDE and Sorvane$' >/dev/null
ok "a link led to the contents page"
chord Alt_L Left
wait_window '^SorvIDE Help - Sorvane function index$' >/dev/null
chord Alt_L Right
wait_window '^SorvIDE Help - SorvIDE and Sorvane$' >/dev/null
ok "Back and Forward walk the pages seen"

# F3 finds in the page and is not the main window's function key.
mark_input
chord Control_L f
type_text 'Sorvane'
press F3 F3
input_stays '' 1
ok "find in the page keeps F3 to itself"

# A page that is not there: the site cannot be opened either, so the box.
rm "$work/doc/Tips.htm"
xdotool windowactivate --sync "$main_window" 2>/dev/null || true
wait_active '^Sorvane IDE$'
menu h s
answer_box '^Error$' Return
ok "a missing page still gives the error box"
window_shown '^SorvIDE Help' || fail "the help window went away"

e2e_finish
