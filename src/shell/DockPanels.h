#pragma once

#include <QObject>
#include <QTimer>

class QAction;
class QDockWidget;
class QMainWindow;

namespace sorvide::shell {

// The output window's docking: any of the four areas along the main window's
// edges, or floating above it. An area opens to a third of the client width
// (left, right) or height (top, bottom) when the window is dropped into it,
// keeps what the user sets with its splitter, and collapses when the window
// leaves. A floating window is kept inside the screen's available area.
class DockPanels : public QObject {
    Q_OBJECT
public:
    DockPanels(QMainWindow& main, QDockWidget& dock, QAction& outputItem, QObject* parent);

    // Window > Output: show the window docked at the left at a third of the
    // client width (a width set by hand is reset) and check the item.
    void showOutputWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openArea(Qt::DockWidgetArea area);
    void keepFloatingInside();

    QMainWindow& main_;
    QDockWidget& dock_;
    QAction& outputItem_;
    bool shown_ = false;
    QTimer keepInside_;
};

} // namespace sorvide::shell
