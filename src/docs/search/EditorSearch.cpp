#include "EditorSearch.h"

#include "SearchCore.h"

#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <limits>

namespace EditorSearch {
namespace {

using Sci = QsciScintillaBase;

long Send(QsciScintilla& editor, unsigned int message, qint64 wParam = 0, qint64 lParam = 0) {
    return editor.SendScintilla(message, static_cast<unsigned long>(wParam),
                                static_cast<long>(lParam));
}

// The editor's buffer without a copy; valid until the next change.
QByteArrayView Buffer(QsciScintilla& editor) {
    const auto length = Send(editor, Sci::SCI_GETLENGTH);
    const auto* data = reinterpret_cast<const char*>(Send(editor, Sci::SCI_GETCHARACTERPOINTER));
    return {data, qsizetype(length)};
}

SearchCore::Encoding EncodingOf(const QsciScintilla& editor) {
    return editor.isUtf8() ? SearchCore::Encoding::Utf8 : SearchCore::Encoding::Latin1;
}

void ReplaceRange(QsciScintilla& editor, SearchCore::Range range, const QByteArray& text) {
    Send(editor, Sci::SCI_SETTARGETRANGE, range.start, range.end);
    editor.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(text.size()),
                         text.constData());
}

long CurrentPos(QsciScintilla& editor) {
    return Send(editor, Sci::SCI_GETCURRENTPOS);
}

} // namespace

int SearchReplace(QsciScintilla& editor, const QString& search, const QString& replacement,
                  Options options) {
    const SearchCore::Encoding encoding = EncodingOf(editor);
    const SearchCore::Pattern pattern(search, {options.matchCase, options.wholeWord}, encoding);
    const QByteArrayView text = Buffer(editor);
    const long caret = CurrentPos(editor);

    if (options.replaceAll) {
        const auto result =
            SearchCore::ReplaceAll(text, caret, pattern, SearchCore::Encode(replacement, encoding));
        if (result.count > 0) {
            UndoGroup undo(editor);
            ReplaceRange(editor, result.range, result.replacement);
            Send(editor, Sci::SCI_GOTOPOS, result.lastEnd);
        }
        return int(std::min<qsizetype>(result.count, std::numeric_limits<int>::max()));
    }

    const auto found =
        options.backwards ? pattern.FindBackward(text, caret) : pattern.FindForward(text, caret);
    if (!found)
        return 0;
    if (options.replace) {
        const QByteArray inserted = SearchCore::Encode(replacement, encoding);
        UndoGroup undo(editor);
        ReplaceRange(editor, *found, inserted);
        Send(editor, Sci::SCI_GOTOPOS, found->start + inserted.size());
    } else if (options.backwards) {
        Send(editor, Sci::SCI_SETSEL, found->end, found->start);
    } else {
        Send(editor, Sci::SCI_SETSEL, found->start, found->end);
    }
    return 1;
}

int CaretLine(QsciScintilla& editor) {
    return int(Send(editor, Sci::SCI_LINEFROMPOSITION, CurrentPos(editor))) + 1;
}

void SetCaretLine(QsciScintilla& editor, int line) {
    // The column in characters, counting the virtual space beyond a line's end.
    const long caret = CurrentPos(editor);
    const long oldStart =
        Send(editor, Sci::SCI_POSITIONFROMLINE, Send(editor, Sci::SCI_LINEFROMPOSITION, caret));
    const long mainSelection = Send(editor, Sci::SCI_GETMAINSELECTION);
    const long column = Send(editor, Sci::SCI_COUNTCHARACTERS, oldStart, caret) +
                        Send(editor, Sci::SCI_GETSELECTIONNCARETVIRTUALSPACE, mainSelection);

    const long lines = Send(editor, Sci::SCI_GETLINECOUNT);
    const long target = std::clamp<long>(line, 1, lines) - 1;
    const long start = Send(editor, Sci::SCI_POSITIONFROMLINE, target);
    const long end = Send(editor, Sci::SCI_GETLINEENDPOSITION, target);
    const long length = Send(editor, Sci::SCI_COUNTCHARACTERS, start, end);

    const long pos =
        column <= length ? Send(editor, Sci::SCI_POSITIONRELATIVE, start, column) : end;
    const long virtualSpace = std::max(0L, column - length);
    Send(editor, Sci::SCI_SETSEL, pos, pos);
    Send(editor, Sci::SCI_SETSELECTIONNCARETVIRTUALSPACE, 0, virtualSpace);
    Send(editor, Sci::SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0, virtualSpace);
    Send(editor, Sci::SCI_SCROLLCARET);
}

} // namespace EditorSearch

UndoGroup::UndoGroup(QsciScintilla& editor) : editor_(editor) {
    editor_.beginUndoAction();
}

UndoGroup::~UndoGroup() {
    editor_.endUndoAction();
}
