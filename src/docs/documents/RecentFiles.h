#pragma once

#include <QString>
#include <QStringList>

// The recent-files list: most recent first, at most Capacity entries, stored in
// an INI file under section "MRU Items" as F0 (most recent) to F4.
class RecentFiles {
public:
    static constexpr int Capacity = 5;

    const QStringList& Items() const { return items_; }

    // Puts path on top unless it is listed already (exact comparison); the
    // entry beyond the capacity drops off the bottom.
    void Add(const QString& path);
    void Remove(const QString& path);

    // Reading a missing file gives an empty list; writing erases the section
    // and writes it anew.
    void Load(const QString& iniFile);
    void Save(const QString& iniFile) const;

private:
    QStringList items_;
};
