#pragma once

#include "InterpreterLocator.h"

#include <QDockWidget>

namespace sorvide::shell {
class MainWindowApi;
}

namespace sorvide::link {

class InterpreterSession;
class OutputView;

// The output window: the read-only pane showing what the interpreter prints,
// and the interpreter session it owns. Creating it starts the interpreter and
// the reader; destroying it kills the interpreter's process group. The pane
// paints the session's lines themselves, so it is complete as soon as a
// piece of output has been stored. Window > Clear Output empties it, and
// Window > Save Output As writes its lines to a file.
class OutputWindow : public QDockWidget {
    Q_OBJECT
public:
    // The interpreter is looked for as search says; by default as this
    // process finds it from the start directory.
    OutputWindow(shell::MainWindowApi& main, QWidget* parent);
    OutputWindow(shell::MainWindowApi& main, InterpreterSearch search, QWidget* parent);
    ~OutputWindow() override;

    InterpreterSession& session() { return *session_; }
    OutputView* pane() const { return pane_; }

    // Brings the pane in line with the session's lines.
    void refreshPane();
    void clearOutput();
    void saveOutputAs();
    // Kills the interpreter if it runs and starts it anew from where it was
    // found; an interpreter never found is looked for again.
    void restartInterpreter();

private:
    void buildForm();

    OutputView* pane_;
    shell::MainWindowApi& main_;
    InterpreterSearch search_;
    InterpreterSession* session_;
};

} // namespace sorvide::link
