#!/usr/bin/env bash
# The Edit commands act on the text control that had the focus: from the
# Edit menu opened with Alt+E, in a document opened by a typed path, and on a
# selection made by Select Complete Paragraph (Alt+P).
source "$(dirname "$0")/lib.sh"
e2e_start "$@"

# Alt+E, Cut, then two pastes in the command pane.
type_text '(abc)'
chord Control_L a
menu e t
# A menu whose item did nothing stays open: Escape leaves it (and does
# nothing in the pane).
press Escape Escape
chord Control_L v
chord Control_L v
press Return
expect_input '(abc)(abc)\r\n'
ok "Cut from the Edit menu opened by the keyboard cut the pane's text"

# Alt+P selects the paragraph; Copy copies it.
mark_input
type_text '(p q)'
press Home
chord Alt_L p
chord Control_L c
press End
chord Control_L v
press Return
expect_input '(p q)(p q)\r\n'
ok "Copy copied the selection Select Complete Paragraph made"

# Open by a typed path: the completion list goes with the dialog, and the
# document's Select All works at once and after one click.
song=$work/songs/one.lsp
put_file "$song" '(a b)\n'
chord Control_L o
answer_file_dialog '^Open$' "$song"
sleep 0.5
screenshot opened
area=$(area_box opened)
mark_input
chord Control_L a
chord Alt_L l
expect_input '(a b)\r\n'
ok "Select All worked in the opened document"
# A click in the document's text, below its lines.
click_at $(($(box_field "$area" x) + 200)) $(($(box_field "$area" y) + 200))
mark_input
chord Control_L a
chord Alt_L l
expect_input '(a b)\r\n'
ok "Select All worked after one click in the document"

e2e_finish
