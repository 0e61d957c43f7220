#pragma once

#include <QtGlobal>

class OutputLines;
class QPlainTextEdit;

// Brings the pane widget in line with the pane's lines. Only lines that
// survive the cap reach the widget: lines cut from the model are cut from the
// widget, changed lines at the end are rewritten, and new lines are added.
// Each catch-up inserts at most a budget of characters, newest lines first, so
// the last line and the prompt show at once even after a flood of very long
// lines; older lines are filled in above them by the following catch-ups.
class OutputMemoSync {
public:
    OutputMemoSync(QPlainTextEdit& memo, OutputLines& lines);

    // Returns true when older lines are still missing at the top.
    bool Sync(qsizetype budget);

private:
    void RemoveTop(qsizetype count);
    void RemoveFrom(qsizetype widgetLine);
    void Clear();
    void AppendLines(qsizetype from, qsizetype to);
    void PrependLines(qsizetype from, qsizetype to);

    QPlainTextEdit& memo_;
    OutputLines& lines_;
    qsizetype top_ = 0;   // model index of the widget's first line
    qsizetype count_ = 0; // lines the widget holds
};
