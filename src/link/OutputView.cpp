/*
 * Paints the model's lines in a scroll area and lays out little more than the text in sight. rows_
 * holds a row count for each line, estimated from its length until a layout gives the real one,
 * and totalRows_ is their sum, from which the scroll bar gets its range. Places are kept as line
 * numbers that do not shift when lines are cut from the top; base() is the number of the first
 * line left. The model may run ahead of rows_ while stale_ is set, so event handlers call catchUp
 * before they use rows. following_ holds the view at the bottom as output arrives.
 */
#include "OutputView.h"

#include "OutputLines.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextCharFormat>
#include <algorithm>

namespace sorvide::link {

namespace {

constexpr int kMargin = 4;

bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

OutputView::OutputView(OutputLines& lines, QWidget* parent)
    : QAbstractScrollArea(parent), lines_(lines), cache_(kLayoutCache) {
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    measureFont();
    layoutWidth_ = textWidth();
    paintTimer_.setSingleShot(true);
    paintTimer_.setInterval(kPaintPause);
    connect(&paintTimer_, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
    // Takes in the lines the model already holds, so a view may be created after output has
    // arrived.
    linesChanged();
}

OutputView::~OutputView() = default;

QStringView OutputView::lineText(qsizetype index) const {
    return lines_.lineView(index);
}

// A long line is laid out in stretches of kSegment characters, so that showing a part of it does
// not cost the whole. Rounds up: kSegment + 1 characters make 2 segments. An empty line still has
// one, since it takes up a row.
qsizetype OutputView::segmentCount(qsizetype index) const {
    return std::max<qsizetype>(1, (lineText(index).size() + kSegment - 1) / kSegment);
}

QStringView OutputView::segmentText(qsizetype index, qsizetype segment) const {
    return lineText(index).mid(segment * kSegment, kSegment);
}

int OutputView::lineHeight() const {
    return lineHeight_;
}

void OutputView::measureFont() {
    const QFontMetrics metrics = fontMetrics();
    lineHeight_ = std::max(1, metrics.lineSpacing());
    charWidth_ = std::max(1, metrics.averageCharWidth());
}

int OutputView::textWidth() const {
    return std::max(1, viewport()->width() - 2 * kMargin);
}

// Assumes that each character has the average width. With a layout width of 800 and a character
// width of 8 a row holds 100, so 250 characters give 349 / 100 = 3 rows.
int OutputView::estimatedRows(qsizetype length) const {
    const qsizetype perRow = std::max<qsizetype>(1, layoutWidth_ / charWidth_);
    return static_cast<int>(std::max<qsizetype>(1, (length + perRow - 1) / perRow));
}

// Returns the cached layout of a segment or builds one in the next slot of the ring. The text is
// part of the match because the last line can grow under the same number. The reference holds
// until the slot is filled again, so use it before asking for many more layouts.
QTextLayout& OutputView::layoutOf(qsizetype index, qsizetype segment) {
    const qint64 line = base() + index;
    const QStringView text = segmentText(index, segment);
    for (Layout& entry : cache_)
        if (entry.line == line && entry.segment == segment && entry.width == layoutWidth_ &&
            entry.layout && QStringView(entry.text) == text)
            return *entry.layout;
    Layout& entry = cache_[cacheNext_];
    cacheNext_ = (cacheNext_ + 1) % cache_.size();
    entry.line = line;
    entry.segment = segment;
    entry.width = layoutWidth_;
    entry.text = text.toString();
    entry.layout = std::make_unique<QTextLayout>(entry.text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    entry.layout->setTextOption(option);
    entry.layout->setCacheEnabled(true);
    const int height = lineHeight();
    entry.layout->beginLayout();
    for (int row = 0;; ++row) {
        QTextLine textLine = entry.layout->createLine();
        if (!textLine.isValid())
            break;
        // The width decides where this row breaks, so it must be set before the next createLine.
        // Rows are placed at a fixed height, which lets painting and hit testing find them by
        // multiplying and dividing.
        textLine.setLineWidth(layoutWidth_);
        textLine.setPosition(QPointF(0, row * height));
    }
    entry.layout->endLayout();
    return *entry.layout;
}

// Lays nothing out: gives the real count if the layout is in the cache and the estimate if not.
// Call layoutOf first where the exact number matters.
int OutputView::segmentRows(qsizetype index, qsizetype segment) {
    const qint64 line = base() + index;
    for (const Layout& entry : cache_)
        if (entry.line == line && entry.segment == segment && entry.width == layoutWidth_ &&
            entry.layout && QStringView(entry.text) == segmentText(index, segment))
            return std::max(1, entry.layout->lineCount());
    return estimatedRows(segmentText(index, segment).size());
}

// Replaces the line's stored count by the best one known now and moves totalRows_ by the
// difference, so the total stays the sum of rows_.
void OutputView::countRows(qsizetype index) {
    int rows = 0;
    const qsizetype segments = segmentCount(index);
    for (qsizetype s = 0; s < segments; ++s)
        rows += segmentRows(index, s);
    auto& stored = rows_[static_cast<std::size_t>(index)];
    totalRows_ += rows - stored;
    stored = rows;
}

void OutputView::reestimateAll() {
    totalRows_ = 0;
    for (qsizetype i = 0; i < static_cast<qsizetype>(rows_.size()); ++i) {
        // Segments are laid out apart and can each end in a part-filled row, so a line of 3
        // segments gets 2 rows on top of its estimate.
        rows_[static_cast<std::size_t>(i)] =
            estimatedRows(lineText(i).size()) + static_cast<int>(segmentCount(i) - 1);
        totalRows_ += rows_[static_cast<std::size_t>(i)];
    }
}

// The count of lines that have gone from the top: with 5200 added and 5000 held, index 0 is line
// number 200.
qint64 OutputView::base() const {
    return lines_.linesAdded() - lines_.count();
}

void OutputView::linesChanged() {
    takeInChanges();
    // Pieces that arrive one after another are painted together.
    if (!paintTimer_.isActive())
        paintTimer_.start();
}

// The cheap notice: rows_ is left as it is until catchUp runs, from the paint at the latest or
// from an event before it.
void OutputView::modelChanged() {
    stale_ = true;
    // A running timer is not started again, so a steady stream of output cannot keep putting the
    // paint off.
    if (!paintTimer_.isActive())
        paintTimer_.start();
}

qint64 OutputView::catchUp() {
    return stale_ ? takeInChanges() : 0;
}

// Applies the model's change record to rows_ and returns how many rows were cut from the top. The
// cut goes first because firstChanged counts in the numbering after it. The record is reset at the
// end, so it can serve just one consumer.
qint64 OutputView::takeInChanges() {
    stale_ = false;
    const qsizetype trimmed = std::min<qsizetype>(lines_.trimmedSinceSync(), rows_.size());
    qint64 cut = 0;
    for (qsizetype i = 0; i < trimmed; ++i) {
        cut += rows_.front();
        rows_.pop_front();
    }
    totalRows_ -= cut;
    const qsizetype count = lines_.count();
    // Limited by rows_.size(), so a view with no rows yet counts every line, even if the record
    // says that nothing changed.
    const qsizetype changed = std::min<qsizetype>(lines_.firstChanged(), rows_.size());
    while (static_cast<qsizetype>(rows_.size()) > changed) {
        totalRows_ -= rows_.back();
        rows_.pop_back();
    }
    for (qsizetype i = changed; i < count; ++i) {
        const int rows = estimatedRows(lineText(i).size()) + static_cast<int>(segmentCount(i) - 1);
        rows_.push_back(rows);
        totalRows_ += rows;
    }
    lines_.markSynced();
    // The top line itself was cut, so the view moves to the oldest line left.
    if (topLine_ < base() || indexOf(topLine_) >= count) {
        topLine_ = base();
        topRow_ = 0;
    }
    if (following_) {
        // At the bottom by the estimates now; the paint lays the last lines
        // out and settles on the exact bottom, once for all the pieces that
        // arrived since the last paint.
        estimateBottom();
        bottomPending_ = true;
    } else {
        updateScrollBar();
    }
    return cut;
}

qint64 OutputView::rowOfLine(qsizetype index) const {
    qint64 row = 0;
    for (qsizetype i = 0; i < index; ++i)
        row += rows_[static_cast<std::size_t>(i)];
    return row;
}

qsizetype OutputView::topLine() const {
    return indexOf(topLine_);
}

void OutputView::updateScrollBar() {
    const int visible = std::max(1, viewport()->height() / lineHeight());
    const qint64 maximum = std::max<qint64>(0, totalRows_ - visible);
    const qint64 value =
        lines_.count() == 0 ? 0 : std::min(maximum, rowOfLine(indexOf(topLine_)) + topRow_);
    // Setting the range or the value comes back through scrollContentsBy. The flag keeps that from
    // being taken for a scroll by the user, which would change topLine_ and following_.
    settingScrollBar_ = true;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, static_cast<int>(std::min<qint64>(maximum, INT_MAX)));
    bar->setPageStep(visible);
    bar->setSingleStep(1);
    bar->setValue(static_cast<int>(value));
    settingScrollBar_ = false;
}

// Turns a row of the whole text into a line and a row within it. With lines of 3, 1 and 5 rows,
// row 5 leaves 2 after the first line and 1 after the second, so the view starts at row 1 of the
// third. A row past the end is clamped to the last row of the last line.
void OutputView::scrollToRow(qint64 row) {
    const qsizetype count = lines_.count();
    qsizetype index = 0;
    while (index + 1 < count && row >= rows_[static_cast<std::size_t>(index)]) {
        row -= rows_[static_cast<std::size_t>(index)];
        ++index;
    }
    topLine_ = base() + index;
    topRow_ = count == 0 ? 0
                         : static_cast<int>(std::clamp<qint64>(
                               row, 0, rows_[static_cast<std::size_t>(index)] - 1));
}

void OutputView::estimateBottom() {
    // From the last line up, so that a flood costs the lines in sight.
    const int visible = std::max(1, viewport()->height() / lineHeight());
    qint64 rows = 0;
    qsizetype index = lines_.count();
    while (index > 0 && rows + rows_[static_cast<std::size_t>(index - 1)] <= visible)
        rows += rows_[static_cast<std::size_t>(--index)];
    // The next line up fits in part. With 10 rows visible, 8 filled and a line of 5 rows, topRow_
    // is 5 - (10 - 8) = 3, which shows its last 2 rows.
    if (index > 0 && rows < visible) {
        --index;
        topRow_ = static_cast<int>(rows_[static_cast<std::size_t>(index)] - (visible - rows));
    } else {
        topRow_ = 0;
    }
    topLine_ = base() + index;
    const qint64 maximum = std::max<qint64>(0, totalRows_ - visible);
    settingScrollBar_ = true;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, static_cast<int>(std::min<qint64>(maximum, INT_MAX)));
    bar->setPageStep(visible);
    bar->setValue(bar->maximum());
    settingScrollBar_ = false;
}

void OutputView::scrollToBottom() {
    // The lines at the bottom are laid out first, so that their rows are
    // counted, not estimated.
    const int visible = std::max(1, viewport()->height() / lineHeight());
    qint64 rows = 0;
    for (qsizetype i = lines_.count(); i-- > 0 && rows < visible;) {
        const qsizetype segments = segmentCount(i);
        int lineRows = 0;
        // Goes through the segments from the end and lays out those that reach into the view.
        // Segments higher up in a very long line keep their estimates.
        for (qsizetype s = segments; s-- > 0;) {
            if (rows + lineRows < visible)
                layoutOf(i, s);
            lineRows += segmentRows(i, s);
        }
        countRows(i);
        rows += rows_[static_cast<std::size_t>(i)];
    }
    // Worked out after the loop, because countRows has changed totalRows_ by then.
    scrollToRow(std::max<qint64>(0, totalRows_ - visible));
    following_ = true;
    updateScrollBar();
}

void OutputView::scrollContentsBy(int, int) {
    if (settingScrollBar_)
        return;
    QScrollBar* bar = verticalScrollBar();
    // The row the user moved to, in the rows left once the changes are in.
    const bool stale = stale_;
    const qint64 row = std::max<qint64>(0, bar->value() - catchUp());
    scrollToRow(row);
    // Reaching the bottom by hand turns following on, and moving away turns it off, so that new
    // output does not pull the reader back down.
    following_ = row >= bar->maximum();
    if (stale && !following_)
        updateScrollBar();
    viewport()->update();
}

void OutputView::resizeEvent(QResizeEvent* event) {
    // reestimateAll pairs rows_ with the model's lines by index, so the two must agree first.
    catchUp();
    QAbstractScrollArea::resizeEvent(event);
    const int width = textWidth();
    if (width != layoutWidth_) {
        layoutWidth_ = width;
        reestimateAll();
        // topRow_ counted rows of the old width and may not exist in the new one, so the view goes
        // to the start of its top line.
        if (!following_)
            topRow_ = 0;
    }
    if (following_)
        scrollToBottom();
    else
        updateScrollBar();
}

void OutputView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        catchUp();
        measureFont();
        // Cached layouts are matched by width and text but not by font, so they have to be dropped
        // here.
        for (Layout& entry : cache_)
            entry = Layout();
        reestimateAll();
        following_ ? scrollToBottom() : updateScrollBar();
        viewport()->update();
    }
}

