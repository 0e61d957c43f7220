#pragma once

#include "CodeEditor.h"
#include "CommandHistory.h"

#include <QSet>

namespace sorvide::highlight {
class SorvaneLexer;
}

namespace sorvide::shell {
class MainWindowApi;
}

namespace sorvide::link {

class CommandChannel;

// The command pane: the user types expressions here and sends them to the
// interpreter by releasing Enter; Alt+Up and Alt+Down recall earlier ones.
// Plain Enter is not bound, so it inserts nothing; Alt+Enter and Ctrl+M break
// the line.
class CommandPane : public editor::CodeEditor {
    Q_OBJECT
public:
    CommandPane(CommandChannel& channel, shell::MainWindowApi& main, QWidget* parent);

    const CommandHistory& history() const { return history_; }
    // The pane's lines, without their line ends.
    QStringList paneLines() const;

    // The key-release handler: its cases are tried in order and the first
    // that matches runs. Only the release of a key whose press reached the
    // pane comes here: the Enter that closes a dialog or a message box lets
    // go of its key over the pane, and that sends nothing.
    void commandKeyUp(int key, Qt::KeyboardModifiers shift);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void sendPane();
    void recall(const QString* entry);

    CommandChannel& channel_;
    shell::MainWindowApi& main_;
    CommandHistory history_;
    QSet<int> pressedHere_; // keys pressed in the pane and not released yet

public:
    // The pane's own highlighter, with the same colour settings as the documents'.
private:
    highlight::SorvaneLexer* lexer_;

public:
    highlight::SorvaneLexer* lexer() const { return lexer_; }
};

} // namespace sorvide::link
