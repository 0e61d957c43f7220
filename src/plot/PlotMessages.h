#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Reads the count of a count line: optional blanks, an optional sign and
// decimal digits, nothing else, within 32 bits.
std::optional<int> ParsePlotCount(QStringView text);

// The plot-capture state machine fed with the output pane's last line after
// every store. 0: idle; 1: a file name was taken, waiting for the count line;
// 2: name and count taken, a plot window is due.
class PlotScanner {
public:
    void Scan(QStringView lastLine);

    // Takes a due plot (state 2 and back to 0); the file name and count are
    // what the two messages announced.
    bool TakeDue(QString& fileName, int& count);

    int State() const { return state_; }
    const QString& FileName() const { return fileName_; }
    int PointCount() const { return pointCount_; }

private:
    int state_ = 0;
    QString fileName_;
    int pointCount_ = 0;
};
