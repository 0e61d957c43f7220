#include "AppError.h"
#include "MainWindowApi.h"

#include <QAction>

void BindCommand(QAction* action, QWidget* parent, std::function<void()> handler) {
    QObject::connect(action, &QAction::triggered, action,
                     [parent, handler = std::move(handler)] { RunGuarded(parent, handler); });
}
