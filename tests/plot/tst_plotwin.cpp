// The plot window, plot capture and the plot dialogs as real widgets.
#include "AxisLimitsDialog.h"
#include "AxisPropertiesDialog.h"
#include "DecimalSpinEdit.h"
#include "DesktopKeys.h"
#include "DialogAnswerer.h"
#include "FakeMain.h"
#include "FontChooser.h"
#include "PlotCapture.h"
#include "PlotDataDialog.h"
#include "PlotWindow.h"
#include "SpinEdit.h"
#include "XYPlot.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace sorvide::plot;

namespace {

// The text goes out byte for byte, since the file is not opened in text mode, so a "\r\n" in a
// test stays as it is. QFile closes and flushes when it leaves scope, so the content is on disk
// before the caller uses the returned path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

// A plot window with points (i, i) for i = 0..n-1 and both data axes fixed at
// the given range.
PlotWindow* plotWithPoints(FakeMain& main, int n, double min, double max) {
    // The caller gets a plain pointer and must not delete it: the window belongs to the document
    // area of the main window and goes with it in cleanup().
    auto* child = new PlotWindow(main);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = i;
    // One array serves as both x and y, which gives the points (0, 0), (1, 1) and so on.
    child->series()->append(x.data(), x.data(), n);
    // The limits come after the append because new data refits an automatic axis, with a margin.
    // In the other order the round numbers the tests rely on could be lost.
    for (Axis* axis : {&child->plot()->bottomAxis(), &child->plot()->leftAxis()}) {
        axis->setMin(min);
        axis->setMax(max);
    }
    child->plot()->refresh();
    return child;
}

// Turns data values into a widget position with the ranges the axes have at this moment. After a
// zoom or pan the same values lie on other pixels, so points must be computed anew for the next
// gesture. Rounding to whole pixels is also why ranges reached by mouse are compared through
// qRound().
QPoint fieldPoint(XYPlot& plot, double x, double y) {
    return QPoint(qRound(plot.bottomAxis().pixelOf(x)), qRound(plot.leftAxis().pixelOf(y)));
}

// The modifier keys go with the press and the release only, as QTest::mouseMove() takes none. The
// stop halfway gives the plot a move event in mid-drag before the one at the end point.
void drag(QWidget* widget, Qt::KeyboardModifiers keys, QPoint from, QPoint to) {
    QTest::mousePress(widget, Qt::LeftButton, keys, from);
    QTest::mouseMove(widget, (from + to) / 2);
    QTest::mouseMove(widget, to);
    QTest::mouseRelease(widget, Qt::LeftButton, keys, to);
}

// Packs both ends for a single comparison. Pairs of doubles compare exactly, without the tolerance
// QCOMPARE has for a single double, so this suits ranges that were set or computed, not those that
// come from pixels.
QPair<double, double> rangeOf(const Axis& axis) {
    return {axis.min(), axis.max()};
}

} // namespace

// Qt Test runs the private slots in the order declared here, with init() before and cleanup()
// after each test or data row. A slot ending in _data supplies the rows for the test of the same
// name. Tests therefore start with a fresh main window and answerer and share only the temporary
// directory.
class TestPlotWin : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void captureOpensWindowAtPrompt();
    void captionCountsEveryChildWindow();
    void missingFileShowsBox();
    void hugeCountIsRefused();
    void malformedNumberKeepsEmptyWindow();
    void newWindowSettings();
    void axisFitsDataWithMargin();
    void coordinateReadout();
    void labelOnEveryFourthPointInside();
    void stampedPointsMatchPointByPoint_data();
    void stampedPointsMatchPointByPoint();
    void zoomVetoAndRestore();
    void zoomNoneStillPans();
    void menuSwitches();
    void activationAndClosing();
    void copiesHoldTheField();
    void axisLimitsDialog();
    void axisLimitsTakeDecimals();
    void axisLimitsCancelAndFit();
    void axisPropertiesDialog();
    void sPlotCommand();

private:
    // Answers modal dialogs, which block the code that opens them. An answer must be queued before
    // the step that opens the dialog: press() names a message box button, expect() gives a
    // function to run while the dialog is up, and texts() holds the messages seen.
    std::unique_ptr<DialogAnswerer> answers_;
    std::unique_ptr<FakeMain> main_;
    // Lives as long as the test object, not just for one test, so files from earlier tests are
    // still there. Tests use different file names to keep out of each other's way.
    QTemporaryDir dir_;
};

void TestPlotWin::init() {
    // The answerer exists before any window that could open a dialog, and cleanup() takes the two
    // down in the reverse order.
    answers_ = std::make_unique<DialogAnswerer>();
    main_ = std::make_unique<FakeMain>();
    main_->show();
}

void TestPlotWin::cleanup() {
    // The main window goes first, with the child windows and dialogs it owns, while the answerer
    // is still there.
    main_.reset();
    answers_.reset();
}

