#pragma once

#include "FindTarget.h"

#include <QAbstractScrollArea>
#include <QString>
#include <QTextLayout>
#include <QTimer>
#include <deque>
#include <memory>
#include <vector>

namespace sorvide::link {

class OutputLines;

// The output pane: a read-only view that paints the pane's lines straight
// from the line model, laying out only the lines in sight. Long lines wrap at
// the view's width. The view follows the last line while it is scrolled to
// the bottom, and otherwise stays on the lines the user scrolled to while new
// ones arrive. Text is selected with the mouse (a double click takes a word,
// Shift extends) and copied as plain lines.
class OutputView : public QAbstractScrollArea, public shell::FindTarget {
    Q_OBJECT
public:
    // A position in the pane: a line counted from the first line ever
    // stored, and a character in it.
    struct Position {
        qint64 line = 0;
        qsizetype column = 0;
        // NOLINTNEXTLINE(modernize-use-nullptr): flags the 0 of the synthesized comparison
        auto operator<=>(const Position&) const = default;
    };
    struct FindOptions {
        bool caseSensitive = false;
        bool wholeWord = false;
        bool backward = false;
    };

    OutputView(OutputLines& lines, QWidget* parent = nullptr);
    ~OutputView() override;

    // Takes in what changed in the model since the last call: lines cut from
    // the top, a changed last line, new lines. Costs the lines that changed;
    // the paint follows within kPaintPause.
    void linesChanged();
    // Notes that the model has changed, at no cost per line: the view takes
    // the changes in before it next paints or is used, once for all the
    // changes since.
    void modelChanged();
    static constexpr int kPaintPause = 15; // ms

    bool hasSelection() const { return anchor_ != cursor_; }
    QString selectedText() const;
    void selectAll();
    void clearSelection();
    void copy() const;
    // Selects the next match of `text` after the selection (before it when
    // backward), wrapping around no further than the pane's ends; false when
    // there is none.
    bool find(const QString& text, const FindOptions& options);
    bool findText(const QString& text, const shell::FindTarget::Options& options) override {
        return find(text, {options.matchCase, options.wholeWord, options.backwards});
    }
    // Whether the view follows the last line.
    bool following() const { return following_; }
    // The first line in sight, in model numbering.
    qsizetype topLine() const;

signals:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // One laid-out stretch of a line: lines longer than kSegment characters
    // are laid out in stretches of that many, each starting a new row.
    struct Layout {
        qint64 line = -1;
        qsizetype segment = 0;
        QString text;
        int width = 0;
        std::unique_ptr<QTextLayout> layout;
    };
    static constexpr qsizetype kSegment = 1 << 13;
    static constexpr std::size_t kLayoutCache = 16;

    // What linesChanged takes in, without asking for the paint. Returns the
    // rows cut from the top.
    qint64 takeInChanges();
    // Takes in the changes modelChanged noted, if any; returns the rows cut
    // from the top.
    qint64 catchUp();
    QStringView lineText(qsizetype index) const;
    qsizetype segmentCount(qsizetype index) const;
    QStringView segmentText(qsizetype index, qsizetype segment) const;
    // The laid-out segment, from the cache while its text and width stay.
    QTextLayout& layoutOf(qsizetype index, qsizetype segment);
    int estimatedRows(qsizetype length) const;
    int segmentRows(qsizetype index, qsizetype segment);
    // Recounts a line's rows from the segments laid out so far.
    void countRows(qsizetype index);
    void reestimateAll();
    qint64 totalRows() const { return totalRows_; }
    // The row of the pane at which a line starts.
    qint64 rowOfLine(qsizetype index) const;
    void updateScrollBar();
    void scrollToRow(qint64 row);
    void scrollToBottom();
    // At the bottom by the rows counted or estimated so far, without layout.
    void estimateBottom();
    int lineHeight() const;
    // Takes the row height and the average character width of the font.
    void measureFont();
    int textWidth() const;
    // The pane position under a point of the viewport.
    Position positionAt(const QPoint& point);
    // Pane line number of model line 0: the lines cut from the top so far.
    qint64 base() const;
    qsizetype indexOf(qint64 line) const { return static_cast<qsizetype>(line - base()); }
    void setSelection(Position anchor, Position cursor);
    void showPosition(Position position);
    // Selection limits in model numbering, clamped to the lines there are.
    std::pair<Position, Position> ordered() const;

    OutputLines& lines_;
    // Rows each model line takes at the current width: counted from its
    // layout once it has been laid out, until then estimated from its length.
    std::deque<int> rows_;
    qint64 totalRows_ = 0;
    bool stale_ = false; // the model has changed since the last takeInChanges
    // The first row in sight: a line and a row within it.
    qint64 topLine_ = 0;
    int topRow_ = 0;
    bool following_ = true;
    bool bottomPending_ = false; // the exact bottom is still to be found
    bool settingScrollBar_ = false;
    Position anchor_;
    Position cursor_;
    bool selecting_ = false;
    std::vector<Layout> cache_;
    std::size_t cacheNext_ = 0;
    int layoutWidth_ = 0;
    QTimer paintTimer_;
    int lineHeight_ = 1;
    int charWidth_ = 1;
};

} // namespace sorvide::link
