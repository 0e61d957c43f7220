#pragma once

#include "ParenScan.h"

#include <QString>

class QsciScintilla;

namespace sorvide::docs {

// The paren scans' view of a QsciScintilla editor: its lines as the bytes of
// the editor's UTF-8 buffer, and its caret as a 1-based (column, line) that
// counts virtual space beyond the end of a line.

class EditorLines : public LineSource {
public:
    // Valid until the editor's text next changes.
    explicit EditorLines(QsciScintilla& editor);

    int lineCount() const override { return lines_; }
    QByteArrayView line(int line) const override;

private:
    QsciScintilla& editor_;
    const char* text_;
    int lines_;
};

TextPos caretPos(QsciScintilla& editor);

// The buffer position of a point inside the text (virtual space not counted).
long positionOf(QsciScintilla& editor, TextPos pos);

// The selection as Scintilla keeps it, to be put back exactly.
struct SavedSelection {
    long anchor = 0;
    long anchorVirtual = 0;
    long caret = 0;
    long caretVirtual = 0;
};

SavedSelection saveSelection(QsciScintilla& editor);
void restoreSelection(QsciScintilla& editor, const SavedSelection& saved);

// The selection as it stands now (QsciScintilla's own selectedText() and
// hasSelectedText() catch up with a change only once the view updates).
bool hasSelection(QsciScintilla& editor);
QString selectedText(QsciScintilla& editor);

} // namespace sorvide::docs
