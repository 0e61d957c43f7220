/*
 * Turns plot announcements found in the interpreter's output into plot windows. Output lines feed
 * the scanner as they arrive, while a 100 ms timer polls it and opens a window only when an
 * announcement is due and the interpreter is ready. Until then the due announcement waits for a
 * later tick.
 */
#include "PlotCapture.h"

#include "AppError.h"
#include "ErrorBox.h"
#include "MainWindowApi.h"
#include "PlotData.h"
#include "PlotWindow.h"
#include "XYPlot.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMessageBox>
#include <QTimer>

namespace sorvide::plot {

PlotCapture::PlotCapture(shell::MainWindowApi& main, QObject* parent)
    : QObject(parent), plotTimer_(new QTimer(this)), main_(main) {
    plotTimer_->setObjectName(QStringLiteral("PlotTimer"));
    plotTimer_->setInterval(100);
    connect(plotTimer_, &QTimer::timeout, this, &PlotCapture::plotTimerFired);
    plotTimer_->start();
}

void PlotCapture::scanPlotMessages(QStringView lastLine, qsizetype seen) {
    scanner_.scan(lastLine, seen);
}

void PlotCapture::plotTimerFired() {
    if (scanner_.state() != 2 || !main_.interpreterReady())
        return;
    QString fileName;
    int count = 0;
    scanner_.takeDue(fileName, count);
    shell::runGuarded(main_.dialogParent(), [&] { createPlotWindow(fileName, count); });
}

void PlotCapture::errorMessage(const QString& text) {
    QMessageBox box(QMessageBox::Critical, tr("Error"), text, QMessageBox::Ok,
                    main_.dialogParent());
    box.setObjectName(QStringLiteral("PlotErrorBox"));
    box.exec();
}

PlotWindow* PlotCapture::createPlotWindow(const QString& fileName, int count) {
    // Checked before the file is looked at or a window made: 50,000,000 points pass, 50,000,001 do
    // not.
    if (count > kMaxPlotPoints) {
        errorMessage(tr("Can not plot %1 points; a plot holds at most %2 points.")
                         .arg(count)
                         .arg(kMaxPlotPoints));
        return nullptr;
    }
    if (!QFileInfo(fileName).isFile()) {
        errorMessage(tr("Can not find the file ") + fileName + u'\r' +
                     tr("Please make sure it is correctly generated."));
        return nullptr;
    }
    auto* child = new PlotWindow(main_);
    QMdiArea* area = main_.documentArea();
    // The number is the count of subwindows at this moment, not a lasting identity; it can repeat
    // after a window is closed.
    child->setWindowTitle(tr("Plot Window %1").arg(area->subWindowList().size()) +
                          QStringLiteral(" - ") + fileName);
    // If this throws, the lines below are skipped: the window stays without points and is not
    // activated here.
    PlotPoints points = readPlotFile(fileName, count);
    child->series()->append(std::move(points.x), std::move(points.y));
    area->setActiveSubWindow(child);
    child->raise();
    return child;
}

} // namespace sorvide::plot
