#pragma once

#include "TextBlock.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <deque>
#include <memory>

namespace sorvide::link {

// The output pane's lines: the model the pane widget paints. A line the reader
// wrote into a text block stays there, the block kept while a line in it is;
// other lines are copied into large blocks of the model's own. Blocks are
// filled in order and freed in order as the cut takes their lines from the
// top, so that a store costs at most one copy of its text and no allocation.
// Records which part changed since the widget last caught up, so that only
// surviving lines ever reach the widget.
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
    // a new line or append it to the last one. Appending to the last line takes
    // amortized constant time per character, so a line that grows by many
    // small stores stays linear. A new line whose text is in `block` keeps it
    // there.
    void store(QStringView text, bool startNewLine, const TextBlock* block = nullptr);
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

    // Characters a block holds; a longer line gets a text of its own.
    static constexpr qsizetype kBlock = qsizetype(1) << 18;

private:
    struct StoredLine {
        const char16_t* data; // in a block, or in own
        qsizetype length;
        QString own; // the text of a line too long for a block or grown in place
        QStringView view() const { return {data, length}; }
    };
    struct Block {
        std::unique_ptr<char16_t[]> data;
        qsizetype used = 0;
        qsizetype lastLine = 0; // linesAdded() of the last line in it
    };
    // A reader's block that lines are kept in.
    struct Kept {
        TextBlock data;
        qsizetype lastLine = 0;
    };
    void addLine(QStringView text, const TextBlock* block = nullptr);
    void appendToLast(QStringView text, const TextBlock* block = nullptr);
    // Room for length more characters at the end of the last block.
    Block& roomFor(qsizetype length);
    // Frees the blocks that no line is left in after a cut.
    void releaseBlocks();

    std::deque<StoredLine> lines_;
    std::deque<Block> blocks_;
    std::deque<Kept> kept_;
    // One freed block kept for the next, so that a flood allocates none.
    std::unique_ptr<char16_t[]> spare_;
    qsizetype trimmed_ = 0;
    qsizetype firstChanged_ = 0;
    qsizetype added_ = 0;
};

} // namespace sorvide::link
