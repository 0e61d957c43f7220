#!/usr/bin/env bash
# The folder the interpreter is told follows the files opened and saved: Open
# by a typed full path announces the file's folder; Save there announces
# nothing new; the Open and Save As dialogs start in the active document's
# folder, so bare names land there.
source "$(dirname "$0")/lib.sh"
e2e_start "$@"
songs=$work/songs
put_file "$songs/one.lsp" '; one\n'
put_file "$songs/two.lsp" '; two\n'

chord Control_L o
answer_file_dialog '^Open$' "$songs/one.lsp"
press Escape
expect_input "(setdir \"$songs\")\r\n"
ok "Open by a typed path announced the file's folder"

mark_input
chord Control_L End
type_text '; more'
chord Control_L s
expect_file "$songs/one.lsp" '; one\n; more\n'
input_stays ''
ok "Save in the announced folder announced nothing"

# A bare name in the Open dialog is taken in the active document's folder.
chord Control_L o
answer_file_dialog '^Open$' 'two.lsp'
press Escape
mark_input
chord Control_L l
expect_input "(load \"$songs/two.lsp\")\r\n"
ok "the Open dialog started in the document's folder"

# Save As too: the copy lands beside the document, announcing nothing new.
mark_input
menu f a
answer_file_dialog '^Save As$' 'three.lsp'
expect_file "$songs/three.lsp" '; two\n'
input_stays ''
ok "the Save As dialog started in the document's folder"

e2e_finish
