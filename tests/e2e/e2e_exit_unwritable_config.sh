#!/usr/bin/env bash
# Exit when the recent-files list cannot be written (a folder stands in its
# place, which stops root as well): the failure is shown once, and the IDE
# ends all the same.
source "$(dirname "$0")/lib.sh"
e2e_start "$@"
mkdir -p "$XDG_CONFIG_HOME/SorvaneMRU.INI"

menu f x
answer_box '^SorvIDE$' Return
for _ in $(seq 30); do kill -0 "$ide" 2>/dev/null || break; sleep 0.1; done
kill -0 "$ide" 2>/dev/null && fail "the IDE did not end after the error box"
window_shown '^SorvIDE$' && fail "a second error box came"
status=0
wait "$ide" || status=$?
[ "$status" -eq 0 ] || fail "the IDE ended with status $status"
ok "Exit reported the unwritable list once and ended the IDE"
