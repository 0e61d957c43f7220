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
//
// A line that grows store by store is searched only where it grew: the first
// match in a line stays the first as text is added after it, so a store costs
// its new text plus a pattern's length, however long the line gets.
class PlotScanner {
public:
    // The line as it stands after a store; seen is how much of it the previous
    // call saw, 0 for a new line (which is searched whole).
    void scan(QStringView line, qsizetype seen = 0);

    // Takes a due plot (state 2 and back to 0); the file name and count are
    // what the two messages announced.
    bool takeDue(QString& fileName, int& count);

    int state() const { return state_; }
    const QString& fileName() const { return fileName_; }
    int pointCount() const { return pointCount_; }

private:
    // Forgets the searches made so far: the next call searches its line from
    // the start (a new line, or the same one under a new state).
    void restart();

    int state_ = 0;
    QString fileName_;
    int pointCount_ = 0;
    qsizetype from_ = 0;          // where the pending search resumes
    qsizetype announcement_ = -1; // state 0: the prefix found in this line
    bool countRefused_ = false;   // state 1: this line's count mark has no count
};

} // namespace sorvide::plot
