/*
 * Keeps a QPlainTextEdit showing an unbroken run of the model's lines, the one that starts at top_
 * and is count_ lines long. sync works in a fixed order: lines cut at the top, lines changed at
 * the end, new lines, then older lines above. The order matters because firstChanged is in the
 * numbering after the cut. It ends by resetting the model's change record, so the next call sees
 * just what came later.
 */
#include "OutputPaneSync.h"

#include "OutputLines.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace sorvide::link {

namespace {

// Characters the text document would take as structure are shown as a plain
// line separator, so that every pane line stays one block.
void appendShown(QString& out, QStringView line) {
    qsizetype start = out.size();
    out += line;
    for (qsizetype i = start; i < out.size(); ++i) {
        char16_t c = out[i].unicode();
        if (c == QChar::ParagraphSeparator || c == 0xFDD0 || c == 0xFDD1)
            out[i] = QChar::LineSeparator;
    }
}

// Adds up the sizes first so that the text is allocated once. Separators go between the lines; the
// callers add the one that joins the text to what the widget holds.
QString joined(const OutputLines& lines, qsizetype from, qsizetype to) {
    qsizetype size = 0;
    for (qsizetype i = from; i < to; ++i)
        size += lines.lineView(i).size() + 1;
    QString text;
    text.reserve(size);
    for (qsizetype i = from; i < to; ++i) {
        if (i > from)
            text += u'\n';
        appendShown(text, lines.lineView(i));
    }
    return text;
}

} // namespace

OutputPaneSync::OutputPaneSync(QPlainTextEdit& memo, OutputLines& lines)
    : pane_(memo), lines_(lines) {}

void OutputPaneSync::clear() {
    QTextCursor cursor(pane_.document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    count_ = 0;
}

void OutputPaneSync::removeTop(qsizetype count) {
    if (count >= count_) {
        clear();
        return;
    }
    QTextCursor cursor(pane_.document());
    // The anchor stays at position 0 while the cursor moves to the first line to keep, so the
    // separator before that line is removed too.
    cursor.setPosition(pane_.document()->findBlockByNumber(static_cast<int>(count)).position(),
                       QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    count_ -= count;
}

void OutputPaneSync::removeFrom(qsizetype widgetLine) {
    if (widgetLine == 0) {
        clear();
        return;
    }
    QTextCursor cursor(pane_.document());
    // Minus 1 takes in the separator that ends the line before; without it an empty block would
    // remain and count_ would be one too low.
    cursor.setPosition(
        pane_.document()->findBlockByNumber(static_cast<int>(widgetLine)).position() - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    count_ = widgetLine;
}

void OutputPaneSync::appendLines(qsizetype from, qsizetype to) {
    QTextCursor cursor(pane_.document());
    cursor.movePosition(QTextCursor::End);
    QString text = joined(lines_, from, to);
    if (count_ > 0)
        text.prepend(u'\n');
    cursor.insertText(text);
    count_ += to - from;
}

void OutputPaneSync::prependLines(qsizetype from, qsizetype to) {
    QTextCursor cursor(pane_.document());
    QString text = joined(lines_, from, to);
    if (count_ > 0)
        text += u'\n';
    cursor.insertText(text);
    count_ += to - from;
    top_ = from;
}

bool OutputPaneSync::sync(qsizetype budget) {
    qsizetype total = lines_.count();
    // This cursor edits nothing itself. Its edit block spans the edits the helpers make with their
    // own cursors, so the document is laid out once at the end.
    QTextCursor edit(pane_.document());
    edit.beginEditBlock();

    // Lines cut from the model's top.
    qsizetype trimmed = lines_.trimmedSinceSync();
    qsizetype gone = std::clamp<qsizetype>(trimmed - top_, 0, count_);
    if (gone > 0)
        removeTop(gone);
    // Carries top_ over to the numbering after the cut: top_ 100 with 30 trimmed becomes 70, and
    // no widget line was touched.
    top_ = std::max<qsizetype>(0, top_ - trimmed);

    // Lines changed at the end.
    qsizetype changed = lines_.firstChanged();
    // A change above top_ gives 0 here, which empties the widget.
    if (changed < top_ + count_)
        removeFrom(std::max<qsizetype>(0, changed - top_));
    if (count_ == 0)
        top_ = total;

    // New lines at the end, newest first when they exceed the budget.
    qsizetype from = top_ + count_;
    qsizetype start = total;
    qsizetype used = 0;
    // With a budget of 100 and three new lines of 60 characters, the last one brings used to 61
    // and the next would make 121, so start stops at total - 1.
    while (start > from && (used == 0 || used + lines_.lineView(start - 1).size() <= budget))
        used += lines_.lineView(--start).size() + 1;
    if (start > from) {
        clear();
        top_ = start;
    }
    if (start < total)
        appendLines(start, total);

    // Older lines above, while the budget lasts.
    qsizetype older = top_;
    // used carries on from the loop above, so both loops together share one budget.
    while (older > 0 && (used == 0 || used + lines_.lineView(older - 1).size() <= budget))
        used += lines_.lineView(--older).size() + 1;
    if (older < top_)
        prependLines(older, top_);

    edit.endEditBlock();
    lines_.markSynced();
    QScrollBar* bar = pane_.verticalScrollBar();
    bar->setValue(bar->maximum());
    // As long as lines are missing above, the caller has reason to call again.
    return top_ > 0;
}

} // namespace sorvide::link
