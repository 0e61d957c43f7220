#pragma once

#include "InterpreterLocator.h"

#include <QDockWidget>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>

class QPlainTextEdit;

namespace sorvide::shell {
class MainWindowApi;
}

namespace sorvide::link {

class InterpreterSession;
class OutputPaneSync;

// The output window: the read-only pane pane showing what the
// interpreter prints, and the interpreter session it owns. Creating it starts
// the interpreter and the reader; destroying it kills the interpreter's
// process group.
class OutputWindow : public QDockWidget {
    Q_OBJECT
public:
    // Characters one step of a catch-up inserts at most, and the time after
    // which a catch-up yields to the rest of the user interface.
    static constexpr qsizetype kDrainBudget = 1 << 16;
    static constexpr qint64 kDrainSliceMs = 15;

    // The interpreter is looked for as search says; by default as this
    // process finds it from the start directory.
    OutputWindow(shell::MainWindowApi& main, QWidget* parent);
    OutputWindow(shell::MainWindowApi& main, InterpreterSearch search, QWidget* parent);
    ~OutputWindow() override;

    InterpreterSession& session() { return *session_; }

private:
    QPlainTextEdit* pane_;

public:
    QPlainTextEdit* pane() const { return pane_; }

    // Brings the pane in line with the lines now; otherwise on the drain timer.
    void refreshPane(bool now);
    // Kills the interpreter if it runs and starts it anew from where it was
    // found; an interpreter never found is looked for again.
    void restartInterpreter();

private:
    void buildForm();
    void drainOutput();

    shell::MainWindowApi& main_;
    InterpreterSearch search_;
    InterpreterSession* session_;
    std::unique_ptr<OutputPaneSync> paneSync_;
    QTimer drainTimer_;
    int drainInterval_ = 1;
};

} // namespace sorvide::link
