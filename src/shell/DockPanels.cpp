#include "DockPanels.h"

#include "WindowPlacement.h"

#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

namespace sorvide::shell {

DockPanels::DockPanels(QMainWindow& main, QDockWidget& dock, QAction& outputItem, QObject* parent)
    : QObject(parent), main_(main), dock_(dock), outputItem_(outputItem) {
    dock_.setAllowedAreas(Qt::AllDockWidgetAreas);
    dock_.setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    // The status bar stays below the bottom area, and the bottom area spans
    // the width left between the side areas.
    main_.setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    main_.setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    connect(&dock_, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) {
        if (!dock_.isFloating())
            openArea(area);
    });
    // A floated window keeps the size it had docked, which along the top or
    // bottom edge is the whole width: once it comes to rest it is brought
    // inside the screen.
    keepInside_.setSingleShot(true);
    keepInside_.setInterval(200);
    connect(&keepInside_, &QTimer::timeout, this, &DockPanels::keepFloatingInside);
    connect(&dock_, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (floating)
            keepInside_.start();
    });
    dock_.installEventFilter(this);
    main_.installEventFilter(this);
}

void DockPanels::keepFloatingInside() {
    if (!dock_.isFloating())
        return;
    // Still being dragged: wait until it is let go.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        keepInside_.start();
        return;
    }
    QScreen* screen = dock_.screen();
    if (screen == nullptr)
        return;
    const QRect frame = dock_.frameGeometry();
    const QRect inside = fitInside(frame, screen->availableGeometry());
    if (inside == frame)
        return;
    const QRect client = dock_.geometry();
    const QMargins border(client.left() - frame.left(), client.top() - frame.top(),
                          frame.right() - client.right(), frame.bottom() - client.bottom());
    dock_.setGeometry(inside.marginsRemoved(border));
}

void DockPanels::openArea(Qt::DockWidgetArea area) {
    int clientWidth = main_.width();
    int clientHeight = main_.height() - (main_.menuBar() ? main_.menuBar()->height() : 0);
    if (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea)
        main_.resizeDocks({&dock_}, {clientWidth / 3}, Qt::Horizontal);
    else if (area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea)
        main_.resizeDocks({&dock_}, {clientHeight / 3}, Qt::Vertical);
}

void DockPanels::showOutputWindow() {
    dock_.setWindowState(Qt::WindowNoState);
    dock_.setFloating(false);
    // Re-docking at the left collapses the area it was in and reopens the left
    // one at its start size.
    main_.removeDockWidget(&dock_);
    main_.addDockWidget(Qt::LeftDockWidgetArea, &dock_);
    dock_.show();
    dock_.raise();
    openArea(Qt::LeftDockWidgetArea);
    outputItem_.setChecked(true);
}

Qt::DockWidgetArea DockPanels::area() const {
    return dock_.isFloating() ? Qt::NoDockWidgetArea : main_.dockWidgetArea(&dock_);
}

int DockPanels::areaSize() const {
    const Qt::DockWidgetArea docked = area();
    return docked == Qt::TopDockWidgetArea || docked == Qt::BottomDockWidgetArea ? dock_.height()
                                                                                 : dock_.width();
}

void DockPanels::restore(Qt::DockWidgetArea area, int size) {
    if (area == Qt::NoDockWidgetArea) {
        dock_.setFloating(true);
    } else {
        dock_.setFloating(false);
        main_.removeDockWidget(&dock_);
        main_.addDockWidget(area, &dock_);
        restoredSize_ = size;
    }
    dock_.show();
    outputItem_.setChecked(true);
}

bool DockPanels::eventFilter(QObject* watched, QEvent* event) {
    // The main window gets its real size only when it is first shown; the area
    // the output window was docked into during creation takes its third then.
    if (watched == &main_ && event->type() == QEvent::Show && !shown_) {
        shown_ = true;
        const Qt::DockWidgetArea docked = area();
        if (docked != Qt::NoDockWidgetArea && dock_.isVisible() && restoredSize_ > 0)
            main_.resizeDocks({&dock_}, {restoredSize_},
                              docked == Qt::TopDockWidgetArea || docked == Qt::BottomDockWidgetArea
                                  ? Qt::Vertical
                                  : Qt::Horizontal);
        else if (docked != Qt::NoDockWidgetArea && dock_.isVisible())
            openArea(docked);
    }
    // Closing only hides the window: its area collapses and the item's check
    // mark goes; the interpreter and the reader go on.
    if (watched == &dock_ && event->type() == QEvent::Close)
        outputItem_.setChecked(false);
    // While the dock is being destroyed it is no longer a dock widget, and
    // its last moves must not be asked whether it floats.
    if (watched == &dock_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        qobject_cast<QDockWidget*>(watched) != nullptr && dock_.isFloating())
        keepInside_.start();
    return QObject::eventFilter(watched, event);
}

} // namespace sorvide::shell