// Follows one announcement through the capture: the file name line, then the count line, which
// brings the state to 2, then a wait until the interpreter is at its prompt. Only then does the
// window open and the state return to 0.
void TestPlotWin::captureOpensWindowAtPrompt() {
    const QString path = writeFile(dir_, "points 1.dat", "1 2\r\n3 4\r\n5 6\r\n");
    PlotCapture capture(*main_, nullptr);
    QVERIFY(capture.plotTimer()->isActive());
    QCOMPARE(capture.plotTimer()->interval(), 100);
    main_->ready = false;
    // Without the closing " ..." the line does not count as an announcement, so the state stays 0.
    capture.scanPlotMessages("s-plot: writing " + path);
    QCOMPARE(capture.plotCaptureState(), 0);
    capture.scanPlotMessages("s-plot: writing " + path + " ...");
    capture.scanPlotMessages(u"5 points from 0 to 1");
    QCOMPARE(capture.plotCaptureState(), 2);
    QCOMPARE(capture.plotFileName(), path);

    // At an interval of 100 ms the timer fires about three times in this wait, so a window that
    // ignored the ready flag would have shown up.
    QTest::qWait(300); // busy interpreter: no window yet
    QVERIFY(main_->documentArea()->subWindowList().isEmpty());
    // Set to true so that the check at the end proves something: opening the plot window has to
    // turn it off again.
    main_->menusEnabled = true;
    main_->ready = true;
    QTRY_COMPARE_WITH_TIMEOUT(main_->documentArea()->subWindowList().size(), 1, 2000);
    QCOMPARE(capture.plotCaptureState(), 0);

    auto* child = qobject_cast<PlotWindow*>(main_->documentArea()->subWindowList().front());
    QVERIFY(child);
    QCOMPARE(child->windowTitle(), "Plot Window 1 - " + path);
    QCOMPARE(main_->documentArea()->activeSubWindow(), child);
    QCOMPARE(child->series()->count(), 4); // three pairs and one (0, 0) for the missing two
    QCOMPARE(child->series()->yExtent().max, 6.0);
    // The x values in the file start at 1, so a minimum of 0 can only come from the filled-in (0,
    // 0).
    QCOMPARE(child->series()->xExtent().min, 0.0);
    QVERIFY(!main_->menusEnabled);
}

void TestPlotWin::captionCountsEveryChildWindow() {
    const QString path = writeFile(dir_, "a.dat", "1 2\n");
    for (int i = 0; i < 2; ++i)
        main_->documentArea()->addSubWindow(new QWidget)->show();
    PlotCapture capture(*main_, nullptr);
    // Called directly, with no messages and no timer. Two plain child windows are already open, so
    // the new one gets number 3 although it is the first plot.
    PlotWindow* child = capture.createPlotWindow(path, 1);
    QCOMPARE(child->windowTitle(), "Plot Window 3 - " + path);
}

void TestPlotWin::missingFileShowsBox() {
    PlotCapture capture(*main_, nullptr);
    // Nothing stands between "writing " and " ...", so the name is empty. The announcement is
    // still taken, and the count line that follows leads to the message box instead of a window.
    capture.scanPlotMessages(u"s-plot: writing  ...");
    QCOMPARE(capture.plotFileName(), QString());
    capture.scanPlotMessages(u"3 points from 0 to 1");
    // Queued before the waiting loop starts, because the box opens from the timer while that loop
    // runs events, and it would block there without an answer.
    answers_->press(QMessageBox::Ok);
    QTRY_COMPARE_WITH_TIMEOUT(answers_->texts(),
                              QStringList{"Can not find the file \rPlease make sure it is "
                                          "correctly generated."},
                              2000);
    QCOMPARE(capture.plotCaptureState(), 0);
    QVERIFY(main_->documentArea()->subWindowList().isEmpty());
}

void TestPlotWin::hugeCountIsRefused() {
    const QString path = writeFile(dir_, "big.dat", "1 2\n");
    PlotCapture capture(*main_, nullptr);
    capture.scanPlotMessages("s-plot: writing " + path + " ...");
    // This is the largest 32-bit signed integer, so it can still be read as an int. The refusal
    // has to come from a check of the size, before any window is made, and the box names the
    // number.
    capture.scanPlotMessages(u"2147483647 points from 0 to 1");
    answers_->press(QMessageBox::Ok);
    QTRY_COMPARE_WITH_TIMEOUT(answers_->texts().size(), 1, 2000);
    QVERIFY(answers_->texts().front().contains("2147483647"));
    QCOMPARE(capture.plotCaptureState(), 0);
    QVERIFY(main_->documentArea()->subWindowList().isEmpty());

    // The capture goes on: the next announcement is taken.
    capture.scanPlotMessages("s-plot: writing " + path + " ...");
    // The count now matches the single pair in the file, so a window opens and no further answer
    // is needed.
    capture.scanPlotMessages(u"1 points from 0 to 1");
    QTRY_COMPARE_WITH_TIMEOUT(main_->documentArea()->subWindowList().size(), 1, 2000);
}

void TestPlotWin::malformedNumberKeepsEmptyWindow() {
    const QString path = writeFile(dir_, "bad.dat", "1 2\n1.5,2.5 3\n");
    PlotCapture capture(*main_, nullptr);
    capture.scanPlotMessages("s-plot: writing " + path + " ...");
    capture.scanPlotMessages(u"2 points from 0 to 1");
    answers_->press(QMessageBox::Ok);
    QTRY_COMPARE_WITH_TIMEOUT(answers_->texts(), QStringList{"Invalid numeric input."}, 2000);
    QCOMPARE(main_->documentArea()->subWindowList().size(), 1);
    auto* child = qobject_cast<PlotWindow*>(main_->documentArea()->subWindowList().front());
    QCOMPARE(child->windowTitle(), "Plot Window 1 - " + path);
    // The window is created and titled before the numbers are read, so it stays open after the
    // error. The points are added all or none: even the good first pair "1 2" is missing.
    QCOMPARE(child->series()->count(), 0);
    QCOMPARE(capture.plotCaptureState(), 0);
}

