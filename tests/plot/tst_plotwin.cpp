// The plot window, plot capture and the plot dialogs as real widgets.
#include "AxisLmtsDlg.h"
#include "AxisPrptsDlg.h"
#include "FakeMain.h"
#include "FontChooser.h"
#include "PlotCapture.h"
#include "PlotDlg.h"
#include "PlotTestHelpers.h"
#include "PlotWin.h"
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

namespace {

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

// Closes the next message box and records its text.
QString* CatchMessage() {
    auto* text = new QString;
    AnswerModal([text](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            *text = box->text();
            box->accept();
        } else {
            modal->close();
        }
    });
    return text;
}

// A plot window with points (i, i) for i = 0..n-1 and both data axes fixed at
// the given range.
TPlotChild* PlotWithPoints(FakeMain& main, int n, double min, double max) {
    auto* child = new TPlotChild(main);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = i;
    child->QLine->Append(x.data(), x.data(), n);
    for (Axis* axis : {&child->XYPlot->BottomAxis(), &child->XYPlot->LeftAxis()}) {
        axis->SetMin(min);
        axis->SetMax(max);
    }
    child->XYPlot->Refresh();
    return child;
}

QPoint FieldPoint(XYPlot& plot, double x, double y) {
    return QPoint(qRound(plot.BottomAxis().PixelOf(x)), qRound(plot.LeftAxis().PixelOf(y)));
}

void Drag(QWidget* widget, Qt::KeyboardModifiers keys, QPoint from, QPoint to) {
    QTest::mousePress(widget, Qt::LeftButton, keys, from);
    QTest::mouseMove(widget, (from + to) / 2);
    QTest::mouseMove(widget, to);
    QTest::mouseRelease(widget, Qt::LeftButton, keys, to);
}

QPair<double, double> Range(const Axis& axis) {
    return {axis.Min(), axis.Max()};
}

} // namespace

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
    void axisLimitsCancelAndFit();
    void axisPropertiesDialog();
    void sPlotCommand();

private:
    std::unique_ptr<FakeMain> main_;
    QTemporaryDir dir_;
};

void TestPlotWin::init() {
    main_ = std::make_unique<FakeMain>();
    main_->show();
}

void TestPlotWin::cleanup() {
    main_.reset();
}

void TestPlotWin::captureOpensWindowAtPrompt() {
    const QString path = WriteFile(dir_, "points 1.dat", "1 2\r\n3 4\r\n5 6\r\n");
    PlotCapture capture(*main_, nullptr);
    QVERIFY(capture.TimerPlot->isActive());
    QCOMPARE(capture.TimerPlot->interval(), 100);
    main_->ready = false;
    capture.ScanPlotMessages("s-plot: writing " + path);
    QCOMPARE(capture.PlotCaptureState(), 0);
    capture.ScanPlotMessages("s-plot: writing " + path + " ...");
    capture.ScanPlotMessages("5 points from 0 to 1");
    QCOMPARE(capture.PlotCaptureState(), 2);
    QCOMPARE(capture.PlotFileName(), path);

    QTest::qWait(300); // busy interpreter: no window yet
    QVERIFY(main_->DocumentArea()->subWindowList().isEmpty());
    main_->menuEnabled = true;
    main_->ready = true;
    QTRY_COMPARE_WITH_TIMEOUT(main_->DocumentArea()->subWindowList().size(), 1, 2000);
    QCOMPARE(capture.PlotCaptureState(), 0);

    auto* child = qobject_cast<TPlotChild*>(main_->DocumentArea()->subWindowList().front());
    QVERIFY(child);
    QCOMPARE(child->windowTitle(), "Plot Window 1 - " + path);
    QCOMPARE(main_->DocumentArea()->activeSubWindow(), child);
    QCOMPARE(child->QLine->Count(), 4); // three pairs and one (0, 0) for the missing two
    QCOMPARE(child->QLine->YExtent().max, 6.0);
    QCOMPARE(child->QLine->XExtent().min, 0.0);
    QVERIFY(!main_->menuEnabled);
}