// Puts anchor and cursor in text order, whichever way the selection was made. If its first line
// has been cut, it starts at the oldest line left. If the whole selection was cut, the end stays
// below the start and the callers' ranges come out empty.
std::pair<OutputView::Position, OutputView::Position> OutputView::ordered() const {
    Position from = std::min(anchor_, cursor_);
    Position to = std::max(anchor_, cursor_);
    if (from.line < base())
        from = {base(), 0};
    return {from, to};
}

void OutputView::paintEvent(QPaintEvent*) {
    // Changes go in before anything is measured, and the exact bottom is settled before topLine_
    // and topRow_ are read below.
    catchUp();
    if (bottomPending_ && following_)
        scrollToBottom();
    bottomPending_ = false;
    QPainter painter(viewport());
    const int height = lineHeight();
    const qsizetype count = lines_.count();
    const auto [from, to] = ordered();
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    painter.setPen(palette().color(QPalette::Text));
    // Starts above the view by the hidden rows of the top line: topRow_ 3 and a height of 16 give
    // 2 - 48 = -46.
    int y = kMargin / 2 - topRow_ * height;
    bool recounted = false;
    for (qsizetype index = indexOf(topLine_); index < count && y < viewport()->height(); ++index) {
        const qint64 line = base() + index;
        const int before = rows_[static_cast<std::size_t>(index)];
        const qsizetype segments = segmentCount(index);
        for (qsizetype s = 0; s < segments && y < viewport()->height(); ++s) {
            const int rows = segmentRows(index, s);
            // Segments wholly above the view are passed over by their row count without being laid
            // out, which matters when scrolled deep into a long line.
            if (y + rows * height <= 0) {
                y += rows * height;
                continue;
            }
            QTextLayout& layout = layoutOf(index, s);
            QList<QTextLayout::FormatRange> selections;
            const qsizetype start = s * kSegment;
            const qsizetype length = layout.text().size();
            // Columns count from the start of the line, while a layout knows its own segment only.
            // The bounds are shifted by start and clamped to the segment, and a segment outside
            // the selection ends up with last <= first.
            if (hasSelection() && from.line <= line && line <= to.line) {
                const qsizetype a = line == from.line ? from.column - start : 0;
                const qsizetype b = line == to.line ? to.column - start : length + 1;
                const qsizetype first = std::max<qsizetype>(0, a);
                const qsizetype last = std::min<qsizetype>(length, b);
                if (last > first)
                    selections.append(
                        {static_cast<int>(first), static_cast<int>(last - first), selected});
            }
            layout.draw(&painter, QPointF(kMargin, y), selections, QRectF(viewport()->rect()));
            y += std::max(1, layout.lineCount()) * height;
        }
        countRows(index);
        recounted = recounted || rows_[static_cast<std::size_t>(index)] != before;
    }
    // Real counts have replaced estimates, so the bar's range and value are brought in line; the
    // top line stays where it is.
    if (recounted)
        updateScrollBar();
}

