#include "CommandPane.h"

#include "AppError.h"
#include "CommandChannel.h"
#include "ErrorBox.h"
#include "InterpreterSession.h"
#include "MainWindowApi.h"
#include "SorvaneLexer.h"
#include "StringList.h"

#include <QKeyEvent>

namespace sorvide::link {

namespace {

constexpr Qt::KeyboardModifiers kModifierKeys =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// The document editor's table with two differences: plain Enter is not bound
// (its release sends the pane) and Alt+Enter breaks the line instead, and
// Shift+Ctrl+Z redoes.
QList<editor::CodeEditor::KeyBinding> paneKeyBindings() {
    QList<editor::CodeEditor::KeyBinding> table;
    for (const editor::CodeEditor::KeyBinding& binding : editor::CodeEditor::defaultKeyBindings()) {
        Qt::Key key = binding.key.key();
        bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter && binding.key.keyboardModifiers() == Qt::NoModifier)
            table.append({Qt::AltModifier | key, binding.command, binding.argument});
        else
            table.append(binding);
    }
    table.append(
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::Key_Z, editor::CodeEditor::Command::Redo});
    return table;
}

} // namespace

CommandPane::CommandPane(CommandChannel& channel, shell::MainWindowApi& main, QWidget* parent)
    : editor::CodeEditor(parent), channel_(channel), main_(main),
      lexer_(new highlight::SorvaneLexer(this)) {
    setObjectName(QStringLiteral("CommandPane"));
    setToolTip(tr("Enters commands to execute in realtime"));
    setStatusTip(tr("Enters commands to execute in realtime"));
    lexer_->applyStoredSettings();
    lexer_->setEditorFont(editorFont());
    lexer_->attachTo(*this);
    setTabWidth(8);
    setKeyBindings(paneKeyBindings());
}

QStringList CommandPane::paneLines() const {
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

void CommandPane::keyPressEvent(QKeyEvent* event) {
    pressedHere_.insert(event->key());
    editor::CodeEditor::keyPressEvent(event);
}

void CommandPane::keyReleaseEvent(QKeyEvent* event) {
    editor::CodeEditor::keyReleaseEvent(event);
    if (!event->isAutoRepeat() && pressedHere_.remove(event->key()))
        commandKeyUp(event->key(), event->modifiers());
}

void CommandPane::focusOutEvent(QFocusEvent* event) {
    // What is held down now lets go elsewhere, or over the pane once it has
    // the focus again: either way it was not typed here.
    pressedHere_.clear();
    editor::CodeEditor::focusOutEvent(event);
}

void CommandPane::commandKeyUp(int key, Qt::KeyboardModifiers shift) {
    Qt::KeyboardModifiers held = shift & kModifierKeys;
    bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter && held == Qt::NoModifier) {
        shell::runGuarded(main_.dialogParent(), [this] { sendPane(); });
        return;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && held == Qt::AltModifier) {
        recall(key == Qt::Key_Up ? history_.up() : history_.down());
        return;
    }
}

void CommandPane::sendPane() {
    // Without an interpreter the text stays in the pane, to be sent again
    // after a restart.
    channel_.session().requireRunning();
    QStringList lines = paneLines();
    QString text = shell::StringList::join(lines);
    channel_.echoLines(shell::StringList::split(trimBlanks(text)));
    InterpreterSession& session = channel_.session();
    session.setStartNewLine();
    session.writeToInterpreter(lines);
    // An empty pane writes one empty line, so the prompt comes back, but
    // leaves nothing to recall.
    if (length() > 0)
        history_.add(text);
    clear();
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setModified(false);
}

void CommandPane::recall(const QString* entry) {
    if (entry == nullptr)
        return;
    setText(shell::StringList::split(*entry).join(u'\n'));
    int line = 0;
    int index = 0;
    lineIndexFromPosition(length(), &line, &index);
    setCursorPosition(line, index);
}

} // namespace sorvide::link