void TestPlotWin::newWindowSettings() {
    auto* child = new PlotWindow(*main_);
    XYPlot& plot = *child->plot();
    QCOMPARE(child->size(), QSize(548, 353));
    // Nothing here calls show(): the constructor does that itself, and the other tests rely on it.
    QVERIFY(child->isVisible());
    QCOMPARE(child->coordinatePanel()->text(), QString());
    QCOMPARE(child->hintPanel()->text(),
             QString("Shift+Drag to Zoom; Ctrl+Drag to Pan;Shift+Click to Restore; Right Click "
                     "to Menu"));
    QCOMPARE(plot.statusTip(), child->hintPanel()->text());
    QVERIFY(plot.toolTip().isEmpty());
    QCOMPARE(plot.leftAxis().caption(), QString("Y Axis"));
    QCOMPARE(plot.topAxis().caption(), QString("     "));
    // The left and bottom axes follow the data from the start, while the right axis begins with
    // the fixed range 0 to 10 and shows neither labels nor grid.
    QVERIFY(plot.leftAxis().autoMin() && plot.bottomAxis().autoMax());
    QCOMPARE(rangeOf(plot.rightAxis()), qMakePair(0.0, 10.0));
    QVERIFY(plot.rightAxis().noTicksLabel() && !plot.rightAxis().gridStyle().visible);
    QCOMPARE(plot.seriesCount(), 1);
    QCOMPARE(child->series()->pointStyle().kind, PointKind::Ellipse);
    QVERIFY(child->showPointsAction()->isChecked() && child->showLinesAction()->isChecked());
    QVERIFY(!child->customDrawPointAction()->isChecked());
    QVERIFY(child->zoomBothAction()->isChecked());
    QCOMPARE(child->showPointsAction()->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F2));
    QCOMPARE(child->customDrawPointAction()->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F4));
    QVERIFY(child->customDrawPointAction()->isShortcutVisibleInContextMenu());
    // Goes through all actions of the window, so a shortcut added later is checked too. Only the
    // first key combination of a sequence is looked at, and a failure prints the offending key.
    for (const QAction* action : child->findChildren<QAction*>()) {
        for (const QKeySequence& key : action->shortcuts())
            QVERIFY2(!desktopKeepsKey(key[0]), qPrintable(key.toString()));
    }
    QCOMPARE(child->customDrawPointAction()->statusTip(),
             QString("Use custom procedure to draw points"));
    QCOMPARE(child->pointImages().front().size(), QSize(16, 16));
    QVERIFY(child->backgroundImage().width() > 0 && child->backgroundImage().height() > 0);
}

void TestPlotWin::axisFitsDataWithMargin() {
    auto* child = new PlotWindow(*main_);
    // The largest x is in the middle, so the fit must use the extent of the data and not its first
    // and last point.
    const double x[] = {0, 10, 4};
    const double y[] = {-2, 2, 0};
    child->series()->append(x, y, 0); // nothing for n = 0
    QCOMPARE(child->series()->count(), 0);
    child->series()->append(x, y, 3);
    // The margin is 2.5 % of the span at each end. For x the span is 10, which gives 0.25 and so
    // -0.25 to 10.25. For y it is 4, which gives 0.1 and so -2.1 to 2.1. The top axis does not
    // take part.
    QCOMPARE(rangeOf(child->plot()->bottomAxis()), qMakePair(-0.25, 10.25));
    QCOMPARE(rangeOf(child->plot()->leftAxis()), qMakePair(-2.1, 2.1));
    QCOMPARE(rangeOf(child->plot()->topAxis()), qMakePair(0.0, 10.0));
    // The ticks drawn are what the axis reports, at most 21.
    child->plot()->refresh();
    QCOMPARE(child->plot()->leftAxis().ticksCount(), child->plot()->yAxis->tickVector().size());
    child->plot()->leftAxis().setTicksCount(100);
    QVERIFY(child->plot()->leftAxis().ticksCount() <= 21);
}

void TestPlotWin::coordinateReadout() {
    PlotWindow* child = plotWithPoints(*main_, 3, 0, 10);
    XYPlot& plot = *child->plot();
    const QRect field = plot.fieldRect();
    // The bottom left pixel of a QRect still lies inside it, so the values read there are close to
    // 0 but need not be exactly 0. The pattern therefore fixes the layout and the leading digits
    // and leaves the last ones open.
    QTest::mouseClick(&plot, Qt::LeftButton, Qt::NoModifier, field.bottomLeft());
    const QString text = child->coordinatePanel()->text();
    QVERIFY2(QRegularExpression(R"(^ X= +0\.0\d{3}  Y= +0\.\d{4}$)").match(text).hasMatch(),
             qPrintable(text));

    // The right button updates the readout too, and opens the menu.
    const QPoint middle = fieldPoint(plot, 5, 5);
    QTest::mousePress(&plot, Qt::RightButton, Qt::NoModifier, middle);
    QTest::mouseRelease(&plot, Qt::RightButton, Qt::NoModifier, middle);
    QVERIFY(child->coordinatePanel()->text().startsWith(" X= 5.0"));
    QTRY_VERIFY(child->popupMenu()->isVisible());
    // An open popup takes the mouse and keyboard input, so it is closed before the test ends.
    child->popupMenu()->close();
}