// Walks lines and segments in the same way as paintEvent, so a point maps to the text drawn there.
// A point above the text gives the start of the top line, and one below it the end of a line.
OutputView::Position OutputView::positionAt(const QPoint& point) {
    const qsizetype count = lines_.count();
    if (count == 0)
        return {base(), 0};
    const int height = lineHeight();
    int y = kMargin / 2 - topRow_ * height;
    qsizetype index = indexOf(topLine_);
    if (point.y() < y)
        return {base() + index, 0};
    for (; index < count; ++index) {
        const qsizetype segments = segmentCount(index);
        for (qsizetype s = 0; s < segments; ++s) {
            // Stretches above the view are passed over as the paint does.
            if (y + segmentRows(index, s) * height <= 0) {
                y += segmentRows(index, s) * height;
                continue;
            }
            QTextLayout& layout = layoutOf(index, s);
            const int rows = std::max(1, layout.lineCount());
            if (point.y() < y + rows * height) {
                // With y 34, a height of 16 and the point at 70, 36 / 16 gives 2, the third row of
                // the segment.
                const QTextLine textLine = layout.lineAt((point.y() - y) / height);
                const int column = textLine.isValid() ? textLine.xToCursor(point.x() - kMargin) : 0;
                return {base() + index, s * kSegment + column};
            }
            y += rows * height;
        }
        if (y > viewport()->height())
            return {base() + index, lineText(index).size()};
    }
    return {base() + count - 1, lineText(count - 1).size()};
}

