#!/usr/bin/env bash
# The output window: what the interpreter prints shows in the pane; Ctrl+A and
# Ctrl+C there copy every line; Find searches the pane while it has the focus;
# Window > Save Output As writes the pane's lines to a file, and Window >
# Clear Output empties the pane.
source "$(dirname "$0")/lib.sh"
e2e_start "$@"

type_text 'print hello world\r\n'
press Return
expect_input 'print hello world\\r\\n\r\n'
ok "the command went to the interpreter"

# The pane sits docked at the left, below the command pane.
click_at 150 500
chord Control_L a
chord Control_L c
for _ in $(seq 30); do
    [ "$(xclip -o -selection clipboard 2>/dev/null)" = \
        "$(printf '%b' '> print hello world\\r\\n\nhello world')" ] && break
    sleep 0.1
done
[ "$(xclip -o -selection clipboard 2>/dev/null)" = \
    "$(printf '%b' '> print hello world\\r\\n\nhello world')" ] ||
    fail "the clipboard holds '$(xclip -o -selection clipboard 2>/dev/null)'"
ok "Select All and Copy in the pane copy its lines"

# clipboard_is TEXT: waits until the clipboard holds TEXT.
clipboard_is() {
    for _ in $(seq 30); do
        [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "the clipboard holds '$(xclip -o -selection clipboard 2>/dev/null)', not '$1'"
}

# Find, with no document open, in the pane that has the focus: from a click
# at the start of its first line.
click_at 6 148
chord Control_L f
wait_active '^Find$'
type_text world
press Return
sleep 0.3
press Escape
wait_no_window '^Find$'
chord Control_L c
clipboard_is world
ok "Find selected the word in the pane"

menu w s
answer_file_dialog '^Save Output As$' "$work/output.txt"
expect_file "$work/output.txt" '> print hello world\\r\\n\nhello world\n'
ok "Save Output As wrote the pane's lines"

menu w l
sleep 0.3
menu w s
answer_file_dialog '^Save Output As$' "$work/cleared.txt"
expect_file "$work/cleared.txt" ''
ok "Clear Output emptied the pane"

click_at "$PANE_X" "$PANE_Y"
type_text 'print again\r\n'
press Return
input_ends 'print again\\r\\n\r\n'
menu w s
answer_file_dialog '^Save Output As$' "$work/again.txt"
expect_file "$work/again.txt" 'print again\\r\\n\nagain\n'
ok "new output shows in the cleared pane"

ide_alive
e2e_finish
