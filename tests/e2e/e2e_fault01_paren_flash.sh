#!/usr/bin/env bash
# Keys typed while the paren flash holds the caret are acted on afterwards, in
# order, where the caret returned to: after a file dialog as before it, in
# the command pane and in a document, and a click during the flash does not
# drop the keys typed before it.
source "$(dirname "$0")/lib.sh"
e2e_start "$@"
song=$work/songs/one.lsp
put_file "$song" '(a b)\n'

# A click during the flash keeps the keys typed before it.
click_during_flash() {
    type_text '(f'
    xdotool type --delay 60 ')y'
    click_at "$PANE_X" "$PANE_Y"
    type_text 'z'
    press Return
    input_ends '(f)yz\r\n'
    ok "a click during the flash kept the key typed before it ($1)"
}
click_during_flash "before any dialog"

chord Control_L o
answer_file_dialog '^Open$' "$song"
press Escape
chord Control_L End
type_text '(a (b c))'
chord Control_L s
expect_file "$song" '(a b)\n(a (b c))\n'
ok "after Open, the document got the text as typed"

click_at "$PANE_X" "$PANE_Y"
type_text '(list (+ 1 2))'
press Return
input_ends '(list (+ 1 2))\r\n'
ok "after Open, the command pane sent the text as typed"
click_during_flash "after Open"

# Typing on: a plot (its window takes the focus), then back in the pane.
type_text '(s-plot (osc 60))'
press Return
input_ends '(s-plot (osc 60))\r\n'
sleep 1
click_at "$PANE_X" "$PANE_Y"
type_text '(top)'
press Return
input_ends '(top)\r\n'
sleep 1
e2e_finish
