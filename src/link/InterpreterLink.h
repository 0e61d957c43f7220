#pragma once

#include "InterpreterLocator.h"
#include "InterpreterSession.h"

#include <QObject>

namespace sorvide::shell {
class MainWindowApi;
}

namespace sorvide::link {

// The interpreter as the IDE holds it: the session and where its program is
// looked for. Creating the link starts the interpreter and the reader;
// destroying it kills the interpreter's process group and waits for the
// reader. An interpreter that cannot be started is said in an error box once
// the main window shows, and the IDE runs on without one.
class InterpreterLink : public QObject {
    Q_OBJECT
public:
    // The interpreter is looked for as search says; by default as this
    // process finds it from the start directory.
    InterpreterLink(shell::MainWindowApi& main, QObject* parent);
    InterpreterLink(shell::MainWindowApi& main, InterpreterSearch search, QObject* parent);

    InterpreterSession& session() { return session_; }
    const InterpreterSession& session() const { return session_; }

    // Process > Restart Interpreter: kills the interpreter if it runs and
    // starts it anew from where it was found; an interpreter never found is
    // looked for again.
    void restartInterpreter();

signals:
    // The session's lines have changed; now is set when the change must show
    // at once (a prompt, an echo, the end of the output).
    void linesChanged(bool now);

private:
    void start();

    shell::MainWindowApi& main_;
    InterpreterSearch search_;
    InterpreterSession session_;
};

} // namespace sorvide::link
