#pragma once

#include "CommandText.h"
#include "SynEdit.h"

class CommandChannel;
class MainWindowApi;
class TSynSorvaneSyn;

// The command pane: the user types expressions here and sends them to the
// interpreter by releasing Enter; Alt+Up and Alt+Down recall earlier ones.
// Plain Enter is not bound, so it inserts nothing; Alt+Enter and Ctrl+M break
// the line.
class SynEditCommand : public TSynEdit {
    Q_OBJECT
public:
    SynEditCommand(CommandChannel& channel, MainWindowApi& main, QWidget* parent);

    const CommandHistory& History() const { return history_; }
    // The pane's lines, without their line ends.
    QStringList PaneLines() const;

    // The key-release handler: its cases are tried in order and the first
    // that matches runs.
    void SynEditCommandKeyUp(int key, Qt::KeyboardModifiers shift);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void SendPane();
    void Recall(const QString* entry);

    CommandChannel& channel_;
    MainWindowApi& main_;
    CommandHistory history_;

public:
    // The pane's own highlighter, with the same colour settings as the documents'.
    TSynSorvaneSyn* SynSorvaneSyn;
};
