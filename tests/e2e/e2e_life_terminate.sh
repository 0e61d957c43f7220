#!/usr/bin/env bash
# SIGTERM reaches the IDE while the interpreter is busy and has a child of its
# own: the IDE ends in order with status 0, and no process of the
# interpreter's group is left.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lifecycle.sh"
e2e_start "$@"
interpreter=$(standin_pid)
[ -n "$interpreter" ] || fail "the interpreter did not start"

type_text 'spawn'
press Return
expect_input 'spawn\r\n'
group=$(ps -o pgid= -p "$interpreter" | tr -d ' ')
[ "$(pgrep -g "$group" | wc -l)" -eq 2 ] || fail "the interpreter's child did not start"
# Busy: an expression still open, so no prompt comes back.
type_text '(loop'
press Return
expect_input 'spawn\r\n(loop\r\n'

kill -TERM "$ide"
ide_ends
for _ in $(seq 50); do pgrep -g "$group" >/dev/null || break; sleep 0.1; done
left=$(pgrep -g "$group" || true)
[ -z "$left" ] || fail "processes of the interpreter's group are left: $left"
ok "SIGTERM ended the IDE with status 0 and the interpreter's whole group"
[ "$e2e_failures" -eq 0 ] || exit 1
