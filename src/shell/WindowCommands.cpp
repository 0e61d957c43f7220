/*
 * Wires the window commands to the document area and keeps the menu current afterwards. A change
 * of the active window refreshes the enabled states; opening the menu does so too and rebuilds the
 * window entries. The group list_ records the entries added, so the next rebuild takes out just
 * those.
 */
#include "WindowCommands.h"

#include "MainWindowApi.h"

#include <QAction>
#include <QActionGroup>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace sorvide::shell {

namespace {

// Hidden and minimized windows get no share of the area when tiling.
QList<QMdiSubWindow*> restored(QMdiArea* area) {
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : area->subWindowList()) {
        if (window->isVisible() && !window->isMinimized())
            windows.append(window);
    }
    return windows;
}

} // namespace

WindowCommands::WindowCommands(MainWindowApi& main, QObject* parent)
    : QObject(parent), main_(main), area_(main.documentArea()), menu_(main.menu("WindowMenu")),
      list_(new QActionGroup(this)) {
    QWidget* window = main_.dialogParent();
    bindCommand(main_.action("WindowTileItem"), window, [this] { tileHorizontally(); });
    bindCommand(main_.action("WindowTileVerticallyItem"), window, [this] { tileVertically(); });
    bindCommand(main_.action("WindowCascadeItem"), window, [this] { area_->cascadeSubWindows(); });
    bindCommand(main_.action("WindowMinimizeAllItem"), window, [this] {
        for (QMdiSubWindow* child : area_->subWindowList())
            child->showMinimized();
    });
    bindCommand(main_.action("WindowArrangeAllItem"), window, [this] { arrangeIcons(); });
    bindCommand(main_.action("FileCloseItem"), window, [this] {
        if (QMdiSubWindow* active = area_->activeSubWindow())
            active->close();
    });
    connect(menu_, &QMenu::aboutToShow, this, &WindowCommands::updateList);
    connect(area_, &QMdiArea::subWindowActivated, this, &WindowCommands::updateEnabling);
    // No activation has been reported yet, so the first states are set directly.
    updateEnabling();
}

void WindowCommands::updateEnabling() {
    bool any = !area_->subWindowList().isEmpty();
    for (const char* name : {"FileCloseItem", "WindowTileItem", "WindowTileVerticallyItem",
                             "WindowCascadeItem", "WindowMinimizeAllItem", "WindowArrangeAllItem"})
        main_.action(QString::fromLatin1(name))->setEnabled(any);
}

void WindowCommands::updateList() {
    updateEnabling();
    for (QAction* old : list_->actions()) {
        menu_->removeAction(old);
        delete old;
    }
    const QList<QMdiSubWindow*> children = area_->subWindowList();
    if (children.isEmpty())
        return;
    // The separator joins the group as well, or each rebuild would leave one more behind.
    list_->addAction(menu_->addSeparator());
    int number = 1;
    for (QMdiSubWindow* child : children) {
        QString caption = child->windowTitle();
        // A single & would mark a shortcut letter and not be shown, so "R&D" is passed as "R&&D".
        caption.replace(u'&', QStringLiteral("&&"));
        // The first nine entries get their digit as shortcut key, as in "&3 name"; from the tenth
        // on the caption stands alone. The caption is filled in last, so a "%1" inside it stays as
        // it is.
        QAction* item = menu_->addAction(
            number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(caption) : caption);
        ++number;
        item->setCheckable(true);
        item->setChecked(child == area_->activeSubWindow());
        list_->addAction(item);
        // With the child as context, the connection ends when the window is destroyed, and the
        // captured pointer is not used after that.
        connect(item, &QAction::triggered, child, [this, child] {
            if (child->isMinimized())
                child->showNormal();
            area_->setActiveSubWindow(child);
        });
    }
}

void WindowCommands::tileHorizontally() {
    // Windows as bands one above the other, each as wide as the area.
    const QList<QMdiSubWindow*> windows = restored(area_);
    if (windows.isEmpty())
        return;
    QSize size = area_->viewport()->size();
    // The check above rules out a division by zero. 500 pixels for three windows give bands of 166
    // at 0, 166 and 332, and the 2 pixels left over stay free at the bottom.
    int height = size.height() / int(windows.size());
    for (int i = 0; i < windows.size(); ++i)
        windows[i]->setGeometry(0, i * height, size.width(), height);
}

void WindowCommands::tileVertically() {
    // Windows side by side, each as tall as the area.
    const QList<QMdiSubWindow*> windows = restored(area_);
    if (windows.isEmpty())
        return;
    QSize size = area_->viewport()->size();
    int width = size.width() / int(windows.size());
    for (int i = 0; i < windows.size(); ++i)
        windows[i]->setGeometry(i * width, 0, width, size.height());
}

void WindowCommands::arrangeIcons() {
    // Minimized windows in a row along the bottom of the area, left to right.
    QSize size = area_->viewport()->size();
    int x = 0;
    // Below zero means no row yet: the first minimized window's height sets the bottom row.
    int y = -1;
    for (QMdiSubWindow* child : area_->subWindowList()) {
        if (!child->isMinimized())
            continue;
        QSize icon = child->size();
        if (y < 0)
            y = size.height() - icon.height();
        // Starts a new row above when the window would pass the right edge: with 500 pixels and
        // windows of 200, the third would end at 600 and wraps. One wider than the area stays at
        // the row's start, since x is 0 there.
        if (x + icon.width() > size.width() && x > 0) {
            x = 0;
            y -= icon.height();
        }
        child->move(x, y);
        x += icon.width();
    }
}

} // namespace sorvide::shell