void TestPlotWin::labelOnEveryFourthPointInside() {
    // Starting the axes at -1 puts all ten points, 0 to 9, well inside the field.
    PlotWindow* child = plotWithPoints(*main_, 10, -1, 10);
    QList<int> labelled;
    QList<int> drawn;
    // Wraps the window's own drawing procedure instead of replacing it. The counter must be read
    // after that call, which advances it: it goes 1, 2, 3 and is back at 0 for the fourth point,
    // so the labels fall on 3 and 7. Read before the call, it would name the wrong points.
    child->series()->setOnDrawCustomPoint(
        [&](XYLine& series, QPainter& canvas, double xv, double yv, int x, int y) {
            child->seriesDrawCustomPoint(series, canvas, xv, yv, x, y);
            drawn.append(int(xv));
            if (PlotWindow::pointLabelCounter() == 0)
                labelled.append(int(xv));
        });
    // The drawing procedure is used only for points of kind Custom; with the default ellipses the
    // lists would stay empty.
    child->customDrawPointAction()->trigger();
    QCOMPARE(child->series()->pointStyle().kind, PointKind::Custom);
    child->plot()->refresh();
    QCOMPARE(drawn.size(), 10);
    QCOMPARE(labelled, (QList<int>{3, 7}));

    // The label really is drawn: the point fill shows above the fourth point,
    // and its text is in the colour of the plot's font.
    const QPoint fourth = fieldPoint(*child->plot(), 3, 3);
    // Renders a new image at each call and searches a box 30 pixels wide, from 14 to 23 pixels
    // above the point, for exactly this colour. Pixel rows count downwards, hence the minus sign.
    const auto labelShows = [&](const QColor& color) {
        const QImage image = child->plot()->renderImage();
        for (int dy = 14; dy < 24; ++dy)
            for (int dx = 0; dx < 30; ++dx)
                if (image.pixelColor(fourth + QPoint(dx, -dy)) == color)
                    return true;
        return false;
    };
    QVERIFY(labelShows(Qt::yellow));
    // Red must be absent first; otherwise finding it after setTextColor() would prove nothing
    // about the text.
    QVERIFY(!labelShows(Qt::red));
    child->plot()->setTextColor(Qt::red);
    QVERIFY(labelShows(Qt::red));

    // Only points inside the field count.
    drawn.clear();
    // The images rendered for the colour checks ran the drawing procedure too, so both lists hold
    // entries from them.
    labelled.clear();
    // Leaves out the points 0 to 4. The count starts over with each drawing and skips points
    // outside, so 5, 6, 7, 8 makes 8 the fourth, and 9 is left without a label.
    child->plot()->bottomAxis().setMin(4.5);
    child->plot()->refresh();
    QCOMPARE(drawn, (QList<int>{5, 6, 7, 8, 9}));
    QCOMPARE(labelled, (QList<int>{8}));

    // Hidden points are not custom-drawn either.
    drawn.clear();
    child->showPointsAction()->trigger();
    child->plot()->refresh();
    QVERIFY(drawn.isEmpty());
}

void TestPlotWin::stampedPointsMatchPointByPoint_data() {
    QTest::addColumn<bool>("custom");
    QTest::newRow("ellipse") << false;
    QTest::newRow("custom") << true;
}

// Points stamped last first into one image must look exactly as points drawn
// one by one, overlaps, labels and the field's edges included.
void TestPlotWin::stampedPointsMatchPointByPoint() {
    QFETCH(bool, custom);
    auto* child = new PlotWindow(*main_);
    std::vector<double> x, y;
    // A fixed seed and plain unsigned arithmetic, which wraps around by definition, give the same
    // points on every run and platform, so a failure can be repeated.
    unsigned state = 12345;
    for (int i = 0; i < 600; ++i) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so the lowest eight are dropped. The
        // rest is brought to 0.00 to 9.99.
        x.push_back((state >> 8) % 1000 / 100.0);
        state = state * 1103515245u + 12345u;
        // The first 300 points are scattered. The other 300 lie in a narrow band from 5.00 to
        // 5.06, so they overlap heavily and a wrong drawing order would show.
        y.push_back(i < 300 ? (state >> 8) % 1000 / 100.0 : 5.0 + (i % 7) * 0.01);
    }
    child->series()->append(x.data(), y.data(), int(x.size()));
    // The points reach from 0 to 9.99 but the axes only from 1 to 9, so some fall outside the
    // field and others can be cut by its edge.
    for (Axis* axis : {&child->plot()->bottomAxis(), &child->plot()->leftAxis()}) {
        axis->setMin(1);
        axis->setMax(9);
    }
    if (custom)
        child->customDrawPointAction()->trigger();
    XYPlot& plot = *child->plot();
    // Stamping is on by default. Both images come from the same plot with the same ranges, so the
    // way of drawing is the only difference between them.
    const QImage stamped = plot.renderImage();
    plot.setStampedPoints(false);
    const QImage direct = plot.renderImage();
    QCOMPARE(stamped.size(), direct.size());
    // Counts the pixels that differ instead of stopping at the first, so a failure tells how far
    // the images are apart.
    int differing = 0;
    for (int row = 0; row < stamped.height(); ++row)
        for (int col = 0; col < stamped.width(); ++col)
            differing += stamped.pixel(col, row) != direct.pixel(col, row);
    QCOMPARE(differing, 0);
}

