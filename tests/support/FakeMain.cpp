/*
 * Records directory changes and creates actions and menus by name on first lookup. Both are
 * cached, so a test and the code it exercises get the same object for the same name.
 */
#include "FakeMain.h"

#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

FakeMain::FakeMain(QString startDir)
    : startDir_(startDir.isEmpty() ? QDir::currentPath() : std::move(startDir)),
      area_(new QMdiArea(this)), popup_(new QMenu(this)) {
    setCentralWidget(area_);
    reportedDir = QDir::currentPath();
    resize(1000, 700);
}

void FakeMain::changeDirectory(const QString& dir) {
    // Repeats are not recorded: starting in /a, changes to /b, /b and /a leave /b and /a in
    // directories.
    if (dir == reportedDir)
        return;
    reportedDir = dir;
    directories.append(dir);
}

void FakeMain::setMenusEnabled(bool value) {
    menusEnabled = value;
}

QAction* FakeMain::action(const QString& name) const {
    auto it = actions_.find(name);
    if (it != actions_.end())
        return it.value();
    // The lookup is const, but the new action needs the window as its parent and owner.
    auto* action = new QAction(name, const_cast<FakeMain*>(this));
    action->setObjectName(name);
    const_cast<FakeMain*>(this)->addAction(action);
    actions_.insert(name, action);
    return action;
}

QMenu* FakeMain::menu(const QString& name) const {
    auto it = menus_.find(name);
    if (it != menus_.end())
        return it.value();
    auto* menu = const_cast<FakeMain*>(this)->menuBar()->addMenu(name);
    menu->setObjectName(name);
    menus_.insert(name, menu);
    return menu;
}
