/*
 * Words failures for the user: an errno value becomes an AppError, returned and not thrown.
 */
#include "AppError.h"

#include <cstring>

namespace sorvide::shell {

AppError systemError(int code) {
    QString text = code != 0 ? QString::fromLocal8Bit(std::strerror(code))
                             : QStringLiteral("A call to an OS function failed");
    return AppError(QStringLiteral("System Error.  Code: %1.\r\n%2").arg(code).arg(text));
}

QString errorBoxText(const QString& message) {
    // "Stopped" becomes "Stopped.", but "Stopped!" stays, '!' having the lower code.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

} // namespace sorvide::shell
