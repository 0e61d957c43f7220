#!/usr/bin/env bash
# After Exit the recent files are in the order of last use, the file used
# last first: open a, b and c, then Exit.
source "$(dirname "$0")/lib.sh"
e2e_start "$@"
songs=$work/songs
for name in a b c; do
    put_file "$songs/$name.lsp" "; $name\n"
    chord Control_L o
    answer_file_dialog '^Open$' "$songs/$name.lsp"
    press Escape
done

menu f x
for _ in $(seq 100); do kill -0 "$ide" 2>/dev/null || break; sleep 0.1; done
kill -0 "$ide" 2>/dev/null && fail "the IDE did not end"
status=0
wait "$ide" || status=$?
[ "$status" -eq 0 ] || fail "the IDE ended with status $status"
ini=$XDG_CONFIG_HOME/SorvaneMRU.INI
[ -f "$ini" ] || fail "Exit wrote no recent-files list"
order=$(grep -E '^F[0-9]=' "$ini" | tr -d '\r' | tr '\n' ' ')
[ "$order" = "F0=$songs/c.lsp F1=$songs/b.lsp F2=$songs/a.lsp " ] ||
    fail "the recent files after Exit are: $order"
ok "the recent files are in the order of last use"
