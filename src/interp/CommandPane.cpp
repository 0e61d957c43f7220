/*
 * Takes typed commands in a multi-line editor and sends the whole pane to the interpreter when
 * Enter is released. Each key release is filtered, then either sends the pane or recalls a history
 * entry with Alt+Up or Alt+Down. Sending echoes the text through the channel, writes the lines
 * through the channel's session, records the text in the history and empties the pane, in that
 * order.
 */
#include "CommandPane.h"

#include "AppError.h"
#include "CommandChannel.h"
#include "InterpreterSession.h"
#include "MainWindowApi.h"
#include "Output.h"
#include "StringList.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

namespace {

// Without an exact Courier New the system's fixed font takes its place, so columns still line up.
// The pixel size is set again because the replacement brings its own.
QFont PaneFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(13);
    font.setFixedPitch(true);
    if (!QFontInfo(font).exactMatch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(13);
    }
    return font;
}

// Masking with these drops the keypad flag, so Enter on the number pad counts as unmodified.
constexpr Qt::KeyboardModifiers kModifierKeys =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

} // namespace

SynEditCommand::SynEditCommand(CommandChannel& channel, MainWindowApi& main, QWidget* parent)
    : QsciScintilla(parent), channel_(channel), main_(main) {
    setObjectName(QStringLiteral("SynEditCommand"));
    setToolTip(tr("Enters commands to execute in realtime"));
    setStatusTip(tr("Enters commands to execute in realtime"));
    setFont(PaneFont());
    setTabWidth(8);
    setEolMode(QsciScintilla::EolUnix);
    for (int margin = 0; margin < 5; ++margin)
        setMarginWidth(margin, 0);
    setMarginLineNumbers(0, false);

    // Enter sends on its release, so its press must not break the line.
    QsciCommandSet* commands = standardCommands();
    if (QsciCommand* breakLine = commands->find(QsciCommand::Newline)) {
        breakLine->setKey(int(Qt::ALT) | int(Qt::Key_Return));
        breakLine->setAlternateKey(int(Qt::CTRL) | int(Qt::Key_M));
    }
    for (int key : {int(Qt::Key_Return), int(Qt::SHIFT) | int(Qt::Key_Return)})
        if (QsciCommand* bound = commands->boundTo(key))
            bound->setKey(0);
}

QStringList SynEditCommand::PaneLines() const {
    QStringList lines;
    // A text that ends in a line break yields a last empty line: "a\n" gives "a" and "".
    for (int line = 0; line < this->lines(); ++line) {
        QString text = this->text(line);
        while (text.endsWith(u'\n') || text.endsWith(u'\r'))
            text.chop(1);
        lines.append(text);
    }
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

void SynEditCommand::keyReleaseEvent(QKeyEvent* event) {
    QsciScintilla::keyReleaseEvent(event);
    // A held key can repeat its releases; skipping those sends the pane once per press.
    if (!event->isAutoRepeat())
        SynEditCommandKeyUp(event->key(), event->modifiers());
}

void SynEditCommand::SynEditCommandKeyUp(int key, Qt::KeyboardModifiers shift) {
    Qt::KeyboardModifiers held = shift & kModifierKeys;
    bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter && held == Qt::NoModifier) {
        RunGuarded(main_.Window(), [this] { SendPane(); });
        return;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && held == Qt::AltModifier) {
        Recall(key == Qt::Key_Up ? history_.Up() : history_.Down());
        return;
    }
}

void SynEditCommand::SendPane() {
    QStringList lines = PaneLines();
    QString text = StringList::Join(lines);
    // Only the echo is trimmed; the interpreter and the history get the text as typed.
    channel_.EchoLines(StringList::Split(CommandText::TrimBlanks(text)));
    InterpreterSession& session = channel_.Output().Session();
    session.SetStartNewLine();
    session.WriteToInterpreter(lines);
    // An empty pane writes one empty line, so the prompt comes back, but
    // leaves nothing to recall.
    if (length() > 0)
        history_.Add(text);
    // Clearing comes after the write, so an exception from it leaves the typed text in the pane.
    clear();
    // Undo must not bring back a command that was already sent.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setModified(false);
}

void SynEditCommand::Recall(const QString* entry) {
    if (entry == nullptr)
        return;
    setText(StringList::Split(*entry).join(u'\n'));
    int line = 0;
    int index = 0;
    // The cursor goes to the end of the recalled text, so typing continues there.
    lineIndexFromPosition(length(), &line, &index);
    setCursorPosition(line, index);
}