void TestPlotWin::zoomVetoAndRestore() {
    PlotWindow* child = plotWithPoints(*main_, 11, 0, 10);
    XYPlot& plot = *child->plot();
    // Drags from the upper left to the lower right, so y runs from 8 down to 4 and still has to
    // end up as minimum 4 and maximum 8. The right and top axes keep their own ranges.
    drag(&plot, Qt::ShiftModifier, fieldPoint(plot, 2, 8), fieldPoint(plot, 6, 4));
    QCOMPARE(qRound(plot.bottomAxis().min()), 2);
    QCOMPARE(qRound(plot.bottomAxis().max()), 6);
    QCOMPARE(qRound(plot.leftAxis().min()), 4);
    QCOMPARE(qRound(plot.leftAxis().max()), 8);
    QCOMPARE(rangeOf(plot.rightAxis()), qMakePair(0.0, 10.0));
    QCOMPARE(rangeOf(plot.topAxis()), qMakePair(0.0, 10.0));

    // A second zoom, then Shift+click brings back the ranges from before the first.
    plot.refresh();
    drag(&plot, Qt::ShiftModifier, fieldPoint(plot, 3, 7), fieldPoint(plot, 4, 5));
    QVERIFY(plot.bottomAxis().max() < 5);
    // Press and release on the same spot span no rectangle, which is what tells a restore from
    // another zoom. One click undoes both zooms.
    QTest::mouseClick(&plot, Qt::LeftButton, Qt::ShiftModifier, fieldPoint(plot, 3.5, 6));
    QCOMPARE(rangeOf(plot.bottomAxis()), qMakePair(0.0, 10.0));
    QCOMPARE(rangeOf(plot.leftAxis()), qMakePair(0.0, 10.0));

    // Zooming on the horizontal only leaves the left axis alone.
    plot.refresh();
    child->zoomHorizontalAction()->trigger();
    QVERIFY(child->zoomHorizontalAction()->isChecked() && !child->zoomBothAction()->isChecked());
    drag(&plot, Qt::ShiftModifier, fieldPoint(plot, 2, 8), fieldPoint(plot, 6, 4));
    QCOMPARE(qRound(plot.bottomAxis().max()), 6);
    QCOMPARE(rangeOf(plot.leftAxis()), qMakePair(0.0, 10.0));
}

void TestPlotWin::zoomNoneStillPans() {
    PlotWindow* child = plotWithPoints(*main_, 11, 0, 10);
    XYPlot& plot = *child->plot();
    child->zoomNoneAction()->trigger();
    QCOMPARE(plot.zoom(), ZoomPanDirection::None);
    // The same drag that zooms by default must have no effect now.
    drag(&plot, Qt::ShiftModifier, fieldPoint(plot, 2, 8), fieldPoint(plot, 6, 4));
    QCOMPARE(rangeOf(plot.bottomAxis()), qMakePair(0.0, 10.0));

    // All three positions are taken before the drag starts. The axes move along with the mouse, so
    // positions computed on the way would refer to a range already shifted.
    const QPoint from = fieldPoint(plot, 5, 5);
    const QPoint via = fieldPoint(plot, 4, 5);
    const QPoint to = fieldPoint(plot, 3, 5);
    // Written out instead of calling drag(), because the hand cursor can only be checked while the
    // button is down.
    QTest::mousePress(&plot, Qt::LeftButton, Qt::ControlModifier, from);
    QTest::mouseMove(&plot, via);
    QCOMPARE(plot.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(&plot, to);
    QTest::mouseRelease(&plot, Qt::LeftButton, Qt::ControlModifier, to);
    QCOMPARE(plot.cursor().shape(), Qt::ArrowCursor);
    // The point under the mouse goes from 5 to 3, so the contents move two units to the left and 0
    // to 10 becomes 2 to 12.
    QCOMPARE(qRound(plot.bottomAxis().min()), 2);
    QCOMPARE(qRound(plot.bottomAxis().max()), 12);
    QCOMPARE(qRound(plot.topAxis().min()), 2); // panning moves every axis in its direction
    QCOMPARE(rangeOf(plot.leftAxis()), qMakePair(0.0, 10.0));
    QVERIFY(plot.bottomAxis().autoMin() == false);
}

void TestPlotWin::menuSwitches() {
    PlotWindow* child = plotWithPoints(*main_, 3, 0, 10);
    child->showLinesAction()->trigger();
    QVERIFY(!child->showLinesAction()->isChecked());
    QVERIFY(!child->series()->lineStyle().visible);
    child->showPointsAction()->trigger();
    QVERIFY(!child->series()->pointStyle().visible);
    child->showPointsAction()->trigger();
    QVERIFY(child->series()->pointStyle().visible);
    // Triggered twice: the second time must bring back the ellipse.
    child->customDrawPointAction()->trigger();
    child->customDrawPointAction()->trigger();
    QCOMPARE(child->series()->pointStyle().kind, PointKind::Ellipse);
    // Choosing a zoom direction must not limit panning, which stays possible both ways.
    for (auto [item, zoom] : {std::pair{child->zoomVerticalAction(), ZoomPanDirection::Vertical},
                              std::pair{child->zoomBothAction(), ZoomPanDirection::Both}}) {
        item->trigger();
        QCOMPARE(child->plot()->zoom(), zoom);
        QCOMPARE(child->plot()->pan(), ZoomPanDirection::Both);
    }

    // The keys work while the window has the focus.
    main_->activateWindow();
    child->plot()->setFocus();
    // Shortcuts reach the plot only when its window is active and it has the focus. The window
    // system grants that with a delay, hence the waiting check.
    QTRY_VERIFY(child->plot()->hasFocus());
    QTest::keyClick(child->plot(), Qt::Key_F4, Qt::ShiftModifier);
    QCOMPARE(child->series()->pointStyle().kind, PointKind::Custom);
}

void TestPlotWin::activationAndClosing() {
    auto* document = main_->documentArea()->addSubWindow(new QWidget);
    document->show();
    main_->documentArea()->setActiveSubWindow(document);
    auto* first = new PlotWindow(*main_);
    auto* second = new PlotWindow(*main_);
    // These are set after the windows are created, so that what is cleared below is cleared by the
    // activation and not by the constructors.
    main_->menusEnabled = true;
    main_->caretText = "Ln 1, Col 1";
    main_->modifiedPanel = true;
    main_->documentArea()->setActiveSubWindow(first);
    QVERIFY(!main_->menusEnabled);
    QCOMPARE(main_->caretText, QString());
    QVERIFY(!main_->modifiedPanel);

    QAction* close = main_->action("FileCloseItem");
    QAction* closeAll = main_->action("FileCloseAllItem");
    close->setEnabled(true);
    closeAll->setEnabled(true);
    // With the plain window gone, the two plot windows are the only children, and closing the
    // second one really closes the last.
    delete document;
    // QPointer turns null when the window is destroyed. That happens some time after close(), once
    // events have been processed, hence the waiting check.
    QPointer<PlotWindow> closing(first);
    first->close();
    QTRY_VERIFY(!closing);
    QVERIFY(close->isEnabled() && closeAll->isEnabled()); // one of two closed

    main_->caretText = "x";
    main_->menusEnabled = true;
    second->close();
    // Checked without any wait, so the updates for the last window must be finished when close()
    // returns.
    QVERIFY(!close->isEnabled() && !closeAll->isEnabled());
    QCOMPARE(main_->caretText, QString());
    QVERIFY(!main_->menusEnabled);
}

void TestPlotWin::copiesHoldTheField() {
    PlotWindow* child = plotWithPoints(*main_, 11, 0, 10);
    // Switches to the custom points, which are the ones drawn as a ball; the colour check below
    // depends on it.
    child->customDrawPointAction()->trigger();
    child->copyBitmapAction()->trigger();
    const QImage image = QGuiApplication::clipboard()->image();
    QCOMPARE(image.size(), child->plot()->size());
    // The tiled field shows: a pale grey that is not the field's white.
    const QRect field = child->plot()->fieldRect();
    // Three pixels in from the corner, to stay clear of the frame.
    const QColor pale = image.pixelColor(field.left() + 3, field.top() + 3);
    QVERIFY(pale != QColor(Qt::white) && pale.lightness() > 220);
    // The ball is drawn at a point.
    const QColor ball = image.pixelColor(fieldPoint(*child->plot(), 5, 5));
    QVERIFY(ball.red() > 150 && ball.blue() < 120);

    // Both vector formats are offered in one clipboard entry, so the receiving program can take
    // the one it knows.
    child->copyVectorAction()->trigger();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data->data("image/svg+xml").contains("<svg"));
    QVERIFY(data->data("application/pdf").startsWith("%PDF"));
}

