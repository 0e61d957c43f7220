#!/usr/bin/env bash
# The real interpreter ends itself with (exit): the output window says so in
# one line, and closing the IDE afterwards asks nothing and ends it with
# status 0.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lifecycle.sh"
sorvane=$(dirname "$(realpath "$1")")/sorvane
e2e_start "$1" "$sorvane" "$3"
interpreter=$(pgrep -n -P "$ide" || true)
[ -n "$interpreter" ] || fail "the interpreter did not start"

type_text '(exit)'
press Return
process_gone "$interpreter" || fail "the interpreter did not end, or was not reaped"
wait_output '[interpreter ended: exit status 0]'
ok "the end of the interpreter shows in the output window, and it was reaped"

menu f x
ide_ends
ok "Exit ended the IDE at once with status 0"
[ "$e2e_failures" -eq 0 ] || exit 1
