#include "AppError.h"

#include <QApplication>
#include <QMessageBox>
#include <cstring>

EAppError SystemError(int code) {
    QString text = code != 0 ? QString::fromLocal8Bit(std::strerror(code))
                             : QStringLiteral("A call to an OS function failed");
    return EAppError(QStringLiteral("System Error.  Code: %1.\r\n%2").arg(code).arg(text));
}

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                    ErrorBoxText(message), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}

void RunGuarded(QWidget* parent, const std::function<void()>& command) {
    try {
        command();
    } catch (const EAppError& error) {
        ShowErrorBox(parent, error.message());
    } catch (const EAbort&) {
    }
}