void TestPlotWin::captionCountsEveryChildWindow() {
    const QString path = WriteFile(dir_, "a.dat", "1 2\n");
    for (int i = 0; i < 2; ++i)
        main_->DocumentArea()->addSubWindow(new QWidget)->show();
    PlotCapture capture(*main_, nullptr);
    TPlotChild* child = capture.CreatePlotChild(path, 1);
    QCOMPARE(child->windowTitle(), "Plot Window 3 - " + path);
}

void TestPlotWin::missingFileShowsBox() {
    PlotCapture capture(*main_, nullptr);
    capture.ScanPlotMessages("s-plot: writing  ...");
    QCOMPARE(capture.PlotFileName(), QString());
    capture.ScanPlotMessages("3 points from 0 to 1");
    std::unique_ptr<QString> text(CatchMessage());
    QTRY_COMPARE_WITH_TIMEOUT(*text,
                              QString("Can not find the file \rPlease make sure it is correctly "
                                      "generated."),
                              2000);
    QCOMPARE(capture.PlotCaptureState(), 0);
    QVERIFY(main_->DocumentArea()->subWindowList().isEmpty());
}

void TestPlotWin::hugeCountIsRefused() {
    const QString path = WriteFile(dir_, "big.dat", "1 2\n");
    PlotCapture capture(*main_, nullptr);
    capture.ScanPlotMessages("s-plot: writing " + path + " ...");
    capture.ScanPlotMessages("2147483647 points from 0 to 1");
    std::unique_ptr<QString> text(CatchMessage());
    QTRY_VERIFY_WITH_TIMEOUT(text->contains("2147483647"), 2000);
    QCOMPARE(capture.PlotCaptureState(), 0);
    QVERIFY(main_->DocumentArea()->subWindowList().isEmpty());

    // The capture goes on: the next announcement is taken.
    capture.ScanPlotMessages("s-plot: writing " + path + " ...");
    capture.ScanPlotMessages("1 points from 0 to 1");
    QTRY_COMPARE_WITH_TIMEOUT(main_->DocumentArea()->subWindowList().size(), 1, 2000);
}

void TestPlotWin::malformedNumberKeepsEmptyWindow() {
    const QString path = WriteFile(dir_, "bad.dat", "1 2\n1.5,2.5 3\n");
    PlotCapture capture(*main_, nullptr);
    capture.ScanPlotMessages("s-plot: writing " + path + " ...");
    capture.ScanPlotMessages("2 points from 0 to 1");
    std::unique_ptr<QString> text(CatchMessage());
    QTRY_COMPARE_WITH_TIMEOUT(*text, QString("Invalid numeric input."), 2000);
    QCOMPARE(main_->DocumentArea()->subWindowList().size(), 1);
    auto* child = qobject_cast<TPlotChild*>(main_->DocumentArea()->subWindowList().front());
    QCOMPARE(child->windowTitle(), "Plot Window 1 - " + path);
    QCOMPARE(child->QLine->Count(), 0);
    QCOMPARE(capture.PlotCaptureState(), 0);
}

