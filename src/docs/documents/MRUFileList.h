#pragma once

#include "RecentFiles.h"

#include <QObject>

class QAction;
class QMenu;

// The recent-files list with its "Reopen" submenu, placed in a menu right after
// a given action (preceded by a separator) and shown only while not empty.
class TMRUFileList : public QObject {
    Q_OBJECT
public:
    TMRUFileList(QMenu* menu, QAction* after, QString iniFile, QObject* parent);

    const QStringList& Items() const { return files_.Items(); }
    void Add(const QString& path);
    void Load();
    void Save() const;
    QMenu* ReopenMenu() const { return reopen_; }
    const QString& IniFile() const { return iniFile_; }

    // Entry caption: "&" + number + " " + the path shortened in the middle to
    // 200 pixels of the menu's text width.
    QString Caption(int index) const;

signals:
    // An entry was chosen; it has been removed from the list already.
    void MRUItemClick(const QString& path);

private:
    void Rebuild();

    RecentFiles files_;
    QString iniFile_;
    QMenu* reopen_;
    QAction* separator_;
};
