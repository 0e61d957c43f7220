// The output view paints the line model itself: it follows the last line at
// the bottom and stays where the user scrolled otherwise, selects and copies
// with the mouse and the keyboard, finds text, and wraps long lines.
#include "OutputLines.h"
#include "OutputView.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace sorvide::link;

// Drives a shown view with simulated keys, mouse events and paints, and compares what it reports
// with the lines in the model. init() builds a new model and view before each test function or
// data row and cleanup() destroys them, so no test sees another's lines. A test first stores lines
// in the model, then tells the view through linesChanged() or modelChanged(), and only then checks
// the scroll bar, the selection or the clipboard. Mouse positions come from pointOfRow(), which
// counts rows from the top of the viewport, not from the first line of the model.
class OutputViewTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void followsTheLastLineAtTheBottom();
    void staysWhereScrolledWhileLinesArrive();
    void keepsItsLinesWhenTheTopIsCut();
    void mouseSelectsAndCopies();
    void doubleClickSelectsAWord();
    void selectAllAndCopyFromTheKeyboard();
    void find_data();
    void find();
    void longLinesWrapAndCopyWhole();
    void growingLastLineStaysInView();
    void notedChangesAreTakenInBeforeUse();

private:
    void fill(int count, const QString& prefix = QStringLiteral("line "));
    QPoint pointOfRow(int row, int x = 8) const;

    // The view is built on a reference to the model, so the model is declared first: members are
    // destroyed in reverse order, the view before its lines.
    std::unique_ptr<OutputLines> lines_;
    std::unique_ptr<OutputView> view_;
};

void OutputViewTest::init() {
    lines_ = std::make_unique<OutputLines>();
    view_ = std::make_unique<OutputView>(*lines_);
    view_->resize(400, 300);
    view_->show();
    // The mouse and paint tests need a window with its final geometry, so no test starts before
    // the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
}

void OutputViewTest::cleanup() {
    view_.reset();
    lines_.reset();
}

// Stores the lines numbered from 0 and tells the view once at the end, so the view takes in the
// batch as one change.
void OutputViewTest::fill(int count, const QString& prefix) {
    for (int i = 0; i < count; ++i)
        lines_->store(prefix + QString::number(i), true);
    view_->linesChanged();
}

// Gives the middle of a row in viewport coordinates, below a top margin of 2 pixels. With a line
// spacing of 16, row 1 is at y = 2 + 16 + 8 = 26.
QPoint OutputViewTest::pointOfRow(int row, int x) const {
    return QPoint(x, 2 + row * view_->fontMetrics().lineSpacing() +
                         view_->fontMetrics().lineSpacing() / 2);
}

void OutputViewTest::followsTheLastLineAtTheBottom() {
    fill(200);
    QScrollBar* bar = view_->verticalScrollBar();
    QVERIFY(view_->following());
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(view_->topLine() > 150);
    fill(50, QStringLiteral("more "));
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(view_->topLine() > 200);
}

void OutputViewTest::staysWhereScrolledWhileLinesArrive() {
    fill(200);
    QScrollBar* bar = view_->verticalScrollBar();
    // Moving the bar off its maximum is what ends the following; the lines added next must move
    // neither the bar nor the top line.
    bar->setValue(20);
    QVERIFY(!view_->following());
    const qsizetype top = view_->topLine();
    fill(100, QStringLiteral("more "));
    QCOMPARE(view_->topLine(), top);
    QCOMPARE(bar->value(), 20);
    // Back at the bottom it follows again.
    bar->setValue(bar->maximum());
    QVERIFY(view_->following());
    fill(10, QStringLiteral("last "));
    QCOMPARE(bar->value(), bar->maximum());
}