void OutputView::setSelection(Position anchor, Position cursor) {
    if (anchor == anchor_ && cursor == cursor_)
        return;
    const bool had = hasSelection();
    anchor_ = anchor;
    cursor_ = cursor;
    viewport()->update();
    // Moving a bare cursor emits nothing; losing a selection does, so that listeners can react to
    // it.
    if (had || hasSelection())
        emit selectionChanged();
}

// Reads the model and not rows_, so it needs no catchUp. The line break goes before each line but
// the first, so the text does not end in an extra one.
QString OutputView::selectedText() const {
    if (!hasSelection())
        return QString();
    const auto [from, to] = ordered();
    QString text;
    const qsizetype last = std::min<qsizetype>(indexOf(to.line), lines_.count() - 1);
    for (qsizetype index = indexOf(from.line); index <= last; ++index) {
        const QStringView line = lineText(index);
        const qint64 number = base() + index;
        const qsizetype a = number == from.line ? std::min(from.column, line.size()) : 0;
        const qsizetype b = number == to.line ? std::min(to.column, line.size()) : line.size();
        if (number != from.line)
            text += u'\n';
        text += line.mid(a, b - a);
    }
    return text;
}

void OutputView::selectAll() {
    catchUp();
    const qsizetype count = lines_.count();
    if (count == 0)
        return;
    setSelection({base(), 0}, {base() + count - 1, lineText(count - 1).size()});
}

