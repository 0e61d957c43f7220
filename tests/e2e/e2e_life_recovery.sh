#!/usr/bin/env bash
# The IDE is killed outright while two documents hold unsaved work: its
# interpreter dies with it, the autosaves written when the IDE lost the focus
# survive, and the next start offers both documents back, which then save to
# exactly the bytes that were typed.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lifecycle.sh"
sorvide=$(realpath "$1")
e2e_start "$@"
interpreter=$(standin_pid)
song=$work/songs/tune.lsp
draft=$work/songs/draft.lsp
put_file "$song" '(a)\n'

wait_active '^Sorvane IDE$'
chord Control_L o
answer_file_dialog '^Open$' "$song"
press Escape
chord Control_L End
type_text '(b)'
chord Control_L n
type_text 'draft one'
press Return
type_text 'draft two'

# Another window takes the focus: the IDE autosaves.
xmessage -name other 'elsewhere' &
e2e_pids+=($!)
wait_active '^(other|xmessage)$'
recovery=$XDG_STATE_HOME/sorvide/recovery
for _ in $(seq 50); do
    [ "$(find "$recovery" -name '*.recovery' 2>/dev/null | wc -l)" -eq 2 ] && break
    sleep 0.1
done
[ "$(find "$recovery" -name '*.recovery' 2>/dev/null | wc -l)" -eq 2 ] ||
    fail "losing the focus did not autosave both documents: $(find "$XDG_STATE_HOME" -type f)"
ok "losing the focus autosaved both documents"

kill -9 "$ide"
wait "$ide" 2>/dev/null || true
ide=
process_gone "$interpreter" || fail "the interpreter outlived the killed IDE"
ok "the interpreter died with the IDE"

# The next start: the IDE offers both documents back.
(cd "$work" && exec "$sorvide") >>"$work/sorvide.log" 2>&1 &
ide=$!
answer_box '^Recovery$' Return
wait_active '^Sorvane IDE$'
# Each of the two is saved: the draft asks for a name, the song does not.
for _ in 1 2; do
    chord Control_L s
    sleep 1
    if window_shown '^Save As$'; then
        answer_file_dialog '^Save As$' "$draft"
    fi
    chord Control_L Tab
done
expect_file "$song" '(a)\n(b)\n'
expect_file "$draft" 'draft one\r\ndraft two\r\n'
ok "the next start offered both documents and they saved to the bytes typed"
[ -z "$(find "$recovery" -name '*.recovery')" ] || fail "saved documents kept recovery files"
e2e_finish
