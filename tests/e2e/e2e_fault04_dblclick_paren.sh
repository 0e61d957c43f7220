#!/usr/bin/env bash
# A double-click on the left half of a "(" leaves the caret before it and
# selects the whole expression, also at the start of a line, where there is
# no blank before the "(". Load Selected Text (Alt+L) sends the selection.
source "$(dirname "$0")/lib.sh"
e2e_start "$@"

# Where the pane's first character sits: a key press shows the caret, so the
# first "(" typed changes the screen from the caret's old place rightwards.
type_text ' '
press BackSpace
screenshot empty
type_text '('
screenshot one
box=$(changed_box empty one)
[ -n "$box" ] || fail "typing did not show in the command pane"
left=$(box_field "$box" x)
middle=$(($(box_field "$box" y) + $(box_field "$box" h) / 2))
type_text 'f (g 1) 2)'
# Past the flash of the last ")".
sleep 0.5

double_click_at $((left + 2)) "$middle"
chord Alt_L l
expect_input '(f (g 1) 2)\r\n'
ok "a double-click on the first \"(\" selected the whole expression"

e2e_finish