void OutputViewTest::keepsItsLinesWhenTheTopIsCut() {
    // One line more than the cap, so the model is already full and each further line pushes one
    // out at the top.
    fill(OutputLines::kCap + 1);
    view_->verticalScrollBar()->setValue(100);
    const qsizetype top = view_->topLine();
    const QString shown = lines_->line(top);
    fill(3, QStringLiteral("new "));
    QCOMPARE(lines_->line(view_->topLine()), shown);
    // Three lines were cut above it, so the same text now has an index lower by 3. A view that
    // kept the index would show other text.
    QCOMPARE(view_->topLine(), top - 3);
}

void OutputViewTest::mouseSelectsAndCopies() {
    lines_->store(QStringLiteral("alpha beta"), true);
    lines_->store(QStringLiteral("gamma delta"), true);
    view_->linesChanged();
    QWidget* port = view_->viewport();
    const QPoint start = pointOfRow(0, 4);
    const QPoint end(view_->fontMetrics().horizontalAdvance(QStringLiteral("gamma")) + 4,
                     pointOfRow(1).y());
    QTest::mousePress(port, Qt::LeftButton, {}, start);
    // A move has no button of its own, so the held left button is given in the second button
    // argument; that marks the event as a drag.
    QMouseEvent move(QEvent::MouseMove, end, port->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, {}, end);
    QCOMPARE(view_->selectedText(), QStringLiteral("alpha beta\ngamma"));
    view_->copy();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("alpha beta\ngamma"));
    // Shift extends the selection from its anchor.
    QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, pointOfRow(0, 400));
    QCOMPARE(view_->selectedText(), QStringLiteral("alpha beta"));
}

void OutputViewTest::doubleClickSelectsAWord() {
    lines_->store(QStringLiteral("(setq note_1 60)"), true);
    view_->linesChanged();
    // A point within "note", a few characters into the word. The underscore and the digit belong
    // to the word; the blank on either side ends it.
    const int x = view_->fontMetrics().horizontalAdvance(QStringLiteral("(setq no")) + 4;
    QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, pointOfRow(0, x));
    QCOMPARE(view_->selectedText(), QStringLiteral("note_1"));
}

void OutputViewTest::selectAllAndCopyFromTheKeyboard() {
    fill(3);
    QSignalSpy changed(view_.get(), &OutputView::selectionChanged);
    QTest::keyClick(view_.get(), Qt::Key_A, Qt::ControlModifier);
    // Selecting everything is one change, so it is signalled once and not once per line.
    QCOMPARE(changed.count(), 1);
    QTest::keyClick(view_.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("line 0\nline 1\nline 2"));
}

void OutputViewTest::find_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<QStringList>("found"); // "line:column" of each match in turn
    QTest::newRow("forward") << "note" << false << false << false
                             << QStringList{"0:1", "1:0", "2:3"};
    QTest::newRow("backward") << "note" << false << false << true
                              << QStringList{"2:3", "1:0", "0:1"};
    QTest::newRow("case") << "Note" << true << false << false << QStringList{"1:0"};
    // "keynotes" holds the text inside a longer word, so the match at 2:3 of the first row drops
    // out here.
    QTest::newRow("whole word") << "note" << false << true << false << QStringList{"0:1", "1:0"};
    // With no matches listed the loop in find() does not run, and only the failing search at its
    // end is checked.
    QTest::newRow("none") << "chord" << false << false << false << QStringList{};
}

void OutputViewTest::find() {
    QFETCH(QString, text);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, wholeWord);
    QFETCH(bool, backward);
    QFETCH(QStringList, found);
    for (const char* line : {"(note 60)", "Note on", "keynotes"})
        lines_->store(QString::fromLatin1(line), true);
    view_->linesChanged();
    if (backward) // from the end of the pane
        QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, pointOfRow(5));
    const OutputView::FindOptions options{caseSensitive, wholeWord, backward};
    for (const QString& at : found) {
        QVERIFY(view_->find(text, options));
        // The selection has the spelling of the line, "Note" for a search of "note", so both sides
        // are lowered before they are compared.
        QCOMPARE(view_->selectedText().toLower(), text.toLower());
        const qsizetype line = at.section(u':', 0, 0).toLongLong();
        const qsizetype column = at.section(u':', 1, 1).toLongLong();
        QCOMPARE(lines_->line(line).mid(column, text.size()), view_->selectedText());
    }
    const QString before = view_->selectedText();
    // The search does not wrap round: after the last match it fails and leaves that match
    // selected.
    QVERIFY(!view_->find(text, options));
    QCOMPARE(view_->selectedText(), before);
}

