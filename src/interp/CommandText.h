#pragma once

#include <QString>
#include <QStringList>

// The texts the IDE composes for the interpreter.
namespace CommandText {

// A path inside a string literal: backslashes doubled and double quotes
// escaped, so that no path can end the string; carriage returns and line
// feeds as \r and \n, so that no path can start another input line.
QString EscapePath(const QString& path);

// "(load \"path\")"
QString LoadCommandText(const QString& path);
// "(setdir \"dir\")"
QString SetdirCommandText(const QString& dir);

// Blanks and control characters removed from both ends.
QString TrimBlanks(const QString& text);

} // namespace CommandText

// The command pane's history: entries as sent, and the index the recall keys
// walk. The first recall after a send shows the newest entry; the walk stops at
// either end and shows that entry again.
class CommandHistory {
public:
    void Add(const QString& entry);
    // The entry to show for Alt+Up or Alt+Down, or nothing.
    const QString* Up();
    const QString* Down();

    qsizetype Count() const { return entries_.size(); }
    qsizetype Index() const { return index_; }
    const QStringList& Entries() const { return entries_; }

private:
    const QString* Current() const;

    QStringList entries_;
    qsizetype index_ = 0;
};
