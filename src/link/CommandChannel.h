#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace sorvide::shell {
class MainWindowApi;
}

namespace sorvide::link {

class InterpreterSession;

// Every text the IDE sends to the interpreter besides the command pane's goes
// through sendCommand: echoed into the output pane after the prompt, then
// written. Holds the pending echo, the outgoing lines and the directory last
// announced, and binds the process controls to their commands.
class CommandChannel : public QObject {
    Q_OBJECT
public:
    CommandChannel(shell::MainWindowApi& main, InterpreterSession& session, QObject* parent);

    // Echo and write; throws AppError when the write fails (the echo stays).
    // Without a running interpreter nothing is echoed or written.
    void sendCommand(const QString& text);
    // Merges the pending echo into the output pane; nothing when it is empty.
    void showOutput();
    // Makes the given lines the pending echo and runs showOutput.
    void echoLines(const QStringList& lines);
    // Announces a directory unless it is the one last announced.
    void changeDirectory(const QString& dir);

    QString reportedDir() const { return reportedDir_; }
    InterpreterSession& session() { return session_; }

    // The process controls.
    void replaySound();
    void sendInfo();
    void sendFunctionKey(const QString& keyName);
    void sendBreak();
    void sendContinue();
    void sendTop();
    void sendUp();

private:
    void sendKey(unsigned char key);
    // The process controls work only while an interpreter runs.
    void enableProcessControls(bool enabled);

    shell::MainWindowApi& main_;
    InterpreterSession& session_;
    QStringList pendingEcho_;
    QStringList outgoingLines_;
    QString reportedDir_;
};

} // namespace sorvide::link
