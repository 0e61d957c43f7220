#!/usr/bin/env bash
# A backslash inside a string escapes the next character, so "a\"b..." is
# one string and coloured as a string (olive) to its closing quote.
source "$(dirname "$0")/lib.sh"
e2e_start "$@"

type_text ' '
press BackSpace
screenshot empty
type_text '"a\"bbbbbbbbbbbbbbbb"'
sleep 0.3
screenshot typed
box=$(changed_box empty typed)
[ -n "$box" ] || fail "typing did not show in the command pane"
# Only the caret and the glyphs' soft edges may be dark; the glyphs are olive.
string=$(colour_pixels typed "$box" 'rgb(128,128,0)' 30%)
dark=$(colour_pixels typed "$box" black 30%)
[ "$string" -gt 100 ] || fail "the string is not coloured as a string ($string olive pixels)"
[ "$dark" -lt $((string / 4)) ] ||
    fail "part of the string is not coloured as a string ($dark dark pixels, $string olive)"
ok "the string with an escaped quote is coloured as one string"

# The interpreter gets it as typed.
press Return
expect_input '"a\\"bbbbbbbbbbbbbbbb"\r\n'

e2e_finish