void TestPlotWin::axisLimitsDialog() {
    PlotWindow* child = plotWithPoints(*main_, 3, 0, 10);
    XYPlot& plot = *child->plot();
    plot.leftAxis().setMin(0.5);
    plot.leftAxis().setMax(2.5);
    AxisLimitsDialog& dialog = *child->axisLimitsDialog();
    QCOMPARE(dialog.windowTitle(), QString("Set Axis Limits"));
    bool disabled = false;
    // Runs while the dialog is open. The trigger() below returns only after the dialog has closed,
    // so the results can be checked right after it.
    answers_->expect([&](QWidget*) {
        disabled = !dialog.minYEdit()->isEnabled() && !dialog.maxYEdit()->isEnabled();
        QCOMPARE(dialog.minYEdit()->value(), 0.5);
        QCOMPARE(dialog.maxYEdit()->value(), 2.5);
        dialog.autoYCheck()->click();
        dialog.autoXCheck()->click();
        dialog.minXEdit()->setValue(20);
        dialog.maxXEdit()->setValue(30);
        dialog.okButton()->click();
    });
    child->setLimitsAction()->trigger();
    QVERIFY(disabled); // "Fit to data" starts checked, yet the fields are filled
    QCOMPARE(rangeOf(plot.leftAxis()), qMakePair(0.5, 2.5));
    // The minimum of 20 asked for lies above the old maximum of 10 and comes out as 10, while the
    // maximum becomes 30.
    QCOMPARE(rangeOf(plot.bottomAxis()), qMakePair(10.0, 30.0));
    for (const Axis* axis : {&plot.leftAxis(), &plot.bottomAxis()})
        QVERIFY(!axis->autoMin() && !axis->autoMax());

    // A field left without a number reads as 0.
    answers_->expect([&](QWidget*) {
        // The dialog is kept between uses and its "Fit to data" boxes are still off, so the fields
        // count without another click. The text goes into the inner line edit because setValue()
        // accepts only numbers.
        dialog.minYEdit()->findChild<QLineEdit*>()->setText("-");
        dialog.maxYEdit()->setValue(100);
        dialog.okButton()->click();
    });
    child->setLimitsAction()->trigger();
    QCOMPARE(rangeOf(plot.leftAxis()), qMakePair(0.0, 100.0));
}

