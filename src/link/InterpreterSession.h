#pragma once

#include "InterpreterProcess.h"
#include "OutputLines.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <functional>

class MainWindowApi;
class QSocketNotifier;
class TSimpleThread;

// The link with the interpreter: the child process, the reader on its own
// thread, the pane's lines and the shared flags InterpreterReady and
// StartNewLine. Everything here but the reader's loop runs on the
// user-interface thread.
class InterpreterSession : public QObject {
    Q_OBJECT
public:
    InterpreterSession(MainWindowApi& main, QObject* parent);
    ~InterpreterSession() override;

    // StartInterpreter, then the reader. Throws on failure; the session then
    // stays without an interpreter and every write fails.
    void Start(const QString& fileName);

    bool InterpreterReady() const { return output_.interpreterReady; }
    bool StartNewLine() const { return output_.startNewLine; }
    void SetStartNewLine() { output_.startNewLine = true; }

    // Writes every line followed by CR LF, cut at a NUL, and clears
    // InterpreterReady. Never blocks: what the pipe does not take now is
    // written in order as it drains. Throws the system error when the write
    // fails now; a later failure is shown in the error box.
    void WriteToInterpreter(const QStringList& lines);
    // One byte on the key channel: 0, or the system's error code.
    int PostKeyToInterpreter(unsigned char key);

    // ShowOutput's edit of the pane (the echo rule), shown at once.
    void Echo(const QStringList& pendingEcho);

    // Called on the user-interface thread with the pane's last line after
    // every stored line: the call point of the plot-message scanner.
    void SetLineStoredHook(std::function<void(const QString&)> hook);
    // ShowOutput, run by the reader's prompt unit.
    void SetShowOutputHook(std::function<void()> hook);
    // Asks the pane to catch up with the lines; now is set when the change
    // must show at once (a prompt, an echo, the end of the output).
    void SetRefreshHook(std::function<void(bool now)> hook);

    const OutputLines& Lines() const { return output_.lines; }
    OutputLines& Lines() { return output_.lines; }
    // True once the interpreter's output has ended and its last line is stored.
    bool OutputEnded() const { return outputEnded_; }
    // Bytes handed over but not yet taken by the interpreter's input pipe.
    qsizetype QueuedInput() const { return queued_.size() - queuedOffset_; }

private:
    void OutputThreadActivate();
    void PostBatch(OutputBatch batch, bool ended);
    void ApplyPiece(const OutputBatch& batch, bool ended);
    void Refresh(bool now);
    // Writes queued input; returns 0 or the system's error code.
    int DrainInput();
    void InputWritable();

    MainWindowApi& main_;
    InterpreterProcess process_;
    InterpreterOutput output_;
    TSimpleThread* outputThread_;
    QSocketNotifier* inputNotifier_ = nullptr;
    QByteArray queued_;
    qsizetype queuedOffset_ = 0;
    int stopRead_ = -1;
    int stopWrite_ = -1;
    bool outputEnded_ = false;
    std::function<void(bool)> refresh_;
};
