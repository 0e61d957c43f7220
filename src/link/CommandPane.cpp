#include "CommandPane.h"

#include "AppError.h"
#include "CommandChannel.h"
#include "InterpreterSession.h"
#include "MainWindowApi.h"
#include "Output.h"
#include "StringList.h"
#include "SynHighlighterSorvane.h"

#include <QKeyEvent>

namespace {

constexpr Qt::KeyboardModifiers kModifierKeys =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// The document editor's table with two differences: plain Enter is not bound
// (its release sends the pane) and Alt+Enter breaks the line instead, and
// Shift+Ctrl+Z redoes.
QList<TSynEdit::KeyBinding> PaneKeyBindings() {
    QList<TSynEdit::KeyBinding> table;
    for (const TSynEdit::KeyBinding& binding : TSynEdit::DefaultKeyBindings()) {
        Qt::Key key = binding.key.key();
        bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter && binding.key.keyboardModifiers() == Qt::NoModifier)
            table.append({Qt::AltModifier | key, binding.command, binding.argument});
        else
            table.append(binding);
    }
    table.append({Qt::ShiftModifier | Qt::ControlModifier | Qt::Key_Z, TSynEdit::Command::Redo});
    return table;
}

} // namespace

SynEditCommand::SynEditCommand(CommandChannel& channel, MainWindowApi& main, QWidget* parent)
    : TSynEdit(parent), channel_(channel), main_(main), SynSorvaneSyn(new TSynSorvaneSyn(this)) {
    setObjectName(QStringLiteral("SynEditCommand"));
    setToolTip(tr("Enters commands to execute in realtime"));
    setStatusTip(tr("Enters commands to execute in realtime"));
    SynSorvaneSyn->ApplyStoredSettings();
    SynSorvaneSyn->SetEditorFont(EditorFont());
    SynSorvaneSyn->AttachTo(*this);
    setTabWidth(8);
    SetKeyBindings(PaneKeyBindings());
}

QStringList SynEditCommand::PaneLines() const {
    QStringList lines;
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
    TSynEdit::keyReleaseEvent(event);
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
    channel_.EchoLines(StringList::Split(CommandText::TrimBlanks(text)));
    InterpreterSession& session = channel_.Output().Session();
    session.SetStartNewLine();
    session.WriteToInterpreter(lines);
    // An empty pane writes one empty line, so the prompt comes back, but
    // leaves nothing to recall.
    if (length() > 0)
        history_.Add(text);
    clear();
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setModified(false);
}

void SynEditCommand::Recall(const QString* entry) {
    if (entry == nullptr)
        return;
    setText(StringList::Split(*entry).join(u'\n'));
    int line = 0;
    int index = 0;
    lineIndexFromPosition(length(), &line, &index);
    setCursorPosition(line, index);
}
