#pragma once

class QsciScintilla;

namespace sorvide::docs {

// The Lisp editing aids as operations on any QsciScintilla editor.

// Selects from a "(" right of the caret through its matching ")", the caret
// staying before the "(". Without a "(" there the editor's own selection
// stays; without a match the selection is left empty at the "(".
void selectCompleteParagraph(QsciScintilla& editor);

// Brings a caret standing more than one place past the end of its line back
// to just after the line's last character.
void clampCaretToLineEnd(QsciScintilla& editor);

} // namespace sorvide::docs