void TestPlotWin::newWindowSettings() {
    auto* child = new TPlotChild(*main_);
    XYPlot& plot = *child->XYPlot;
    QCOMPARE(child->size(), QSize(548, 353));
    QVERIFY(child->isVisible());
    QCOMPARE(child->StatusPanel0->text(), QString());
    QCOMPARE(child->StatusPanel1->text(),
             QString("Shift+Drag to Zoom; Ctrl+Drag to Pan;Shift+Click to Restore; Right Click "
                     "to Menu"));
    QCOMPARE(plot.statusTip(), child->StatusPanel1->text());
    QVERIFY(plot.toolTip().isEmpty());
    QCOMPARE(plot.LeftAxis().Caption(), QString("Y Axis"));
    QCOMPARE(plot.TopAxis().Caption(), QString("     "));
    QVERIFY(plot.LeftAxis().AutoMin() && plot.BottomAxis().AutoMax());
    QCOMPARE(Range(plot.RightAxis()), qMakePair(0.0, 10.0));
    QVERIFY(plot.RightAxis().NoTicksLabel() && !plot.RightAxis().GridAttr().visible);
    QCOMPARE(plot.SeriesCount(), 1);
    QCOMPARE(child->QLine->PointAttr().kind, PointKind::Ellipse);
    QVERIFY(child->mShowpointsPopup->isChecked() && child->mShowlinesPopup->isChecked());
    QVERIFY(!child->mCustomdrawpointPopup->isChecked());
    QVERIFY(child->mZBPopup->isChecked());
    QCOMPARE(child->mShowpointsPopup->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F2));
    QCOMPARE(child->mCustomdrawpointPopup->statusTip(),
             QString("Use custom procedure to draw points"));
    QCOMPARE(child->PointImageList.front().size(), QSize(16, 16));
    QVERIFY(child->BGImage.width() > 0 && child->BGImage.height() > 0);
}

void TestPlotWin::axisFitsDataWithMargin() {
    auto* child = new TPlotChild(*main_);
    const double x[] = {0, 10, 4};
    const double y[] = {-2, 2, 0};
    child->QLine->Append(x, y, 0); // nothing for n = 0
    QCOMPARE(child->QLine->Count(), 0);
    child->QLine->Append(x, y, 3);
    QCOMPARE(Range(child->XYPlot->BottomAxis()), qMakePair(-0.25, 10.25));
    QCOMPARE(Range(child->XYPlot->LeftAxis()), qMakePair(-2.1, 2.1));
    QCOMPARE(Range(child->XYPlot->TopAxis()), qMakePair(0.0, 10.0));
    // The ticks drawn are what the axis reports, at most 21.
    child->XYPlot->Refresh();
    QCOMPARE(child->XYPlot->LeftAxis().TicksCount(), child->XYPlot->yAxis->tickVector().size());
    child->XYPlot->LeftAxis().SetTicksCount(100);
    QVERIFY(child->XYPlot->LeftAxis().TicksCount() <= 21);
}

void TestPlotWin::coordinateReadout() {
    TPlotChild* child = PlotWithPoints(*main_, 3, 0, 10);
    XYPlot& plot = *child->XYPlot;
    const QRect field = plot.FieldRect();
    QTest::mouseClick(&plot, Qt::LeftButton, Qt::NoModifier, field.bottomLeft());
    const QString text = child->StatusPanel0->text();
    QVERIFY2(QRegularExpression(R"(^ X= +0\.0\d{3}  Y= +0\.\d{4}$)").match(text).hasMatch(),
             qPrintable(text));

    // The right button updates the readout too, and opens the menu.
    const QPoint middle = FieldPoint(plot, 5, 5);
    QTest::mousePress(&plot, Qt::RightButton, Qt::NoModifier, middle);
    QTest::mouseRelease(&plot, Qt::RightButton, Qt::NoModifier, middle);
    QVERIFY(child->StatusPanel0->text().startsWith(" X= 5.0"));
    QTRY_VERIFY(child->PopupMenu->isVisible());
    child->PopupMenu->close();
}