// Collapses onto the cursor and keeps its place, because find starts from there when nothing is
// selected.
void OutputView::clearSelection() {
    setSelection(cursor_, cursor_);
}

void OutputView::copy() const {
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

// Brings a position into view and leaves the view alone if its row is already in sight. The
// segment is limited to the last one, since the end of a line of exactly kSegment characters would
// otherwise fall in segment 1, which does not exist.
void OutputView::showPosition(Position position) {
    const qsizetype index = indexOf(position.line);
    if (index < 0 || index >= lines_.count())
        return;
    // The row of the position within its line, from its layout.
    const qsizetype segment = std::min(position.column / kSegment, segmentCount(index) - 1);
    int row = 0;
    for (qsizetype s = 0; s < segment; ++s)
        row += segmentRows(index, s);
    QTextLayout& layout = layoutOf(index, segment);
    const QTextLine textLine =
        layout.lineForTextPosition(static_cast<int>(position.column - segment * kSegment));
    row += textLine.isValid() ? textLine.lineNumber() : 0;
    countRows(index);
    const qint64 target = rowOfLine(index) + row;
    const int visible = std::max(1, viewport()->height() / lineHeight());
    const qint64 top = rowOfLine(indexOf(topLine_)) + topRow_;
    // Puts the row about half a view down: target 100 with 40 rows visible makes row 80 the top.
    if (target < top || target >= top + visible)
        scrollToRow(std::max<qint64>(0, target - visible / 2));
    following_ = false;
    updateScrollBar();
    // Read back from the bar, so following goes on when the position lies on the last page.
    following_ = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    viewport()->update();
}

// Searches line by line from the selection or the cursor, selects the next match and scrolls to
// it. It does not wrap around, and a match cannot span two lines.
bool OutputView::find(const QString& text, const FindOptions& options) {
    catchUp();
    const qsizetype count = lines_.count();
    if (text.isEmpty() || count == 0)
        return false;
    const Qt::CaseSensitivity cs = options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const auto [from, to] = ordered();
    // Looks at the characters on both sides of the match. The underscore counts as part of a word,
    // so "cat" is not a whole word in "cat_1".
    const auto wholeWord = [&](QStringView line, qsizetype at) {
        if (!options.wholeWord)
            return true;
        const qsizetype end = at + text.size();
        return (at == 0 || !isWordCharacter(line[at - 1])) &&
               (end >= line.size() || !isWordCharacter(line[end]));
    };
    if (!options.backward) {
        Position start = hasSelection() ? to : cursor_;
        for (qsizetype index = std::max<qsizetype>(0, indexOf(start.line)); index < count;
             ++index) {
            const QStringView line = lineText(index);
            qsizetype at = base() + index == start.line ? start.column : 0;
            while ((at = line.indexOf(text, at, cs)) >= 0) {
                if (wholeWord(line, at)) {
                    setSelection({base() + index, at}, {base() + index, at + text.size()});
                    showPosition(cursor_);
                    return true;
                }
                // Moves on by one character and not by the length of the text, so that overlapping
                // matches are tried as well.
                ++at;
            }
        }
        return false;
    }
    Position start = hasSelection() ? from : cursor_;
    for (qsizetype index = std::min(indexOf(start.line), count - 1); index >= 0; --index) {
        const QStringView line = lineText(index);
        // The match must end at or before the start: from column 10 a text of 3 characters may
        // begin at 7 at the latest.
        qsizetype limit = base() + index == start.line ? start.column - text.size() : line.size();
        // lastIndexOf counts a negative position from the end of the line, so the loop has to stop
        // before passing one, as after a rejected match at column 0.
        while (limit >= 0) {
            const qsizetype at = line.lastIndexOf(text, limit, cs);
            if (at < 0)
                break;
            if (wholeWord(line, at)) {
                // The cursor goes to the front of the match, the reverse of a forward search.
                setSelection({base() + index, at + text.size()}, {base() + index, at});
                showPosition(cursor_);
                return true;
            }
            limit = at - 1;
        }
    }
    return false;
}

void OutputView::mousePressEvent(QMouseEvent* event) {
    catchUp();
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const Position at = positionAt(event->pos());
    // Shift keeps the anchor, so the click extends the selection instead of starting a new one.
    if (event->modifiers() & Qt::ShiftModifier)
        setSelection(anchor_, at);
    else
        setSelection(at, at);
    selecting_ = true;
}

void OutputView::mouseMoveEvent(QMouseEvent* event) {
    catchUp();
    if (!selecting_)
        return;
    // Dragging past the edge scrolls by one row per move event. The bar calls scrollContentsBy at
    // once, so positionAt below already works with the new top line.
    QScrollBar* bar = verticalScrollBar();
    if (event->pos().y() < 0)
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (event->pos().y() > viewport()->height())
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    setSelection(anchor_, positionAt(event->pos()));
}

void OutputView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && selecting_) {
        selecting_ = false;
        QClipboard* clipboard = QApplication::clipboard();
        // On platforms with a separate mouse selection, such as X11, the text is offered there
        // without touching the ordinary clipboard.
        if (hasSelection() && clipboard->supportsSelection())
            clipboard->setText(selectedText(), QClipboard::Selection);
    }
}

