#!/usr/bin/env bash
# The interpreter is killed from outside: the output window says so, the
# process controls go grey, the child is reaped; Restart Interpreter
# (Ctrl+Shift+R) starts a new one, the controls come back and a command
# reaches it.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lifecycle.sh"
e2e_start "$@"
first=$(standin_pid)
[ -n "$first" ] || fail "the interpreter did not start"
# The tool bars right of the command pane: the process controls live there.
BARS=640x60+545+30
screenshot running

kill -9 "$first"
wait_output '[interpreter killed by signal 9]'
process_gone "$first" || fail "the killed interpreter was not reaped"
ok "the kill shows in the output window, and the child was reaped"
screenshot ended
[ -n "$(changed_box running ended "$BARS")" ] || fail "the process controls did not change"
ok "the process controls went grey"

rm -f "$work/standin.pid"
chord Control_L Shift_L r
for _ in $(seq 50); do [ -s "$work/standin.pid" ] && break; sleep 0.1; done
second=$(standin_pid)
[ -n "$second" ] && [ "$second" != "$first" ] || fail "no new interpreter started"
wait_output 'interpreter restarted'
sleep 0.5
screenshot restarted
box=$(changed_box running restarted "$BARS")
[ -z "$box" ] || fail "the process controls differ from before the kill at $box"
ok "Restart Interpreter started a new interpreter and gave the controls back"

mark_input
type_text '(+ 1 2)'
press Return
expect_input '(+ 1 2)\r\n'
chord Control_L i
expect_input '(+ 1 2)\r\n(info)\r\n'
ok "the new interpreter takes commands from the pane and the controls"
e2e_finish
