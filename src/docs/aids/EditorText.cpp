/*
 * Translates between Scintilla's zero-based byte positions and the 1-based lines and columns of
 * the paren scans, and reads, saves and restores the selection. Everything is asked of Scintilla
 * directly by message, and columns count bytes, not characters.
 */
#include "EditorText.h"

#include <Qsci/qsciscintilla.h>
#include <algorithm>

namespace sorvide::docs {

// Takes the buffer's address and the line count once, so that line() can hand out views without
// copying any text.
EditorLines::EditorLines(QsciScintilla& editor)
    : editor_(editor), text_(reinterpret_cast<const char*>(
                           editor.SendScintilla(QsciScintilla::SCI_GETCHARACTERPOINTER))),
      lines_(int(editor.SendScintilla(QsciScintilla::SCI_GETLINECOUNT))) {}

QByteArrayView EditorLines::line(int line) const {
    if (line < 1 || line > lines_)
        return {};
    auto index = static_cast<unsigned long>(line - 1);
    long start = editor_.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, index);
    long end = editor_.SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, index);
    return QByteArrayView(text_ + start, end - start);
}

TextPos caretPos(QsciScintilla& editor) {
    long caret = editor.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    long line = editor.SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION,
                                     static_cast<unsigned long>(caret));
    long start =
        editor.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    long virtualSpace =
        editor.SendScintilla(QsciScintilla::SCI_GETSELECTIONNCARETVIRTUALSPACE,
                             editor.SendScintilla(QsciScintilla::SCI_GETMAINSELECTION));
    // With the line starting at 20, the caret at 25 and 3 columns of virtual space, the column is
    // 25 - 20 + 3 + 1 = 9.
    return TextPos{int(caret - start + virtualSpace) + 1, int(line) + 1};
}

// Nothing is checked here: the line must exist and the column lie within it. Column 4 of a line
// starting at 20 gives 23.
long positionOf(QsciScintilla& editor, TextPos pos) {
    return editor.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE,
                                static_cast<unsigned long>(pos.line - 1)) +
           pos.column - 1;
}

// Anchor and caret are kept apart, so the direction of the selection survives. Of several
// selections only the main one is saved.
SavedSelection saveSelection(QsciScintilla& editor) {
    auto main =
        static_cast<unsigned long>(editor.SendScintilla(QsciScintilla::SCI_GETMAINSELECTION));
    return SavedSelection{
        editor.SendScintilla(QsciScintilla::SCI_GETANCHOR),
        editor.SendScintilla(QsciScintilla::SCI_GETSELECTIONNANCHORVIRTUALSPACE, main),
        editor.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS),
        editor.SendScintilla(QsciScintilla::SCI_GETSELECTIONNCARETVIRTUALSPACE, main)};
}

void restoreSelection(QsciScintilla& editor, const SavedSelection& saved) {
    // Kept inside the text, should it have changed meanwhile; set as a user's
    // selection is, so that it is drawn as one and Cut and Copy take it.
    long length = editor.SendScintilla(QsciScintilla::SCI_GETLENGTH);
    auto anchor = static_cast<unsigned long>(std::clamp(saved.anchor, 0L, length));
    // Setting the selection drops virtual space, so that is put back afterwards, on the main
    // selection as it now stands.
    editor.SendScintilla(QsciScintilla::SCI_SETSEL, anchor, std::clamp(saved.caret, 0L, length));
    auto main =
        static_cast<unsigned long>(editor.SendScintilla(QsciScintilla::SCI_GETMAINSELECTION));
    editor.SendScintilla(QsciScintilla::SCI_SETSELECTIONNANCHORVIRTUALSPACE, main,
                         saved.anchorVirtual);
    editor.SendScintilla(QsciScintilla::SCI_SETSELECTIONNCARETVIRTUALSPACE, main,
                         saved.caretVirtual);
    // Comes last, so that the view scrolls to the caret's final place.
    editor.SendScintilla(QsciScintilla::SCI_SCROLLCARET);
}

bool hasSelection(QsciScintilla& editor) {
    return editor.SendScintilla(QsciScintilla::SCI_GETSELECTIONEMPTY) == 0;
}

QString selectedText(QsciScintilla& editor) {
    // A null buffer makes Scintilla only report the length.
    long length =
        editor.SendScintilla(QsciScintilla::SCI_GETSELTEXT, 0UL, static_cast<char*>(nullptr));
    // Room for the terminating NUL, which some versions count and some do not.
    QByteArray bytes(length + 1, '\0');
    editor.SendScintilla(QsciScintilla::SCI_GETSELTEXT, 0UL, bytes.data());
    // Cutting at the first NUL gives the same text whichever way the length was counted.
    bytes.truncate(qstrnlen(bytes.constData(), bytes.size()));
    return editor.isUtf8() ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

} // namespace sorvide::docs
