#pragma once

#include "PlotMessages.h"

#include <QObject>

class QTimer;

namespace sorvide::shell {
class MainWindowApi;
}

namespace sorvide::plot {

class PlotWindow;

// Watches the interpreter's output for plot announcements and opens a plot
// window for each once the interpreter is back at its prompt.
class PlotCapture : public QObject {
    Q_OBJECT
public:
    PlotCapture(shell::MainWindowApi& main, QObject* parent);

    // Runs after every store into the output pane, on the pane's last line as
    // it now stands; seen is how much of that line the previous call saw (0
    // for a new line).
    void scanPlotMessages(QStringView lastLine, qsizetype seen = 0);

    // Reads the data file and opens a plot window for it. A missing file or a
    // count beyond kMaxPlotPoints shows its error box and opens nothing; a
    // file that cannot be read throws AppError after the window is open.
    PlotWindow* createPlotWindow(const QString& fileName, int count);

    int plotCaptureState() const { return scanner_.state(); }
    const QString& plotFileName() const { return scanner_.fileName(); }
    int plotPointCount() const { return scanner_.pointCount(); }

private:
    QTimer* plotTimer_;

public:
    QTimer* plotTimer() const { return plotTimer_; }
    void plotTimerFired();

private:
    void errorMessage(const QString& text);

    shell::MainWindowApi& main_;
    PlotScanner scanner_;
};

} // namespace sorvide::plot
