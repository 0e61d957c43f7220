#!/usr/bin/env bash
# A document's life through the real file dialogs: New, type, Save (which
# asks for a name), Load, edit and Load again (which saves first), close, and
# Open by a typed path; every step checked in the bytes on disk and the bytes
# the interpreter received.
source "$(dirname "$0")/lib.sh"
e2e_start "$@"
song=$work/songs/tune.lsp

chord Control_L n
type_text '(defun tune ()'
press Return
type_text '(osc 60))'
# A new document is saved through Save As, and the folder is announced.
chord Control_L s
answer_file_dialog '^Save As$' "$song"
expect_file "$song" '(defun tune ()\r\n(osc 60))\r\n'
expect_input "(setdir \"$work/songs\")\r\n"
ok "Save asked for a name, wrote the file and announced its folder"

chord Control_L l
expect_input "(setdir \"$work/songs\")\r\n(load \"$song\")\r\n"
ok "Load sent the load command"

# Load saves a modified document first; the folder is not announced again.
chord Control_L End
press Return
type_text '; the end'
chord Control_L l
expect_input "(setdir \"$work/songs\")\r\n(load \"$song\")\r\n(load \"$song\")\r\n"
expect_file "$song" '(defun tune ()\r\n(osc 60))\r\n; the end\r\n'
ok "Load saved the edit, then loaded"

# Close, then Open by a typed path, edit and Save: the file keeps its text
# and its own line ends. Escape dismisses the dialog's completion list.
menu f l
wait_active '^Sorvane IDE$'
put_file "$work/songs/other.lsp" '(a b)\n; c\n'
chord Control_L o
answer_file_dialog '^Open$' "$work/songs/other.lsp"
press Escape
chord Control_L End
type_text 'd'
chord Control_L s
expect_file "$work/songs/other.lsp" '(a b)\n; c\nd\n'
ok "Open showed the file; Save wrote it back with its own line ends"

e2e_finish
