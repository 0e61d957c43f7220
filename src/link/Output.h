#pragma once

#include <QDockWidget>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>

class InterpreterSession;
class MainWindowApi;
class OutputMemoSync;
class QPlainTextEdit;

// The output window: the read-only pane OutputMemo showing what the
// interpreter prints, and the interpreter session it owns. Creating it starts
// the interpreter and the reader; destroying it kills the interpreter's
// process group.
class TOutputForm : public QDockWidget {
    Q_OBJECT
public:
    // Characters one step of a catch-up inserts at most, and the time after
    // which a catch-up yields to the rest of the user interface.
    static constexpr qsizetype kDrainBudget = 1 << 16;
    static constexpr qint64 kDrainSliceMs = 15;

    TOutputForm(MainWindowApi& main, QWidget* parent);
    ~TOutputForm() override;

    InterpreterSession& Session() { return *session_; }
    QPlainTextEdit* OutputMemo;

    // Brings the pane in line with the lines now; otherwise on the drain timer.
    void RefreshOutputMemo(bool now);

private:
    void FormCreate();
    void DrainOutput();

    MainWindowApi& main_;
    InterpreterSession* session_;
    std::unique_ptr<OutputMemoSync> memoSync_;
    QTimer drainTimer_;
    int drainInterval_ = 1;
};
