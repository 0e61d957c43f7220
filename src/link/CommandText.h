#pragma once

#include "CommandTexts.h"

#include <QString>
#include <QStringList>

namespace CommandText {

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
