#!/usr/bin/env bash
# A file name typed into the file dialogs is one name, double quotes and all:
# Open of q"uote.lsp opens that file, not uote.lsp, and Save writes it back.
source "$(dirname "$0")/lib.sh"
e2e_start "$@"
songs=$work/songs
put_file "$songs/q\"uote.lsp" '(quoted)\n'
put_file "$songs/uote.lsp" '(wrong)\n'

chord Control_L o
answer_file_dialog '^Open$' "$songs/q\"uote.lsp"
press Escape
chord Control_L End
type_text '(more)'
chord Control_L s
expect_file "$songs/q\"uote.lsp" '(quoted)\n(more)\n'
expect_file "$songs/uote.lsp" '(wrong)\n'
ok "Open and Save took q\"uote.lsp whole"

chord Control_L n
type_text '(new)'
chord Control_L s
answer_file_dialog '^Save As$' "$songs/s\"aved.lsp"
expect_file "$songs/s\"aved.lsp" '(new)\r\n'
[ -e "$songs/aved.lsp" ] && fail "Save As wrote aved.lsp"
ok "Save As took s\"aved.lsp whole"

e2e_finish
