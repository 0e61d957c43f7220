#pragma once

#include <QtGlobal>

class QPlainTextEdit;

namespace sorvide::link {

class OutputLines;

// Brings the pane widget in line with the pane's lines. Only lines that
// survive the cap reach the widget: lines cut from the model are cut from the
// widget, changed lines at the end are rewritten, and new lines are added.
// Each catch-up inserts at most a budget of characters, newest lines first, so
// the last line and the prompt show at once even after a flood of very long
// lines; older lines are filled in above them by the following catch-ups.
class OutputPaneSync {
public:
    OutputPaneSync(QPlainTextEdit& memo, OutputLines& lines);

    // Returns true when older lines are still missing at the top.
    bool sync(qsizetype budget);

private:
    void removeTop(qsizetype count);
    void removeFrom(qsizetype widgetLine);
    void clear();
    void appendLines(qsizetype from, qsizetype to);
    void prependLines(qsizetype from, qsizetype to);

    QPlainTextEdit& pane_;
    OutputLines& lines_;
    qsizetype top_ = 0;   // model index of the widget's first line
    qsizetype count_ = 0; // lines the widget holds
};

} // namespace sorvide::link
