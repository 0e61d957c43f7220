#pragma once

#include <QObject>

class QActionGroup;
class QMdiArea;
class QMenu;

namespace sorvide::shell {

class MainWindowApi;

// The Window menu's list of child windows and its standard window actions,
// and the standard Close of the File menu.
class WindowCommands : public QObject {
    Q_OBJECT
public:
    WindowCommands(MainWindowApi& main, QObject* parent);

    void tileHorizontally();
    void tileVertically();
    void arrangeIcons();

private:
    void updateList();
    void updateEnabling();

    MainWindowApi& main_;
    QMdiArea* area_;
    QMenu* menu_;
    QActionGroup* list_;
};

} // namespace sorvide::shell
