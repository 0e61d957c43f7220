#!/usr/bin/env bash
# Find and Replace in a document through their dialogs: whole-word Replace
# All, Find Next selects the word, a search that finds nothing says so, and
# the result is saved.
source "$(dirname "$0")/lib.sh"
e2e_start "$@"
song=$work/songs/cars.lsp
put_file "$song" '(car x) (cart y)\ncar\n'

chord Control_L o
answer_file_dialog '^Open$' "$song"
press Escape

# Replace All with whole words only, from the top.
chord Control_L Home
chord Control_L h
wait_active '^Replace$'
type_text car
press Tab
type_text bus
chord Alt_L w
chord Alt_L a
sleep 0.3
press Escape
wait_no_window '^Replace$'
chord Control_L s
expect_file "$song" '(bus x) (cart y)\nbus\n'
ok "Replace All replaced the whole words only"

# Find Next selects the match; typing replaces the selection.
chord Control_L Home
chord Control_L f
wait_active '^Find$'
type_text cart
press Return
sleep 0.3
press Escape
wait_no_window '^Find$'
type_text van
chord Control_L s
expect_file "$song" '(bus x) (van y)\nbus\n'
ok "Find Next selected the word"

# Nothing found: an information box, and nothing changes.
chord Control_L f
wait_active '^Find$'
chord Control_L a
type_text zzz
press Return
answer_box '^Information$' Return
wait_active '^Find$'
press Escape
wait_no_window '^Find$'
type_text 's'
chord Control_L s
expect_file "$song" '(bus x) (vans y)\nbus\n'
ok "a search that finds nothing said so and left the text alone"

# None of it reached the interpreter but the folder of the opened file.
[ "$(grep -c -v '^(setdir ' "$work/stdin.bin")" = 0 ] ||
    fail "the interpreter received more than setdir"

e2e_finish
