/*
 * Mirrors the lines of the model into the text document of a QPlainTextEdit. Sync first removes
 * what the model cut or changed, then appends new lines at the end and, with what is left of the
 * budget, puts older ones on top. The widget holds the model lines from top_ to top_ + count_, and
 * the helpers keep count_ in step with their edits. A line is taken to be one text block, which is
 * why block numbers serve as line numbers.
 */
#include "OutputMemoSync.h"

#include "OutputLines.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace {

// Characters the text document would take as structure are shown as a plain
// line separator, so that every pane line stays one block.
void AppendShown(QString& out, QStringView line) {
    qsizetype start = out.size();
    out += line;
    for (qsizetype i = start; i < out.size(); ++i) {
        char16_t c = out[i].unicode();
        if (c == QChar::ParagraphSeparator || c == 0xFDD0 || c == 0xFDD1)
            out[i] = QChar::LineSeparator;
    }
}

QString Joined(const OutputLines& lines, qsizetype from, qsizetype to) {
    qsizetype size = 0;
    for (qsizetype i = from; i < to; ++i)
        size += lines.LineView(i).size() + 1;
    QString text;
    text.reserve(size);
    for (qsizetype i = from; i < to; ++i) {
        if (i > from)
            text += u'\n';
        AppendShown(text, lines.LineView(i));
    }
    return text;
}

} // namespace

OutputMemoSync::OutputMemoSync(QPlainTextEdit& memo, OutputLines& lines)
    : memo_(memo), lines_(lines) {}

void OutputMemoSync::Clear() {
    QTextCursor cursor(memo_.document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    count_ = 0;
}

// Selects from the document's start to the start of block count, so the separators of the removed
// lines go with them.
void OutputMemoSync::RemoveTop(qsizetype count) {
    if (count >= count_) {
        Clear();
        return;
    }
    QTextCursor cursor(memo_.document());
    cursor.setPosition(memo_.document()->findBlockByNumber(static_cast<int>(count)).position(),
                       QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    count_ -= count;
}

void OutputMemoSync::RemoveFrom(qsizetype widgetLine) {
    if (widgetLine == 0) {
        Clear();
        return;
    }
    QTextCursor cursor(memo_.document());
    cursor.setPosition(
        memo_.document()->findBlockByNumber(static_cast<int>(widgetLine)).position() - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    count_ = widgetLine;
}

void OutputMemoSync::AppendLines(qsizetype from, qsizetype to) {
    QTextCursor cursor(memo_.document());
    cursor.movePosition(QTextCursor::End);
    QString text = Joined(lines_, from, to);
    if (count_ > 0)
        text.prepend(u'\n');
    cursor.insertText(text);
    count_ += to - from;
}

void OutputMemoSync::PrependLines(qsizetype from, qsizetype to) {
    // A new cursor stands at the start of the document, which is where older lines belong.
    QTextCursor cursor(memo_.document());
    QString text = Joined(lines_, from, to);
    if (count_ > 0)
        text += u'\n';
    cursor.insertText(text);
    count_ += to - from;
    top_ = from;
}

bool OutputMemoSync::Sync(qsizetype budget) {
    qsizetype total = lines_.Count();
    QTextCursor edit(memo_.document());
    edit.beginEditBlock();

    // Lines cut from the model's top.
    qsizetype trimmed = lines_.TrimmedSinceSync();
    // Lines above top_ were not in the widget, so they are taken off the cut first: with top_ 100
    // and 130 trimmed, 30 widget lines go and top_ becomes 0.
    qsizetype gone = std::clamp<qsizetype>(trimmed - top_, 0, count_);
    if (gone > 0)
        RemoveTop(gone);
    top_ = std::max<qsizetype>(0, top_ - trimmed);

    // Lines changed at the end.
    qsizetype changed = lines_.FirstChanged();
    if (changed < top_ + count_)
        RemoveFrom(std::max<qsizetype>(0, changed - top_));
    // With an empty widget the loop for new lines finds nothing to do, and the one for older lines
    // fills in from the end.
    if (count_ == 0)
        top_ = total;

    // New lines at the end, newest first when they exceed the budget.
    qsizetype from = top_ + count_;
    qsizetype start = total;
    qsizetype used = 0;
    // While used is 0 a line is taken whatever its length, so a line longer than the budget still
    // gets in.
    while (start > from && (used == 0 || used + lines_.LineView(start - 1).size() <= budget))
        used += lines_.LineView(--start).size() + 1;
    // Some new lines did not fit. The widget must hold an unbroken run of lines, so its old
    // content goes and is filled in again later.
    if (start > from) {
        Clear();
        top_ = start;
    }
    if (start < total)
        AppendLines(start, total);

    // Older lines above, while the budget lasts.
    qsizetype older = top_;
    while (older > 0 && (used == 0 || used + lines_.LineView(older - 1).size() <= budget))
        used += lines_.LineView(--older).size() + 1;
    if (older < top_)
        PrependLines(older, top_);

    edit.endEditBlock();
    lines_.MarkSynced();
    QScrollBar* bar = memo_.verticalScrollBar();
    bar->setValue(bar->maximum());
    return top_ > 0;
}
