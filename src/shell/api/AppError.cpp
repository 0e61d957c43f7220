#include "AppError.h"

#include <QApplication>
#include <QMessageBox>
#include <cstring>

namespace sorvide::shell {

AppError systemError(int code) {
    QString text = code != 0 ? QString::fromLocal8Bit(std::strerror(code))
                             : QStringLiteral("A call to an OS function failed");
    return AppError(QStringLiteral("System Error.  Code: %1.\r\n%2").arg(code).arg(text));
}

QString errorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void showErrorBox(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                    errorBoxText(message), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}

void runGuarded(QWidget* parent, const std::function<void()>& command) {
    try {
        command();
    } catch (const AppError& error) {
        showErrorBox(parent, error.message());
    } catch (const SilentAbort&) {
    }
}

} // namespace sorvide::shell
