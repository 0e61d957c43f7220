#!/usr/bin/env bash
# What one run leaves for the next: the commands sent come back with Alt+Up
# after File > Exit and a new start; a damaged settings file is ignored.
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"
e2e_launch

type_text '(first 1)'
press Return
type_text '(second 2)'
press Return
expect_input '(first 1)\r\n(second 2)\r\n'
exit_ide() {
    menu f x
    for _ in $(seq 50); do kill -0 "$ide" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$ide" 2>/dev/null && fail "File > Exit did not end the IDE"
    wait "$ide" 2>/dev/null || true
    ide=
}
exit_ide
session=$XDG_CONFIG_HOME/SorvIDE/session.json
[ -s "$session" ] || fail "no session file after Exit"
ok "File > Exit kept the session"

e2e_launch
mark_input
chord Alt_L Up
press Return
expect_input '(second 2)\r\n'
# The recalled command went into the history too: three steps back is the first.
chord Alt_L Up
chord Alt_L Up
chord Alt_L Up
press Return
expect_input '(second 2)\r\n(first 1)\r\n'
ok "the commands of the last run come back"
exit_ide

# A damaged file: the IDE starts as on a first run, with no history.
printf '{"format": "SorvIDE session", "history": ["(lost' >"$session"
e2e_launch
ide_alive
mark_input
chord Alt_L Up
press Return
expect_input '\r\n'
ok "a damaged session file is ignored"

e2e_finish
