#!/usr/bin/env bash
# The command pane's history: three sends, then Alt+Up walks back and stops at
# the oldest, Alt+Down walks forward and stops at the newest, and a recalled
# command is sent as it was. Alt+Enter breaks a command into two lines.
source "$(dirname "$0")/lib.sh"
e2e_start "$@"

sent=''
send() {
    type_text "$1"
    press Return
    sent="$sent$1\r\n"
    expect_input "$sent"
}
send '(a 1)'
send '(b 2)'
send '(c 3)'
ok "three commands sent"

chord Alt_L Up
press Return
sent="$sent(c 3)\r\n"
expect_input "$sent"
ok "Alt+Up recalled the last command"

# The history now ends a, b, c, c: three steps back reach b, a fourth a.
chord Alt_L Up
chord Alt_L Up
chord Alt_L Up
press Return
sent="$sent(b 2)\r\n"
expect_input "$sent"
chord Alt_L Up
chord Alt_L Up
chord Alt_L Up
chord Alt_L Up
chord Alt_L Up
chord Alt_L Up
press Return
sent="$sent(a 1)\r\n"
expect_input "$sent"
ok "Alt+Up walks back and stops at the oldest command"

# From the oldest, Alt+Down walks forward.
chord Alt_L Up
chord Alt_L Up
chord Alt_L Up
chord Alt_L Up
chord Alt_L Up
chord Alt_L Up
chord Alt_L Down
press Return
sent="$sent(b 2)\r\n"
expect_input "$sent"
ok "Alt+Down walks forward"

# Alt+Enter breaks the line: both lines go, each with its line end, and the
# recall brings both back.
type_text '(list 1'
chord Alt_L Return
type_text '2)'
press Return
sent="$sent(list 1\r\n2)\r\n"
expect_input "$sent"
chord Alt_L Up
press Return
sent="$sent(list 1\r\n2)\r\n"
input_stays "$sent"
ok "a two-line command is sent and recalled whole"

e2e_finish
