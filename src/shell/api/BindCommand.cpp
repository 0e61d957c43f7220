/*
 * Runs each handler through runGuarded; the action is also the connection's context, so the
 * binding ends with it.
 */
#include "AppError.h"
#include "ErrorBox.h"
#include "MainWindowApi.h"

#include <QAction>

namespace sorvide::shell {

void bindCommand(QAction* action, QWidget* parent, std::function<void()> handler) {
    QObject::connect(action, &QAction::triggered, action,
                     [parent, handler = std::move(handler)] { runGuarded(parent, handler); });
}

} // namespace sorvide::shell
