#pragma once

#include <QObject>

class MainWindowApi;
class QActionGroup;
class QMdiArea;
class QMenu;

// The Window menu's list of child windows and its standard window actions,
// and the standard Close of the File menu.
class WindowCommands : public QObject {
    Q_OBJECT
public:
    WindowCommands(MainWindowApi& main, QObject* parent);

    void TileHorizontally();
    void TileVertically();
    void ArrangeIcons();

private:
    void UpdateList();
    void UpdateEnabling();

    MainWindowApi& main_;
    QMdiArea* area_;
    QMenu* menu_;
    QActionGroup* list_;
};