// A 10 ms range shows as it is, in the locale's format, and takes typed
// decimals: OK with the fields as shown leaves the axis as it was.
void TestPlotWin::axisLimitsTakeDecimals() {
    PlotWindow* child = plotWithPoints(*main_, 3, 0, 10);
    XYPlot& plot = *child->plot();
    plot.bottomAxis().setMin(0.0);
    plot.bottomAxis().setMax(0.01);
    AxisLimitsDialog& dialog = *child->axisLimitsDialog();
    // Set explicitly so that the decimal comma is expected on any machine, whatever its own
    // locale.
    dialog.setLocale(QLocale(QLocale::German, QLocale::Germany));
    QStringList shown;
    answers_->expect([&](QWidget*) {
        shown << dialog.minXEdit()->text() << dialog.maxXEdit()->text();
        dialog.autoXCheck()->click();
        dialog.okButton()->click();
    });
    child->setLimitsAction()->trigger();
    QCOMPARE(shown, (QStringList{"0,00", "0,01"}));
    QCOMPARE(rangeOf(plot.bottomAxis()), qMakePair(0.0, 0.01));

    answers_->expect([&](QWidget*) {
        // Typed as keystrokes into the inner line edit, so that the validation sees them one by
        // one. Selecting all first makes the typing replace the old "0,00". The third decimal must
        // be kept although the field showed two.
        QLineEdit* min = dialog.minXEdit()->findChild<QLineEdit*>();
        min->selectAll();
        QTest::keyClicks(min, "0,005");
        dialog.okButton()->click();
    });
    child->setLimitsAction()->trigger();
    QCOMPARE(rangeOf(plot.bottomAxis()), qMakePair(0.005, 0.01));
}

void TestPlotWin::axisLimitsCancelAndFit() {
    // Built without plotWithPoints() because this test needs axes that are still automatic.
    auto* child = new PlotWindow(*main_);
    const double x[] = {0, 10};
    const double y[] = {0, 20};
    child->series()->append(x, y, 2);
    XYPlot& plot = *child->plot();
    plot.refresh();
    AxisLimitsDialog& dialog = *child->axisLimitsDialog();

    answers_->expect([&](QWidget*) { dialog.cancelButton()->click(); });
    child->setLimitsAction()->trigger();
    QVERIFY(plot.leftAxis().autoMin() && plot.bottomAxis().autoMax());

    // First use after a zoom: the flags are still set, so OK keeps the zoom.
    drag(&plot, Qt::ShiftModifier, fieldPoint(plot, 2, 15), fieldPoint(plot, 6, 5));
    const QPair<double, double> zoomed = rangeOf(plot.bottomAxis());
    answers_->expect([&](QWidget*) { dialog.okButton()->click(); });
    child->setLimitsAction()->trigger();
    QCOMPARE(rangeOf(plot.bottomAxis()), zoomed);
    QVERIFY(!plot.bottomAxis().autoMin());

    // At the next use "Fit to data" refits, with the margin.
    answers_->expect([&](QWidget*) { dialog.okButton()->click(); });
    child->setLimitsAction()->trigger();
    // The tick in "Fit to data" now differs from the axis, whose flags the previous OK cleared, so
    // it takes effect. The spans 10 and 20 give margins of 0.25 and 0.5. The result is stored as
    // fixed limits, and the flags are off again afterwards.
    QCOMPARE(rangeOf(plot.bottomAxis()), qMakePair(-0.25, 10.25));
    QCOMPARE(rangeOf(plot.leftAxis()), qMakePair(-0.5, 20.5));
    QVERIFY(!plot.leftAxis().autoMax());
}

