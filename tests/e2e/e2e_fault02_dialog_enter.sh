#!/usr/bin/env bash
# The Enter that closes a dialog or a message box does not also send the
# command pane: the pane sends on a release of Enter only when the press of
# Enter reached it too. With the interpreter gone, the error box closes with
# Enter and stays closed.
source "$(dirname "$0")/lib.sh"
e2e_start "$@"

# S-Plot from the pane with a command typed but not sent.
type_text '(+ 40 2)'
chord Control_L minus
wait_active '^Plot Data Dialog$'
type_text '(osc 60 0.01)'
press Return
wait_no_window '^Plot Data Dialog$'
input_stays '(s-plot (osc 60 0.01))\r\n'
ok "Enter in the S-Plot dialog sent only the plot"

# The plot window took the focus; back in the pane, its text is still there.
sleep 1
click_at "$PANE_X" "$PANE_Y"
mark_input
press Return
input_stays '(+ 40 2)\r\n'

# A message box closed with Enter: a plot whose data file is missing.
# (The pane trims trailing blanks, so the prompt's blank goes as \x20.)
mark_input
type_text 'print s-plot: writing missing.dat ...\r\n1 points from 0 to 1\r\n>\x20'
press Return
expect_input 'print s-plot: writing missing.dat ...\\r\\n1 points from 0 to 1\\r\\n>\\x20\r\n'
mark_input
answer_box '^Error$' Return
input_stays ""
ok "closing the error box with Enter sent nothing"

# The interpreter ends; the pane then keeps what is typed and says so in the
# status bar, with no box to close, so no Enter can send anything again.
mark_input
type_text 'exitwith bye'
press Return
expect_input 'exitwith bye\r\n'
for _ in $(seq 50); do kill -0 "$(standin_pid)" 2>/dev/null || break; sleep 0.1; done
mark_input
type_text '(f)'
press Return
sleep 1.5
window_shown '^SorvIDE$' && fail "an error box came up for the ended interpreter"
input_stays ""
ok "after the interpreter ended, Enter brought no box and sent nothing"

e2e_finish
