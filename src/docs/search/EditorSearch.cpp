/*
 * Carries out searches, replacements and caret moves on a QScintilla editor by sending it
 * Scintilla messages. A search encodes its pattern the way the editor stores text, scans the
 * buffer in place and only then selects or replaces the range found. Positions are byte offsets
 * into that buffer, whereas columns are counted in characters. Scintilla numbers lines from 0 and
 * the callers from 1, so the line functions convert.
 */
#include "EditorSearch.h"

#include "SearchCore.h"
#include "UndoGroup.h"

#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <limits>

namespace sorvide::docs {

namespace EditorSearch {
namespace {

using Sci = QsciScintillaBase;

long send(QsciScintilla& editor, unsigned int message, qint64 wParam = 0, qint64 lParam = 0) {
    return editor.SendScintilla(message, static_cast<unsigned long>(wParam),
                                static_cast<long>(lParam));
}

// The editor's buffer without a copy; valid until the next change.
QByteArrayView buffer(QsciScintilla& editor) {
    const auto length = send(editor, Sci::SCI_GETLENGTH);
    // Scintilla makes its text contiguous for this call, which is why the result can be read as
    // one plain array.
    const auto* data = reinterpret_cast<const char*>(send(editor, Sci::SCI_GETCHARACTERPOINTER));
    return {data, qsizetype(length)};
}

// The pattern has to match the buffer byte for byte: "é" is one byte in Latin-1 but two in UTF-8.
SearchCore::Encoding encodingOf(const QsciScintilla& editor) {
    return editor.isUtf8() ? SearchCore::Encoding::Utf8 : SearchCore::Encoding::Latin1;
}

// Works through Scintilla's target, so the selection is not needed to mark the range. The length
// is passed explicitly, and an empty text deletes the range.
void replaceRange(QsciScintilla& editor, SearchCore::Range range, const QByteArray& text) {
    send(editor, Sci::SCI_SETTARGETRANGE, range.start, range.end);
    editor.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(text.size()),
                         text.constData());
}

long currentPos(QsciScintilla& editor) {
    return send(editor, Sci::SCI_GETCURRENTPOS);
}

} // namespace

int searchReplace(QsciScintilla& editor, const QString& search, const QString& replacement,
                  Options options) {
    const SearchCore::Encoding encoding = encodingOf(editor);
    const SearchCore::Pattern pattern(search, {options.matchCase, options.wholeWord}, encoding);
    // This view looks straight into the editor, so it must not be read after a replacement below.
    const QByteArrayView text = buffer(editor);
    const long caret = currentPos(editor);

    // Takes precedence over replace and backwards, which are ignored here.
    if (options.replaceAll) {
        // The outcome is one range with one new text for it, so the editor changes once however
        // many occurrences there are.
        const auto result =
            SearchCore::replaceAll(text, caret, pattern, SearchCore::encode(replacement, encoding));
        if (result.count > 0) {
            editor::UndoGroup undo(editor);
            replaceRange(editor, result.range, result.replacement);
            send(editor, Sci::SCI_GOTOPOS, result.lastEnd);
        }
        // The count is wider than int, so it is capped instead of wrapping to a negative number
        // that callers would take for nothing found.
        return int(std::min<qsizetype>(result.count, std::numeric_limits<int>::max()));
    }

    const auto found =
        options.backwards ? pattern.findBackward(text, caret) : pattern.findForward(text, caret);
    if (!found)
        return 0;
    if (options.replace) {
        const QByteArray inserted = SearchCore::encode(replacement, encoding);
        editor::UndoGroup undo(editor);
        replaceRange(editor, *found, inserted);
        // With a match at 10 and 3 bytes inserted the caret goes to 13, so the next forward search
        // does not search the inserted text.
        send(editor, Sci::SCI_GOTOPOS, found->start + inserted.size());
    } else if (options.backwards) {
        // The second argument is the caret. Placing it at the start lets the next backward search
        // continue before this occurrence.
        send(editor, Sci::SCI_SETSEL, found->end, found->start);
    } else {
        send(editor, Sci::SCI_SETSEL, found->start, found->end);
    }
    return 1;
}

int caretLine(QsciScintilla& editor) {
    return int(send(editor, Sci::SCI_LINEFROMPOSITION, currentPos(editor))) + 1;
}

void setCaretLine(QsciScintilla& editor, int line) {
    // The column in characters, counting the virtual space beyond a line's end.
    const long caret = currentPos(editor);
    const long oldStart =
        send(editor, Sci::SCI_POSITIONFROMLINE, send(editor, Sci::SCI_LINEFROMPOSITION, caret));
    const long mainSelection = send(editor, Sci::SCI_GETMAINSELECTION);
    const long column = send(editor, Sci::SCI_COUNTCHARACTERS, oldStart, caret) +
                        send(editor, Sci::SCI_GETSELECTIONNCARETVIRTUALSPACE, mainSelection);

    const long lines = send(editor, Sci::SCI_GETLINECOUNT);
    // In a text of 120 lines, 0 leads to index 0 and 500 to index 119. Scintilla reports at least
    // one line even for empty text, so the bounds are valid.
    const long target = std::clamp<long>(line, 1, lines) - 1;
    const long start = send(editor, Sci::SCI_POSITIONFROMLINE, target);
    const long end = send(editor, Sci::SCI_GETLINEENDPOSITION, target);
    const long length = send(editor, Sci::SCI_COUNTCHARACTERS, start, end);

    // Stepping by characters keeps the caret from landing inside a multi-byte one. For column 12
    // on a line of 8 characters, the caret goes to the line's end and 4 columns become virtual
    // space.
    const long pos =
        column <= length ? send(editor, Sci::SCI_POSITIONRELATIVE, start, column) : end;
    const long virtualSpace = std::max(0L, column - length);
    // The selection is set first, leaving a single one with index 0 for the next two calls. Caret
    // and anchor get the same virtual space; a difference would show as a selection.
    send(editor, Sci::SCI_SETSEL, pos, pos);
    send(editor, Sci::SCI_SETSELECTIONNCARETVIRTUALSPACE, 0, virtualSpace);
    send(editor, Sci::SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0, virtualSpace);
    send(editor, Sci::SCI_SCROLLCARET);
}

} // namespace EditorSearch

} // namespace sorvide::docs
