#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <deque>

namespace sorvide::link {

// The output pane's lines: the model the pane widget mirrors. A line read from
// the interpreter keeps a share of its read's text instead of a copy. Records
// which part changed since the widget last caught up, so that only surviving
// lines ever reach the widget.
class OutputLines {
public:
    // Each store first cuts the pane to this many lines.
    static constexpr qsizetype kCap = 5000;

    qsizetype count() const { return static_cast<qsizetype>(lines_.size()); }
    QStringView lineView(qsizetype index) const {
        return lines_[static_cast<size_t>(index)].view();
    }
    QString line(qsizetype index) const { return lineView(index).toString(); }
    // The last line, or an empty text for an empty pane.
    QStringView lastLine() const;
    QStringList toList() const;

    // flushOutputLine's edit of the pane: trim to the cap, then add the text as
    // a new line or append it to the last one. The text is a part of shared.
    // Appending to the last line takes amortized constant time per character,
    // so a line that grows by many small stores stays linear.
    void store(const QString& shared, qsizetype offset, qsizetype length, bool startNewLine);
    void store(const QString& text, bool startNewLine) {
        store(text, 0, text.size(), startNewLine);
    }
    // showOutput's edit: the first part of the echo joins the last line when
    // that line ends with the prompt, every further part is a line of its own.
    void echo(const QStringList& pendingEcho);
    // Window > Clear Output: every line goes, as if cut from the top.
    void clear();
    // The echo joins a line that holds "> " only as its last two characters.
    static bool joinsEcho(QStringView line);

    // Lines ever added: identifies the last line as long as it stays last.
    qsizetype linesAdded() const { return added_; }

    // Change record for the widget: lines cut from the top, and the first line
    // (in current numbering) that is new or changed.
    qsizetype trimmedSinceSync() const { return trimmed_; }
    qsizetype firstChanged() const { return firstChanged_; }
    void markSynced();

private:
    struct StoredLine {
        QString text; // the shared text of a read, or the line's own
        qsizetype offset;
        qsizetype length;
        bool owned = false; // text is the line alone, grown in place
        QStringView view() const { return QStringView(text).mid(offset, length); }
    };
    void addLine(const QString& shared, qsizetype offset, qsizetype length);
    void appendToLast(QStringView text);

    std::deque<StoredLine> lines_;
    qsizetype trimmed_ = 0;
    qsizetype firstChanged_ = 0;
    qsizetype added_ = 0;
};

} // namespace sorvide::link
