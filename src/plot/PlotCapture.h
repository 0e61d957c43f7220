#pragma once

#include "PlotMessages.h"

#include <QObject>

class MainWindowApi;
class QTimer;
class TPlotChild;

// Watches the interpreter's output for plot announcements and opens a plot
// window for each once the interpreter is back at its prompt.
class PlotCapture : public QObject {
    Q_OBJECT
public:
    PlotCapture(MainWindowApi& main, QObject* parent);

    // Runs after every store into the output pane, on the pane's last line as
    // it now stands.
    void ScanPlotMessages(const QString& lastLine);

    // Reads the data file and opens a plot window for it. A missing file or a
    // count beyond kMaxPlotPoints shows its error box and opens nothing; a
    // file that cannot be read throws EAppError after the window is open.
    TPlotChild* CreatePlotChild(const QString& fileName, int count);

    int PlotCaptureState() const { return scanner_.State(); }
    const QString& PlotFileName() const { return scanner_.FileName(); }
    int PlotPointCount() const { return scanner_.PointCount(); }

    QTimer* TimerPlot;
    void TimerPlotTimer();

private:
    void ErrorMessage(const QString& text);

    MainWindowApi& main_;
    PlotScanner scanner_;
};
