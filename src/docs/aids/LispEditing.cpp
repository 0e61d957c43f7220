#include "LispEditing.h"

#include "EditorText.h"
#include "ParenScan.h"

#include <Qsci/qsciscintilla.h>

namespace sorvide::docs {

void selectCompleteParagraph(QsciScintilla& editor) {
    EditorLines lines(editor);
    TextPos caret = caretPos(editor);
    ParagraphScan scan = scanParagraph(lines, caret);
    if (!scan.atOpenParen)
        return;
    long start = positionOf(editor, caret);
    long end = scan.end ? positionOf(editor, *scan.end) : start;
    // The caret ends before the "(", the selection's far end after the ")".
    // Set as a user's selection is, so that it is drawn as one and Cut and
    // Copy take it.
    editor.SendScintilla(QsciScintilla::SCI_SETSEL, static_cast<unsigned long>(end), start);
}

void clampCaretToLineEnd(QsciScintilla& editor) {
    TextPos caret = caretPos(editor);
    int length = int(EditorLines(editor).line(caret.line).size());
    if (clampedCaretColumn(caret.column, length) == caret.column)
        return;
    // Beyond the end the caret is the line's end plus virtual space.
    auto main =
        static_cast<unsigned long>(editor.SendScintilla(QsciScintilla::SCI_GETMAINSELECTION));
    editor.SendScintilla(QsciScintilla::SCI_SETSELECTIONNCARETVIRTUALSPACE, main, 0L);
}

} // namespace sorvide::docs
