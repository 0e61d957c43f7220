#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace sorvide::shell {

// The application's error box: title "SorvIDE", error icon, OK.
void showErrorBox(QWidget* parent, const QString& message);

// Runs a command handler; an AppError is shown in the error box with its
// message, any other std::exception with its what() text and anything else as
// "Unknown error"; a SilentAbort is swallowed. No exception leaves it, so none
// crosses the event loop.
void runGuarded(QWidget* parent, const std::function<void()>& command);

} // namespace sorvide::shell