void OutputViewTest::longLinesWrapAndCopyWhole() {
    QString word = QStringLiteral("sound ");
    QString text = word.repeated(5000); // longer than a laid-out stretch
    lines_->store(text, true);
    view_->linesChanged();
    QScrollBar* bar = view_->verticalScrollBar();
    // The number of rows that fit in the viewport. The bar counts wrapped rows, so a single line
    // of 30,000 characters must give it more than ten viewports to scroll.
    const int rowsWide = view_->viewport()->height() / view_->fontMetrics().lineSpacing();
    // One line, many rows: the view scrolls within it.
    QVERIFY2(bar->maximum() > 10 * rowsWide, qPrintable(QString::number(bar->maximum())));
    bar->setValue(bar->maximum() / 2);
    QCOMPARE(view_->topLine(), 0);
    view_->selectAll();
    QCOMPARE(view_->selectedText(), text);
}

void OutputViewTest::growingLastLineStaysInView() {
    fill(100);
    lines_->store(QStringLiteral("> "), true);
    for (int i = 0; i < 20000; ++i) {
        // Passing false extends the last line instead of starting a new one. The view is told on
        // every 500th piece only, so it has to take in many pieces at a time.
        lines_->store(QStringLiteral("step %1 ").arg(i), false);
        if (i % 500 == 0) {
            view_->linesChanged();
            view_->viewport()->repaint();
        }
    }
    view_->linesChanged();
    view_->viewport()->repaint();
    QScrollBar* bar = view_->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    // The row under the bottom of the view is in the last line, at its end.
    const QPoint bottom(view_->viewport()->width() - 2, view_->viewport()->height() - 4);
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, pointOfRow(0));
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, Qt::ShiftModifier, bottom);
    QVERIFY(lines_->line(100).endsWith(view_->selectedText().right(40)));
}

QTEST_MAIN(OutputViewTest)
void OutputViewTest::notedChangesAreTakenInBeforeUse() {
    // A flood's pieces are only noted; whatever the user does next, and the
    // paint, sees the lines the model holds then, past the cap and all.
    const auto store = [&](int count, const QString& prefix) {
        for (int i = 0; i < count; ++i)
            lines_->store(prefix + QString::number(i), true);
        // Unlike linesChanged() in fill(), this only notes the change; the view must catch up by
        // itself at the next click, paint or selection.
        view_->modelChanged();
    };
    store(300, QStringLiteral("line "));
    view_->viewport()->repaint();
    QScrollBar* bar = view_->verticalScrollBar();
    bar->setValue(20);
    QVERIFY(!view_->following());
    // More lines than the cap, so the 300 old ones are gone, among them the line the view had at
    // its top. The click that follows must work on a valid top line.
    store(OutputLines::kCap + 50, QStringLiteral("new "));
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, pointOfRow(0));
    QVERIFY(view_->topLine() >= 0 && view_->topLine() < lines_->count());
    QVERIFY(!view_->following());
    view_->selectAll();
    QCOMPARE(view_->selectedText(), lines_->toList().join(u'\n'));
    // Back at the bottom, the next paint shows the last line.
    bar->setValue(bar->maximum());
    QVERIFY(view_->following());
    store(40, QStringLiteral("last "));
    view_->viewport()->repaint();
    QCOMPARE(bar->value(), bar->maximum());
    // The top line is among the 40 lines just stored, so the paint has moved the view down to
    // them.
    QVERIFY(view_->topLine() > lines_->count() - 40);
}

#include "tst_outputview.moc"
