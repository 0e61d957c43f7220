#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace sorvide::plot {

// Reads the count of a count line: optional blanks, an optional sign and
// decimal digits, nothing else, within 32 bits.
std::optional<int> parsePlotCount(QStringView text);

// The plot-capture state machine fed with the output pane's last line after
// every store. 0: idle; 1: a file name was taken, waiting for the count line;
// 2: name and count taken, a plot window is due.
class PlotScanner {
public:
    void scan(QStringView lastLine);

    // Takes a due plot (state 2 and back to 0); the file name and count are
    // what the two messages announced.
    bool takeDue(QString& fileName, int& count);

    int state() const { return state_; }
    const QString& fileName() const { return fileName_; }
    int pointCount() const { return pointCount_; }

private:
    int state_ = 0;
    QString fileName_;
    int pointCount_ = 0;
};

} // namespace sorvide::plot
