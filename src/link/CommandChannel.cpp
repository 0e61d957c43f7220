#include "CommandChannel.h"

#include "CommandText.h"
#include "InterpreterSession.h"
#include "MainWindowApi.h"
#include "Output.h"
#include "StringList.h"

#include <QAction>
#include <QDir>
#include <QKeySequence>

namespace {
constexpr unsigned char kBreakKey = 7;
constexpr unsigned char kTopKey = 3;
} // namespace

CommandChannel::CommandChannel(MainWindowApi& main, TOutputForm& output, QObject* parent)
    : QObject(parent), main_(main), output_(output), reportedDir_(QDir::currentPath()) {
    output_.Session().SetShowOutputHook([this] { ShowOutput(); });
    QWidget* window = main_.Window();
    BindCommand(main_.Action(QStringLiteral("ProcessReplayItem")), window,
                [this] { SpeedButtonSoundClick(); });
    BindCommand(main_.Action(QStringLiteral("ProcessInfoItem")), window,
                [this] { SpeedButtonInfoClick(); });
    for (int key = 2; key <= 12; ++key) {
        QAction* action = main_.Action(QStringLiteral("KeysF%1Item").arg(key));
        BindCommand(action, window, [this, action] {
            FuncKeysItemClick(action->shortcut().toString(QKeySequence::PortableText));
        });
    }
    BindCommand(main_.Action(QStringLiteral("ProcessBreakItem")), window,
                [this] { SpeedButtonBreakClick(); });
    BindCommand(main_.Action(QStringLiteral("ProcessContinueItem")), window,
                [this] { SpeedButtonContinueClick(); });
    BindCommand(main_.Action(QStringLiteral("ProcessTopItem")), window,
                [this] { SpeedButtonTopClick(); });
    BindCommand(main_.Action(QStringLiteral("ProcessUpItem")), window,
                [this] { SpeedButtonUpClick(); });
}

void CommandChannel::SendCommand(const QString& text) {
    pendingEcho_.append(text);
    ShowOutput();
    outgoingLines_ = StringList::Split(text);
    output_.Session().WriteToInterpreter(outgoingLines_);
}

void CommandChannel::ShowOutput() {
    if (pendingEcho_.isEmpty())
        return;
    InterpreterSession& session = output_.Session();
    session.Echo(pendingEcho_);
    pendingEcho_.clear();
    session.SetStartNewLine();
}

void CommandChannel::EchoLines(const QStringList& lines) {
    pendingEcho_ = lines;
    ShowOutput();
}

void CommandChannel::ChangeDirectory(const QString& dir) {
    if (dir == reportedDir_)
        return;
    reportedDir_ = dir;
    SendCommand(CommandText::SetdirCommandText(dir));
}

void CommandChannel::SpeedButtonSoundClick() {
    SendCommand(QStringLiteral("(r)"));
}

void CommandChannel::SpeedButtonInfoClick() {
    SendCommand(QStringLiteral("(info)"));
}

void CommandChannel::FuncKeysItemClick(const QString& keyName) {
    SendCommand(u'(' + keyName + u')');
}

void CommandChannel::SpeedButtonContinueClick() {
    SendCommand(QStringLiteral("(continue)"));
}

void CommandChannel::SpeedButtonUpClick() {
    SendCommand(QStringLiteral("(up)"));
}

void CommandChannel::SendKey(unsigned char key) {
    // A carriage return and a NUL: the echo shows no text, and one empty line
    // is written before the key.
    SendCommand(QStringLiteral("\r") + QChar(u'\0'));
    output_.Session().PostKeyToInterpreter(key);
}

void CommandChannel::SpeedButtonBreakClick() {
    SendKey(kBreakKey);
}

void CommandChannel::SpeedButtonTopClick() {
    SendKey(kTopKey);
}