void TestPlotWin::axisPropertiesDialog() {
    PlotWindow* child = plotWithPoints(*main_, 3, 0, 10);
    XYPlot& plot = *child->plot();
    AxisPropertiesDialog& dialog = *child->axisPropertiesDialog();
    QCOMPARE(dialog.axisIndexBox()->currentIndex(), 0);
    QCOMPARE(dialog.axisIndexBox()->count(), 4);
    // Starts at -1 so that the checks at the end fail if the function below never runs.
    int bottomTicks = -1;
    int bottomTicksWithoutLabels = -1;
    answers_->expect([&](QWidget*) {
        QCOMPARE(dialog.currentAxis(), &plot.bottomAxis());
        QCOMPARE(dialog.captionEdit()->text(), QString("X Axis"));
        QVERIFY(dialog.tickLabelsCheck()->isChecked() && !dialog.ticksCheck()->isChecked());
        bottomTicks = dialog.ticksCountEdit()->value();
        // The dialog has no OK step: a change goes to the axis at once, and the test reads the
        // axis back after each one.
        dialog.captionEdit()->setText("T");
        QCOMPARE(plot.bottomAxis().caption(), QString("T"));
        dialog.captionEdit()->setText("Time");
        QCOMPARE(plot.bottomAxis().caption(), QString("Time"));
        dialog.tickLabelsCheck()->click();
        QVERIFY(plot.bottomAxis().noTicksLabel());
        // Without labels there may be room for more ticks, so the number is read again and must
        // not have gone down.
        bottomTicksWithoutLabels = dialog.ticksCountEdit()->value();
        dialog.ticksCountEdit()->setValue(2);
        QCOMPARE(plot.bottomAxis().ticksCount(), 2);
        dialog.marginEdit()->setValue(30);
        QCOMPARE(plot.bottomAxis().margin(), 30);
        dialog.inversedCheck()->click();
        QVERIFY(plot.bottomAxis().inversed());

        // Choosing another axis loads its settings into the controls; index 3 is the right axis.
        dialog.axisIndexBox()->setCurrentIndex(3);
        QCOMPARE(dialog.currentAxis(), &plot.rightAxis());
        QVERIFY(!dialog.tickLabelsCheck()->isChecked() && !dialog.ticksCheck()->isChecked() &&
                !dialog.gridCheck()->isChecked());
        dialog.gridCheck()->click();
        QVERIFY(plot.rightAxis().gridStyle().visible);

        // The colour chooser: Cancel changes nothing, OK sets the plot's colour.
        const QColor before = plot.backgroundColor();
        // The chooser opens on top of the dialog that is being answered, so its own answer is
        // queued inside this function, just before the click that opens it.
        answers_->expect([&](QWidget* chooser) { chooser->close(); });
        dialog.backgroundColorButton()->click();
        QCOMPARE(plot.backgroundColor(), before);
        answers_->expect([&](QWidget*) {
            dialog.colorDialog()->setCurrentColor(Qt::red);
            dialog.colorDialog()->accept();
        });
        dialog.backgroundColorButton()->click();
        QCOMPARE(plot.backgroundColor(), QColor(Qt::red));

        // The font chooser: Cancel, or Esc in its font panel, changes
        // nothing; OK, or Enter in the panel, sets the plot's font and the
        // colour of its texts; it opens again with its own last choice.
        FontChooser& chooser = *dialog.fontChooser();
        QCOMPARE(chooser.currentColor(), QColor(Qt::black));
        const QFont fontBefore = plot.textFont();
        QListView* families = chooser.fontPanel()->findChild<QListView*>();
        QVERIFY(families);
        answers_->expect([&](QWidget*) { chooser.reject(); });
        dialog.fontButton()->click();
        // Red is picked and then dropped. The key goes to the list inside the font panel, so the
        // test also shows that Esc there reaches the chooser as a cancel.
        answers_->expect([&](QWidget*) {
            chooser.colorBox()->setCurrentIndex(chooser.colorBox()->findText("Red"));
            QTest::keyClick(families, Qt::Key_Escape);
        });
        dialog.fontButton()->click();
        QCOMPARE(plot.textFont(), fontBefore);
        QCOMPARE(plot.textColor(), QColor(Qt::black));
        answers_->expect([&](QWidget*) {
            QVERIFY(families->isVisible());
            QFont font = chooser.currentFont();
            font.setPointSize(14);
            font.setUnderline(true);
            chooser.setCurrentFont(font);
            chooser.colorBox()->setCurrentIndex(chooser.colorBox()->findText("Navy"));
            QTest::keyClick(families, Qt::Key_Return);
        });
        dialog.fontButton()->click();
        const QColor navy(0, 0, 128);
        QCOMPARE(plot.textFont().pointSize(), 14);
        QVERIFY(plot.textFont().underline());
        QCOMPARE(plot.textColor(), navy);
        // The colour must arrive at the axes themselves, both at the tick labels and at the
        // caption, and not just in the plot's own setting.
        QCOMPARE(plot.bottomAxis().native()->tickLabelColor(), navy);
        QCOMPARE(plot.leftAxis().native()->labelColor(), navy);
        answers_->expect([&](QWidget*) {
            QCOMPARE(chooser.currentColor(), navy);
            QCOMPARE(chooser.currentFont().pointSize(), 14);
            chooser.reject();
        });
        dialog.fontButton()->click();
        // Ends the outer dialog; without this the trigger() below would not return.
        dialog.closeButton()->click();
    });
    child->axisPropertiesAction()->trigger();
    QVERIFY(bottomTicks >= 2);
    QVERIFY(bottomTicksWithoutLabels >= bottomTicks);
    QCOMPARE(dialog.axisIndexBox()->currentIndex(), 3); // kept for the next use
}

void TestPlotWin::sPlotCommand() {
    // The dialog has the main window as parent but lives on the stack. It is destroyed at the end
    // of this test, before cleanup() deletes the main window, so it is not deleted twice.
    PlotDataDialog dialog(main_.get());
    bindSPlotCommand(*main_, dialog);
    QCOMPARE(dialog.plotLabel()->text(), QString("(s-plot )"));
    QAction* splot = main_->action("ProcessSPlotItem");

    // OK with nothing typed still sends a command, with an empty argument.
    answers_->expect([&](QWidget*) { dialog.okButton()->click(); });
    splot->trigger();
    answers_->expect([&](QWidget*) {
        // The preview follows the typing and leaves out the blanks around the text, while the
        // field keeps them. Cancel sends nothing, so the list of commands still has one entry.
        QTest::keyClicks(dialog.dataEdit(), "  x  ");
        QCOMPARE(dialog.plotLabel()->text(), QString("(s-plot x)"));
        dialog.cancelButton()->click();
    });
    splot->trigger();
    QCOMPARE(main_->sent, QStringList{"(s-plot )"});
    answers_->expect([&](QWidget*) {
        QCOMPARE(dialog.dataEdit()->text(), QString("  x  ")); // kept between uses
        // Tabs and line ends around the expression are cut off, and the blanks inside it stay:
        // "(s-plot (f 1 2))" is sent.
        dialog.dataEdit()->setText("\t(f 1 2)\r\n");
        dialog.okButton()->click();
    });
    splot->trigger();
    QCOMPARE(main_->sent, (QStringList{"(s-plot )", "(s-plot (f 1 2))"}));
}

// Supplies main() with a QApplication, which widgets need, and runs the slots. The moc file is
// included afterwards because a Q_OBJECT class defined in a .cpp file needs its generated code in
// the same unit.
QTEST_MAIN(TestPlotWin)
#include "tst_plotwin.moc"
