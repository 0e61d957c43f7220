#include "PlotCapture.h"

#include "AppError.h"
#include "MainWindowApi.h"
#include "PlotData.h"
#include "PlotWin.h"
#include "XYPlot.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMessageBox>
#include <QTimer>

PlotCapture::PlotCapture(MainWindowApi& main, QObject* parent)
    : QObject(parent), TimerPlot(new QTimer(this)), main_(main) {
    TimerPlot->setObjectName(QStringLiteral("TimerPlot"));
    TimerPlot->setInterval(100);
    connect(TimerPlot, &QTimer::timeout, this, &PlotCapture::TimerPlotTimer);
    TimerPlot->start();
}

void PlotCapture::ScanPlotMessages(const QString& lastLine) {
    scanner_.Scan(lastLine);
}

void PlotCapture::TimerPlotTimer() {
    if (scanner_.State() != 2 || !main_.InterpreterReady())
        return;
    QString fileName;
    int count = 0;
    scanner_.TakeDue(fileName, count);
    RunGuarded(main_.Window(), [&] { CreatePlotChild(fileName, count); });
}

void PlotCapture::ErrorMessage(const QString& text) {
    QMessageBox box(QMessageBox::Critical, tr("Error"), text, QMessageBox::Ok, main_.Window());
    box.setObjectName(QStringLiteral("PlotErrorBox"));
    box.exec();
}

TPlotChild* PlotCapture::CreatePlotChild(const QString& fileName, int count) {
    if (count > kMaxPlotPoints) {
        ErrorMessage(tr("Can not plot %1 points; a plot holds at most %2 points.")
                         .arg(count)
                         .arg(kMaxPlotPoints));
        return nullptr;
    }
    if (!QFileInfo(fileName).isFile()) {
        ErrorMessage(tr("Can not find the file ") + fileName + u'\r' +
                     tr("Please make sure it is correctly generated."));
        return nullptr;
    }
    auto* child = new TPlotChild(main_);
    QMdiArea* area = main_.DocumentArea();
    child->setWindowTitle(tr("Plot Window %1").arg(area->subWindowList().size()) +
                          QStringLiteral(" - ") + fileName);
    PlotPoints points = ReadPlotFile(fileName, count);
    child->QLine->Append(std::move(points.x), std::move(points.y));
    area->setActiveSubWindow(child);
    child->raise();
    return child;
}