void OutputView::mouseDoubleClickEvent(QMouseEvent* event) {
    catchUp();
    if (event->button() != Qt::LeftButton)
        return;
    const Position at = positionAt(event->pos());
    const QStringView line = lineText(indexOf(at.line));
    qsizetype begin = std::min(at.column, line.size());
    qsizetype end = begin;
    while (begin > 0 && isWordCharacter(line[begin - 1]))
        --begin;
    while (end < line.size() && isWordCharacter(line[end]))
        ++end;
    // No word at this place, so the single character there is selected: in "a + b" a double click
    // at column 2 takes the "+". At the end of a line the selection stays empty.
    if (end == begin && end < line.size())
        ++end;
    setSelection({at.line, begin}, {at.line, end});
    // Lets a drag that follows the double click extend the selection from the start of the word.
    selecting_ = true;
}

void OutputView::keyPressEvent(QKeyEvent* event) {
    catchUp();
    QScrollBar* bar = verticalScrollBar();
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event->key() == Qt::Key_PageUp) {
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    } else if (event->key() == Qt::Key_PageDown) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    } else if (event->key() == Qt::Key_Up) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (event->key() == Qt::Key_Down) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    } else if (event->key() == Qt::Key_Home && (event->modifiers() & Qt::ControlModifier)) {
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier)) {
        // Does not go through the bar, whose range may rest on estimates: this lays out the last
        // lines and turns following on. The bar's signal is held back in there, so the repaint is
        // asked for here.
        scrollToBottom();
        viewport()->update();
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void OutputView::contextMenuEvent(QContextMenuEvent* event) {
    catchUp();
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"), this, &OutputView::copy);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(hasSelection());
    menu.addSeparator();
    QAction* all = menu.addAction(tr("Select All"), this, &OutputView::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(lines_.count() > 0);
    // exec runs an event loop of its own, so output can arrive while the menu is open. The actions
    // look at the selection and the lines again when chosen, while their enabled state stays as it
    // was on opening.
    menu.exec(event->globalPos());
}

} // namespace sorvide::link
