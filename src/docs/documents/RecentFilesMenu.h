#pragma once

#include "RecentFiles.h"

#include <QObject>

class QAction;
class QMenu;

namespace sorvide::docs {

// The recent-files list with its "Reopen" submenu, placed in a menu right after
// a given action (preceded by a separator) and shown only while not empty.
class RecentFilesMenu : public QObject {
    Q_OBJECT
public:
    RecentFilesMenu(QMenu* menu, QAction* after, QString iniFile, QObject* parent);

    const QStringList& items() const { return files_.items(); }
    void add(const QString& path);
    void load();
    void save() const;
    QMenu* reopenMenu() const { return reopen_; }
    const QString& iniFile() const { return iniFile_; }

    // Entry caption: "&" + number + " " + the path shortened in the middle to
    // 200 pixels of the menu's text width.
    QString caption(int index) const;

signals:
    // An entry was chosen; it has been removed from the list already.
    void itemClicked(const QString& path);

private:
    void rebuild();

    RecentFiles files_;
    QString iniFile_;
    QMenu* reopen_;
    QAction* separator_;
};

} // namespace sorvide::docs