void TestPlotWin::labelOnEveryFourthPointInside() {
    TPlotChild* child = PlotWithPoints(*main_, 10, -1, 10);
    QList<int> labelled;
    QList<int> drawn;
    child->QLine->OnDrawCustomPoint = [&](XYLine& series, QPainter& canvas, double xv, double yv,
                                          int x, int y) {
        child->QLineDrawCustomPoint(series, canvas, xv, yv, x, y);
        drawn.append(int(xv));
        if (TPlotChild::PointLabelCounter == 0)
            labelled.append(int(xv));
    };
    child->mCustomdrawpointPopup->trigger();
    QCOMPARE(child->QLine->PointAttr().kind, PointKind::Custom);
    child->XYPlot->Refresh();
    QCOMPARE(drawn.size(), 10);
    QCOMPARE(labelled, (QList<int>{3, 7}));

    // The label really is drawn: the point fill shows above the fourth point,
    // and its text is in the colour of the plot's font.
    const QPoint fourth = FieldPoint(*child->XYPlot, 3, 3);
    const auto labelShows = [&](const QColor& color) {
        const QImage image = child->XYPlot->RenderImage();
        for (int dy = 14; dy < 24; ++dy)
            for (int dx = 0; dx < 30; ++dx)
                if (image.pixelColor(fourth + QPoint(dx, -dy)) == color)
                    return true;
        return false;
    };
    QVERIFY(labelShows(Qt::yellow));
    QVERIFY(!labelShows(Qt::red));
    child->XYPlot->SetFontColor(Qt::red);
    QVERIFY(labelShows(Qt::red));

    // Only points inside the field count.
    drawn.clear();
    labelled.clear();
    child->XYPlot->BottomAxis().SetMin(4.5);
    child->XYPlot->Refresh();
    QCOMPARE(drawn, (QList<int>{5, 6, 7, 8, 9}));
    QCOMPARE(labelled, (QList<int>{8}));

    // Hidden points are not custom-drawn either.
    drawn.clear();
    child->mShowpointsPopup->trigger();
    child->XYPlot->Refresh();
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
    auto* child = new TPlotChild(*main_);
    std::vector<double> x, y;
    unsigned state = 12345;
    for (int i = 0; i < 600; ++i) {
        state = state * 1103515245u + 12345u;
        x.push_back((state >> 8) % 1000 / 100.0);
        state = state * 1103515245u + 12345u;
        y.push_back(i < 300 ? (state >> 8) % 1000 / 100.0 : 5.0 + (i % 7) * 0.01);
    }
    child->QLine->Append(x.data(), y.data(), int(x.size()));
    for (Axis* axis : {&child->XYPlot->BottomAxis(), &child->XYPlot->LeftAxis()}) {
        axis->SetMin(1);
        axis->SetMax(9);
    }
    if (custom)
        child->mCustomdrawpointPopup->trigger();
    XYPlot& plot = *child->XYPlot;
    const QImage stamped = plot.RenderImage();
    plot.SetStampedPoints(false);
    const QImage direct = plot.RenderImage();
    QCOMPARE(stamped.size(), direct.size());
    int differing = 0;
    for (int row = 0; row < stamped.height(); ++row)
        for (int col = 0; col < stamped.width(); ++col)
            differing += stamped.pixel(col, row) != direct.pixel(col, row);
    QCOMPARE(differing, 0);
}

void TestPlotWin::zoomVetoAndRestore() {
    TPlotChild* child = PlotWithPoints(*main_, 11, 0, 10);
    XYPlot& plot = *child->XYPlot;
    Drag(&plot, Qt::ShiftModifier, FieldPoint(plot, 2, 8), FieldPoint(plot, 6, 4));
    QCOMPARE(qRound(plot.BottomAxis().Min()), 2);
    QCOMPARE(qRound(plot.BottomAxis().Max()), 6);
    QCOMPARE(qRound(plot.LeftAxis().Min()), 4);
    QCOMPARE(qRound(plot.LeftAxis().Max()), 8);
    QCOMPARE(Range(plot.RightAxis()), qMakePair(0.0, 10.0));
    QCOMPARE(Range(plot.TopAxis()), qMakePair(0.0, 10.0));

    // A second zoom, then Shift+click brings back the ranges from before the first.
    plot.Refresh();
    Drag(&plot, Qt::ShiftModifier, FieldPoint(plot, 3, 7), FieldPoint(plot, 4, 5));
    QVERIFY(plot.BottomAxis().Max() < 5);
    QTest::mouseClick(&plot, Qt::LeftButton, Qt::ShiftModifier, FieldPoint(plot, 3.5, 6));
    QCOMPARE(Range(plot.BottomAxis()), qMakePair(0.0, 10.0));
    QCOMPARE(Range(plot.LeftAxis()), qMakePair(0.0, 10.0));

    // Zooming on the horizontal only leaves the left axis alone.
    plot.Refresh();
    child->mZHPopup->trigger();
    QVERIFY(child->mZHPopup->isChecked() && !child->mZBPopup->isChecked());
    Drag(&plot, Qt::ShiftModifier, FieldPoint(plot, 2, 8), FieldPoint(plot, 6, 4));
    QCOMPARE(qRound(plot.BottomAxis().Max()), 6);
    QCOMPARE(Range(plot.LeftAxis()), qMakePair(0.0, 10.0));
}

