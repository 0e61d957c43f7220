#include "RecentFiles.h"

#include <QSettings>

namespace {
const QString Section = QStringLiteral("MRU Items");
QString Key(int index) {
    return QStringLiteral("F%1").arg(index);
}
} // namespace

void RecentFiles::Add(const QString& path) {
    if (items_.contains(path))
        return;
    items_.prepend(path);
    while (items_.size() > Capacity)
        items_.removeLast();
}

void RecentFiles::Remove(const QString& path) {
    items_.removeAll(path);
}

void RecentFiles::Load(const QString& iniFile) {
    items_.clear();
    QSettings ini(iniFile, QSettings::IniFormat);
    ini.beginGroup(Section);
    for (int i = 0; i < Capacity; ++i) {
        QString path = ini.value(Key(i)).toString();
        if (!path.isEmpty() && !items_.contains(path))
            items_.append(path);
    }
}

void RecentFiles::Save(const QString& iniFile) const {
    QSettings ini(iniFile, QSettings::IniFormat);
    ini.remove(Section);
    ini.beginGroup(Section);
    for (int i = 0; i < items_.size(); ++i)
        ini.setValue(Key(i), items_[i]);
    ini.endGroup();
    ini.sync();
}
