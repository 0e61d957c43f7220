#pragma once

#include <QString>

class QsciScintilla;

namespace sorvide::docs {

// The editor operations that find, replace and go to line rely on, on a
// QScintilla editor. The search itself is SearchCore's; this applies it.
namespace EditorSearch {

struct Options {
    bool matchCase = false;
    bool wholeWord = false;
    bool backwards = false;
    bool replace = false;
    bool replaceAll = false;
};

// Searches from the caret to the end of the text (backwards: from the start
// to the caret, nearest first), without wrapping. A find selects the
// occurrence with the caret at its end (backwards: its start); a replace
// substitutes the first occurrence and leaves the caret after the inserted
// text; a replace all substitutes every occurrence as one step of undo.
// Returns the number of occurrences found.
int searchReplace(QsciScintilla& editor, const QString& search, const QString& replacement,
                  Options options);

// The caret line, 1-based.
int caretLine(QsciScintilla& editor);

// Moves the caret to a line, limited to the lines of the text, keeping its
// column even beyond the end of the new line, and scrolls it into view.
void setCaretLine(QsciScintilla& editor, int line);

} // namespace EditorSearch

} // namespace sorvide::docs