void TestPlotWin::zoomNoneStillPans() {
    TPlotChild* child = PlotWithPoints(*main_, 11, 0, 10);
    XYPlot& plot = *child->XYPlot;
    child->mZNPopup->trigger();
    QCOMPARE(plot.Zoom(), ZoomPanDirection::None);
    Drag(&plot, Qt::ShiftModifier, FieldPoint(plot, 2, 8), FieldPoint(plot, 6, 4));
    QCOMPARE(Range(plot.BottomAxis()), qMakePair(0.0, 10.0));

    const QPoint from = FieldPoint(plot, 5, 5);
    const QPoint via = FieldPoint(plot, 4, 5);
    const QPoint to = FieldPoint(plot, 3, 5);
    QTest::mousePress(&plot, Qt::LeftButton, Qt::ControlModifier, from);
    QTest::mouseMove(&plot, via);
    QCOMPARE(plot.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(&plot, to);
    QTest::mouseRelease(&plot, Qt::LeftButton, Qt::ControlModifier, to);
    QCOMPARE(plot.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(qRound(plot.BottomAxis().Min()), 2);
    QCOMPARE(qRound(plot.BottomAxis().Max()), 12);
    QCOMPARE(qRound(plot.TopAxis().Min()), 2); // panning moves every axis in its direction
    QCOMPARE(Range(plot.LeftAxis()), qMakePair(0.0, 10.0));
    QVERIFY(plot.BottomAxis().AutoMin() == false);
}

void TestPlotWin::menuSwitches() {
    TPlotChild* child = PlotWithPoints(*main_, 3, 0, 10);
    child->mShowlinesPopup->trigger();
    QVERIFY(!child->mShowlinesPopup->isChecked());
    QVERIFY(!child->QLine->LineAttr().visible);
    child->mShowpointsPopup->trigger();
    QVERIFY(!child->QLine->PointAttr().visible);
    child->mShowpointsPopup->trigger();
    QVERIFY(child->QLine->PointAttr().visible);
    child->mCustomdrawpointPopup->trigger();
    child->mCustomdrawpointPopup->trigger();
    QCOMPARE(child->QLine->PointAttr().kind, PointKind::Ellipse);
    for (auto [item, zoom] : {std::pair{child->mZVPopup, ZoomPanDirection::Vertical},
                              std::pair{child->mZBPopup, ZoomPanDirection::Both}}) {
        item->trigger();
        QCOMPARE(child->XYPlot->Zoom(), zoom);
        QCOMPARE(child->XYPlot->Pan(), ZoomPanDirection::Both);
    }

    // The keys work while the window has the focus.
    main_->activateWindow();
    child->XYPlot->setFocus();
    QTRY_VERIFY(child->XYPlot->hasFocus());
    QTest::keyClick(child->XYPlot, Qt::Key_F4, Qt::AltModifier);
    QCOMPARE(child->QLine->PointAttr().kind, PointKind::Custom);
}

void TestPlotWin::activationAndClosing() {
    auto* document = main_->DocumentArea()->addSubWindow(new QWidget);
    document->show();
    main_->DocumentArea()->setActiveSubWindow(document);
    auto* first = new TPlotChild(*main_);
    auto* second = new TPlotChild(*main_);
    main_->menuEnabled = true;
    main_->caretText = "Ln 1, Col 1";
    main_->modifiedPanel = true;
    main_->DocumentArea()->setActiveSubWindow(first);
    QVERIFY(!main_->menuEnabled);
    QCOMPARE(main_->caretText, QString());
    QVERIFY(!main_->modifiedPanel);

    QAction* close = main_->Action("FileCloseItem");
    QAction* closeAll = main_->Action("FileCloseAllItem");
    close->setEnabled(true);
    closeAll->setEnabled(true);
    delete document;
    QPointer<TPlotChild> closing(first);
    first->close();
    QTRY_VERIFY(!closing);
    QVERIFY(close->isEnabled() && closeAll->isEnabled()); // one of two closed

    main_->caretText = "x";
    main_->menuEnabled = true;
    second->close();
    QVERIFY(!close->isEnabled() && !closeAll->isEnabled());
    QCOMPARE(main_->caretText, QString());
    QVERIFY(!main_->menuEnabled);
}

void TestPlotWin::copiesHoldTheField() {
    TPlotChild* child = PlotWithPoints(*main_, 11, 0, 10);
    child->mCustomdrawpointPopup->trigger();
    child->mCopyPlotDIBPopup->trigger();
    const QImage image = QGuiApplication::clipboard()->image();
    QCOMPARE(image.size(), child->XYPlot->size());
    // The tiled field shows: a pale grey that is not the field's white.
    const QRect field = child->XYPlot->FieldRect();
    const QColor pale = image.pixelColor(field.left() + 3, field.top() + 3);
    QVERIFY(pale != QColor(Qt::white) && pale.lightness() > 220);
    // The ball is drawn at a point.
    const QColor ball = image.pixelColor(FieldPoint(*child->XYPlot, 5, 5));
    QVERIFY(ball.red() > 150 && ball.blue() < 120);

    child->mCopyPlotMFPopup->trigger();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data->data("image/svg+xml").contains("<svg"));
    QVERIFY(data->data("application/pdf").startsWith("%PDF"));
}

void TestPlotWin::axisLimitsDialog() {
    TPlotChild* child = PlotWithPoints(*main_, 3, 0, 10);
    XYPlot& plot = *child->XYPlot;
    plot.LeftAxis().SetMin(0.5);
    plot.LeftAxis().SetMax(2.5);
    TFAxisLmtsDlg& dialog = *child->AxisLmtsDlg;
    QCOMPARE(dialog.windowTitle(), QString("Set Axis Limits"));
    bool disabled = false;
    AnswerModal([&](QWidget*) {
        disabled = !dialog.rseMinY->isEnabled() && !dialog.rseMaxY->isEnabled();
        QCOMPARE(dialog.rseMinY->value(), 0);
        QCOMPARE(dialog.rseMaxY->value(), 2);
        dialog.cbAutoY->click();
        dialog.cbAutoX->click();
        dialog.rseMinX->setValue(20);
        dialog.rseMaxX->setValue(30);
        dialog.OKBtn->click();
    });
    child->mSetLimitsPopup->trigger();
    QVERIFY(disabled); // "Fit to data" starts checked, yet the fields are filled
    QCOMPARE(Range(plot.LeftAxis()), qMakePair(0.0, 2.0));
    QCOMPARE(Range(plot.BottomAxis()), qMakePair(10.0, 30.0));
    for (const Axis* axis : {&plot.LeftAxis(), &plot.BottomAxis()})
        QVERIFY(!axis->AutoMin() && !axis->AutoMax());

    // A field left without a whole number reads as 0.
    AnswerModal([&](QWidget*) {
        dialog.rseMinY->findChild<QLineEdit*>()->setText("-");
        dialog.rseMaxY->setValue(100);
        dialog.OKBtn->click();
    });
    child->mSetLimitsPopup->trigger();
    QCOMPARE(Range(plot.LeftAxis()), qMakePair(0.0, 100.0));
}

void TestPlotWin::axisLimitsCancelAndFit() {
    auto* child = new TPlotChild(*main_);
    const double x[] = {0, 10};
    const double y[] = {0, 20};
    child->QLine->Append(x, y, 2);
    XYPlot& plot = *child->XYPlot;
    plot.Refresh();
    TFAxisLmtsDlg& dialog = *child->AxisLmtsDlg;

    AnswerModal([&](QWidget*) { dialog.CancelBtn->click(); });
    child->mSetLimitsPopup->trigger();
    QVERIFY(plot.LeftAxis().AutoMin() && plot.BottomAxis().AutoMax());

    // First use after a zoom: the flags are still set, so OK keeps the zoom.
    Drag(&plot, Qt::ShiftModifier, FieldPoint(plot, 2, 15), FieldPoint(plot, 6, 5));
    const QPair<double, double> zoomed = Range(plot.BottomAxis());
    AnswerModal([&](QWidget*) { dialog.OKBtn->click(); });
    child->mSetLimitsPopup->trigger();
    QCOMPARE(Range(plot.BottomAxis()), zoomed);
    QVERIFY(!plot.BottomAxis().AutoMin());

    // At the next use "Fit to data" refits, with the margin.
    AnswerModal([&](QWidget*) { dialog.OKBtn->click(); });
    child->mSetLimitsPopup->trigger();
    QCOMPARE(Range(plot.BottomAxis()), qMakePair(-0.25, 10.25));
    QCOMPARE(Range(plot.LeftAxis()), qMakePair(-0.5, 20.5));
    QVERIFY(!plot.LeftAxis().AutoMax());
}

void TestPlotWin::axisPropertiesDialog() {
    TPlotChild* child = PlotWithPoints(*main_, 3, 0, 10);
    XYPlot& plot = *child->XYPlot;
    TFAxisPrptsDlg& dialog = *child->AxisPrptsDlg;
    QCOMPARE(dialog.AIndex->currentIndex(), 0);
    QCOMPARE(dialog.AIndex->count(), 4);
    int bottomTicks = -1;
    int bottomTicksWithoutLabels = -1;
    AnswerModal([&](QWidget*) {
        QCOMPARE(dialog.CurrentAxis(), &plot.BottomAxis());
        QCOMPARE(dialog.ACaption->text(), QString("X Axis"));
        QVERIFY(dialog.TLShow->isChecked() && !dialog.TShow->isChecked());
        bottomTicks = dialog.TCount->value();
        dialog.ACaption->setText("T");
        QCOMPARE(plot.BottomAxis().Caption(), QString("T"));
        dialog.ACaption->setText("Time");
        QCOMPARE(plot.BottomAxis().Caption(), QString("Time"));
        dialog.TLShow->click();
        QVERIFY(plot.BottomAxis().NoTicksLabel());
        bottomTicksWithoutLabels = dialog.TCount->value();
        dialog.TCount->setValue(2);
        QCOMPARE(plot.BottomAxis().TicksCount(), 2);
        dialog.Mrgn->setValue(30);
        QCOMPARE(plot.BottomAxis().Margin(), 30);
        dialog.Invrs->click();
        QVERIFY(plot.BottomAxis().Inversed());

        dialog.AIndex->setCurrentIndex(3);
        QCOMPARE(dialog.CurrentAxis(), &plot.RightAxis());
        QVERIFY(!dialog.TLShow->isChecked() && !dialog.TShow->isChecked() &&
                !dialog.GShow->isChecked());
        dialog.GShow->click();
        QVERIFY(plot.RightAxis().GridAttr().visible);

        // The colour chooser: Cancel changes nothing, OK sets the plot's colour.
        const QColor before = plot.Color();
        AnswerModal([&](QWidget* chooser) { chooser->close(); });
        dialog.BGCBtn->click();
        QCOMPARE(plot.Color(), before);
        AnswerModal([&](QWidget*) {
            dialog.ColorDialog->setCurrentColor(Qt::red);
            dialog.ColorDialog->accept();
        });
        dialog.BGCBtn->click();
        QCOMPARE(plot.Color(), QColor(Qt::red));

        // The font chooser: Cancel, or Esc in its font panel, changes
        // nothing; OK, or Enter in the panel, sets the plot's font and the
        // colour of its texts; it opens again with its own last choice.
        TFontChooser& chooser = *dialog.FontDialog;
        QCOMPARE(chooser.CurrentColor(), QColor(Qt::black));
        const QFont fontBefore = plot.Font();
        QListView* families = chooser.FontPanel->findChild<QListView*>();
        QVERIFY(families);
        AnswerModal([&](QWidget*) { chooser.reject(); });
        dialog.FontBtn->click();
        AnswerModal([&](QWidget*) {
            chooser.ColorBox->setCurrentIndex(chooser.ColorBox->findText("Red"));
            QTest::keyClick(families, Qt::Key_Escape);
        });
        dialog.FontBtn->click();
        QCOMPARE(plot.Font(), fontBefore);
        QCOMPARE(plot.FontColor(), QColor(Qt::black));
        AnswerModal([&](QWidget*) {
            QVERIFY(families->isVisible());
            QFont font = chooser.CurrentFont();
            font.setPointSize(14);
            font.setUnderline(true);
            chooser.SetCurrentFont(font);
            chooser.ColorBox->setCurrentIndex(chooser.ColorBox->findText("Navy"));
            QTest::keyClick(families, Qt::Key_Return);
        });
        dialog.FontBtn->click();
        const QColor navy(0, 0, 128);
        QCOMPARE(plot.Font().pointSize(), 14);
        QVERIFY(plot.Font().underline());
        QCOMPARE(plot.FontColor(), navy);
        QCOMPARE(plot.BottomAxis().Native()->tickLabelColor(), navy);
        QCOMPARE(plot.LeftAxis().Native()->labelColor(), navy);
        AnswerModal([&](QWidget*) {
            QCOMPARE(chooser.CurrentColor(), navy);
            QCOMPARE(chooser.CurrentFont().pointSize(), 14);
            chooser.reject();
        });
        dialog.FontBtn->click();
        dialog.CloseBtn->click();
    });
    child->mAxispropertiesPopup->trigger();
    QVERIFY(bottomTicks >= 2);
    QVERIFY(bottomTicksWithoutLabels >= bottomTicks);
    QCOMPARE(dialog.AIndex->currentIndex(), 3); // kept for the next use
}

void TestPlotWin::sPlotCommand() {
    TPlotDataDlg dialog(main_.get());
    BindSPlotCommand(*main_, dialog);
    QCOMPARE(dialog.LabelPlot->text(), QString("(s-plot )"));
    QAction* splot = main_->Action("ProcessSPlotItem");

    AnswerModal([&](QWidget*) { dialog.OKBtn->click(); });
    splot->trigger();
    AnswerModal([&](QWidget*) {
        QTest::keyClicks(dialog.EditData, "  x  ");
        QCOMPARE(dialog.LabelPlot->text(), QString("(s-plot x)"));
        dialog.CancelBtn->click();
    });
    splot->trigger();
    QCOMPARE(main_->sent, QStringList{"(s-plot )"});
    AnswerModal([&](QWidget*) {
        QCOMPARE(dialog.EditData->text(), QString("  x  ")); // kept between uses
        dialog.EditData->setText("\t(f 1 2)\r\n");
        dialog.OKBtn->click();
    });
    splot->trigger();
    QCOMPARE(main_->sent, (QStringList{"(s-plot )", "(s-plot (f 1 2))"}));
}

QTEST_MAIN(TestPlotWin)
#include "tst_plotwin.moc"
