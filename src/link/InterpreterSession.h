#pragma once

#include "InterpreterOutput.h"
#include "InterpreterProcess.h"
#include "OutputBacklog.h"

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
//
// The link runs from start until the interpreter ends: its output ends or the
// process exits, whichever comes first. The end is shown in the pane and
// announced once the child is reaped; restart kills what runs and starts
// anew, any number of times.
class InterpreterSession : public QObject {
    Q_OBJECT
public:
    InterpreterSession(shell::MainWindowApi& main, QObject* parent);
    ~InterpreterSession() override;

    // Starts the interpreter, then the reader. Throws on failure; the session then
    // stays without an interpreter.
    void start(const QString& fileName);
    // Kills the interpreter's whole group if it runs, writes a separator line
    // and starts fileName anew. Throws as start does.
    void restart(const QString& fileName);
    // Kills the interpreter's group and stops the reader; nothing more
    // reaches the pane.
    void stop();

    // The program last started, empty before the first successful start.
    const QString& program() const { return program_; }
    // True from a successful start until the interpreter has ended.
    bool running() const { return running_; }

    bool interpreterReady() const { return output_.interpreterReady; }
    bool startNewLine() const { return output_.startNewLine; }
    void setStartNewLine() { output_.startNewLine = true; }

    // Writes every line followed by CR LF, cut at a NUL, and clears
    // interpreterReady. Never blocks: what the pipe does not take now is
    // written in order as it drains. Without a running interpreter nothing is
    // written (requireRunning). Throws the system error when the write fails
    // now.
    void writeToInterpreter(const QStringList& lines);
    // Says in the status bar that no interpreter runs and ends the command
    // silently (shell::SilentAbort), unless one runs.
    void requireRunning();
    // One byte on the key channel: 0, or the system's error code.
    int postKeyToInterpreter(unsigned char key);

    // showOutput's edit of the pane (the echo rule), shown at once.
    void echo(const QStringList& pendingEcho);

    // Called on the user-interface thread with the pane's last line after
    // every stored line, and how much of it the previous call saw: the call
    // point of the plot-message scanner.
    void setLineStoredHook(std::function<void(QStringView line, qsizetype seen)> hook);
    // ShowOutput, run by the reader's prompt unit.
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
    // Pieces of output read but not yet applied to the lines: at most
    // OutputBacklog::kPlaces, however fast the interpreter writes.
    int pendingPieces() const { return backlog_.pending(); }

    // The line written between two interpreters by restart.
    static QString separatorLine();

    // Bytes a piece holds at most when reads are joined into one.
    static constexpr qsizetype kPieceSize = qsizetype(1) << 18;

signals:
    // A new interpreter runs.
    void interpreterStarted();
    // The interpreter has ended and been reaped; notice is the line shown.
    void interpreterEnded(const QString& notice);
    // A text for the status bar.
    void statusNotice(const QString& text);

private:
    void outputThreadActivate(quint64 generation);
    // Hands a piece to the user-interface thread, in the backlog place of
    // ticket.
    void post(quint64 generation, int ticket, OutputBatch batch, bool ended);
    void applyPiece(const OutputBatch& batch, bool ended);
    void processExited();
    void finishReading();
    void checkEnded();
    void refresh(bool now);
    // Writes queued input; returns 0 or the system's error code.
    int drainInput();
    void inputWritable();
    QString endedText() const;

    shell::MainWindowApi& main_;
    InterpreterProcess process_;
    InterpreterOutput output_;
    OutputBacklog backlog_;
    std::jthread outputThread_; // the reader
    QSocketNotifier* inputNotifier_ = nullptr;
    QSocketNotifier* exitNotifier_ = nullptr;
    QByteArray queued_;
    qsizetype queuedOffset_ = 0;
    int stopRead_ = -1;
    int stopWrite_ = -1;
    // Units of an interpreter that has been replaced are dropped.
    quint64 generation_ = 0;
    QString program_;
    QString endNotice_;
    bool running_ = false;
    bool outputEnded_ = false;
    bool exited_ = false;
    std::function<void(bool)> refresh_;
};

} // namespace sorvide::link
