#pragma once

#include "CommandTexts.h"

#include <QString>
#include <QStringList>

namespace sorvide::link {

// Blanks and control characters removed from both ends.
QString trimBlanks(const QString& text);

// The command pane's history: entries as sent, and the index the recall keys
// walk. The first recall after a send shows the newest entry; the walk stops at
// either end and shows that entry again.
class CommandHistory {
public:
    void add(const QString& entry);
    // Replaces the entries; the walk starts again after the newest.
    void restore(const QStringList& entries);
    // The entry to show for Alt+Up or Alt+Down, or nothing.
    const QString* up();
    const QString* down();

    qsizetype count() const { return entries_.size(); }
    qsizetype index() const { return index_; }
    const QStringList& entries() const { return entries_; }

private:
    const QString* current() const;

    QStringList entries_;
    qsizetype index_ = 0;
};

} // namespace sorvide::link
