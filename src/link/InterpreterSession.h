#pragma once

#include "InterpreterProcess.h"
#include "OutputLines.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <functional>
#include <thread>

class QSocketNotifier;

namespace sorvide::shell {
class MainWindowApi;
}

namespace sorvide::link {

// The link with the interpreter: the child process, the reader on its own
// thread, the pane's lines and the shared flags interpreterReady and
// startNewLine. Everything here but the reader's loop runs on the
// user-interface thread.
class InterpreterSession : public QObject {
    Q_OBJECT
public:
    InterpreterSession(shell::MainWindowApi& main, QObject* parent);
    ~InterpreterSession() override;

    // Starts the interpreter process, then the reader. Throws on failure; the session then
    // stays without an interpreter and every write fails.
    void start(const QString& fileName);

    bool interpreterReady() const { return output_.interpreterReady; }
    bool startNewLine() const { return output_.startNewLine; }
    void setStartNewLine() { output_.startNewLine = true; }

    // Writes every line followed by CR LF, cut at a NUL, and clears
    // interpreterReady. Never blocks: what the pipe does not take now is
    // written in order as it drains. Throws the system error when the write
    // fails now; a later failure is shown in the error box.
    void writeToInterpreter(const QStringList& lines);
    // One byte on the key channel: 0, or the system's error code.
    int postKeyToInterpreter(unsigned char key);

    // showOutput's edit of the pane (the echo rule), shown at once.
    void echo(const QStringList& pendingEcho);

    // Called on the user-interface thread with the pane's last line after
    // every stored line: the call point of the plot-message scanner.
    void setLineStoredHook(std::function<void(const QString&)> hook);
    // showOutput, run by the reader's prompt unit.
    void setShowOutputHook(std::function<void()> hook);
    // Asks the pane to catch up with the lines; now is set when the change
    // must show at once (a prompt, an echo, the end of the output).
    void setRefreshHook(std::function<void(bool now)> hook);

    const OutputLines& lines() const { return output_.lines; }
    OutputLines& lines() { return output_.lines; }
    // True once the interpreter's output has ended and its last line is stored.
    bool outputEnded() const { return outputEnded_; }
    // Bytes handed over but not yet taken by the interpreter's input pipe.
    qsizetype queuedInput() const { return queued_.size() - queuedOffset_; }

private:
    void outputThreadActivate();
    void postBatch(OutputBatch batch, bool ended);
    void applyPiece(const OutputBatch& batch, bool ended);
    void refresh(bool now);
    // Writes queued input; returns 0 or the system's error code.
    int drainInput();
    void inputWritable();

    shell::MainWindowApi& main_;
    InterpreterProcess process_;
    InterpreterOutput output_;
    std::jthread outputThread_; // the reader
    QSocketNotifier* inputNotifier_ = nullptr;
    QByteArray queued_;
    qsizetype queuedOffset_ = 0;
    int stopRead_ = -1;
    int stopWrite_ = -1;
    bool outputEnded_ = false;
    std::function<void(bool)> refresh_;
};

} // namespace sorvide::link
