#pragma once

#include <QString>
#include <QStringList>

namespace sorvide::docs {

// The recent-files list: most recent first, at most Capacity entries, stored in
// an INI file under section "MRU Items" as F0 (most recent) to F4.
class RecentFiles {
public:
    static constexpr int kCapacity = 5;

    const QStringList& items() const { return items_; }

    // Puts path on top unless it is listed already (exact comparison); the
    // entry beyond the capacity drops off the bottom.
    void add(const QString& path);
    void remove(const QString& path);

    // Reading a missing file gives an empty list; writing erases the section
    // and writes it anew.
    void load(const QString& iniFile);
    void save(const QString& iniFile) const;

private:
    QStringList items_;
};

} // namespace sorvide::docs
