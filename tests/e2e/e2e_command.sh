#!/usr/bin/env bash
# Typing into the command pane sends the form; F5 and Break reach the
# interpreter from anywhere; File > Exit ends the IDE with status 0 and the
# interpreter with it.
source "$(dirname "$0")/lib.sh"
e2e_start "$@"

type_text '(+ 1 2)'
press Return
expect_input '(+ 1 2)\r\n'
ok "Enter in the command pane sent the form"

press F5
expect_input '(+ 1 2)\r\n(F5)\r\n'
ok "F5 sent (F5)"

# Break: an empty line, then key 7 on the key channel.
chord Control_L b
expect_input '(+ 1 2)\r\n(F5)\r\n\r\n'
for _ in $(seq 50); do [ "$(od -An -tu1 "$work/keys.bin" | tr -d ' ')" = 7 ] && break; sleep 0.1; done
[ "$(od -An -tu1 "$work/keys.bin" | tr -d ' ')" = 7 ] || fail "Break did not post key 7"
ok "Break wrote CR LF and posted key 7"

# File > Exit with the interpreter at its prompt: no question, status 0.
interpreter=$(standin_pid)
menu f x
for _ in $(seq 100); do kill -0 "$ide" 2>/dev/null || break; sleep 0.1; done
kill -0 "$ide" 2>/dev/null && fail "the IDE did not end"
status=0
wait "$ide" || status=$?
[ "$status" -eq 0 ] || fail "the IDE ended with status $status"
for _ in $(seq 30); do kill -0 "$interpreter" 2>/dev/null || break; sleep 0.1; done
kill -0 "$interpreter" 2>/dev/null && fail "the interpreter outlived the IDE"
ok "Exit ended the IDE with status 0 and the interpreter with it"
