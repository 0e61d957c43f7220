/*
 * Sends commands to the interpreter and shows each in the output pane first. Menu actions and
 * directory changes end in sendCommand, which checks the session, merges the echo into the pane
 * and then writes the lines. The pending echo is shared with the hook given to the session, and
 * whichever path runs showOutput first empties it. Signals from the session switch the process
 * controls on and off.
 */
#include "CommandChannel.h"

#include "CommandHistory.h"
#include "InterpreterSession.h"
#include "MainWindowApi.h"
#include "StringList.h"

#include <QAction>
#include <QDir>
#include <QKeySequence>

namespace sorvide::link {

namespace {
constexpr unsigned char kBreakKey = 7;
constexpr unsigned char kTopKey = 3;
} // namespace

CommandChannel::CommandChannel(shell::MainWindowApi& main, InterpreterSession& session,
                               QObject* parent)
    : QObject(parent), main_(main), session_(session), reportedDir_(QDir::currentPath()) {
    // The session can ask for the pending echo through this hook.
    session_.setShowOutputHook([this] { showOutput(); });
    QWidget* window = main_.dialogParent();
    shell::bindCommand(main_.action(QStringLiteral("ProcessReplayItem")), window,
                       [this] { replaySound(); });
    shell::bindCommand(main_.action(QStringLiteral("ProcessInfoItem")), window,
                       [this] { sendInfo(); });
    for (int key = 2; key <= 12; ++key) {
        QAction* action = main_.action(QStringLiteral("KeysF%1Item").arg(key));
        // The key name is read from the shortcut when the action fires, so it follows a changed
        // shortcut. PortableText keeps it untranslated: F5 sends "(F5)" in every interface
        // language.
        shell::bindCommand(action, window, [this, action] {
            sendFunctionKey(action->shortcut().toString(QKeySequence::PortableText));
        });
    }
    shell::bindCommand(main_.action(QStringLiteral("ProcessBreakItem")), window,
                       [this] { sendBreak(); });
    shell::bindCommand(main_.action(QStringLiteral("ProcessContinueItem")), window,
                       [this] { sendContinue(); });
    shell::bindCommand(main_.action(QStringLiteral("ProcessTopItem")), window,
                       [this] { sendTop(); });
    shell::bindCommand(main_.action(QStringLiteral("ProcessUpItem")), window, [this] { sendUp(); });

    connect(&session_, &InterpreterSession::interpreterStarted, this, [this] {
        // A new interpreter starts in the IDE's own current directory.
        reportedDir_ = QDir::currentPath();
        enableProcessControls(true);
    });
    connect(&session_, &InterpreterSession::interpreterEnded, this,
            [this] { enableProcessControls(false); });
    // The session may already be running, in which case its start signal came before this object
    // was connected.
    enableProcessControls(session_.running());
}

// Every name listed here must be an action of the main window, since each result is used directly.
// The function keys run from F2 to F12, as in the constructor.
void CommandChannel::enableProcessControls(bool enabled) {
    static const char* const controls[] = {
        "ProcessReplayItem", "ProcessInfoItem",     "ProcessSPlotItem", "ProcessFuncKeysItem",
        "ProcessBreakItem",  "ProcessContinueItem", "ProcessTopItem",   "ProcessUpItem"};
    for (const char* name : controls)
        main_.action(QString::fromLatin1(name))->setEnabled(enabled);
    for (int key = 2; key <= 12; ++key)
        main_.action(QStringLiteral("KeysF%1Item").arg(key))->setEnabled(enabled);
}

void CommandChannel::sendCommand(const QString& text) {
    // This check has to precede the append; otherwise a refused command would stay in the pending
    // echo and show up with the next one.
    session_.requireRunning();
    pendingEcho_.append(text);
    showOutput();
    outgoingLines_ = shell::StringList::split(text);
    session_.writeToInterpreter(outgoingLines_);
}

void CommandChannel::showOutput() {
    if (pendingEcho_.isEmpty())
        return;
    session_.echo(pendingEcho_);
    pendingEcho_.clear();
    // What the interpreter prints next must begin its own line instead of continuing the echoed
    // command.
    session_.setStartNewLine();
}

void CommandChannel::echoLines(const QStringList& lines) {
    // This replaces an echo still pending instead of adding to it. An empty list shows nothing,
    // and the new-line flag is then left as it was.
    pendingEcho_ = lines;
    showOutput();
}

void CommandChannel::changeDirectory(const QString& dir) {
    // The texts are compared as they stand, so a different spelling of the same directory is
    // announced again.
    if (dir == reportedDir_)
        return;
    reportedDir_ = dir;
    sendCommand(shell::CommandText::setdirCommandText(dir));
}

void CommandChannel::replaySound() {
    sendCommand(QStringLiteral("(r)"));
}

void CommandChannel::sendInfo() {
    sendCommand(QStringLiteral("(info)"));
}

void CommandChannel::sendFunctionKey(const QString& keyName) {
    sendCommand(u'(' + keyName + u')');
}

void CommandChannel::sendContinue() {
    sendCommand(QStringLiteral("(continue)"));
}

void CommandChannel::sendUp() {
    sendCommand(QStringLiteral("(up)"));
}

void CommandChannel::sendKey(unsigned char key) {
    // A carriage return and a NUL: the echo shows no text, and one empty line
    // is written before the key.
    sendCommand(QStringLiteral("\r") + QChar(u'\0'));
    // The key follows the command, so when sendCommand throws, no key is posted.
    session_.postKeyToInterpreter(key);
}

void CommandChannel::sendBreak() {
    sendKey(kBreakKey);
}

void CommandChannel::sendTop() {
    sendKey(kTopKey);
}

} // namespace sorvide::link
