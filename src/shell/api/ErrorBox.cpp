/*
 * Guards command handlers: runGuarded turns what they throw into a text for showErrorBox, which
 * waits until the user closes the box.
 */
#include "ErrorBox.h"

#include "AppError.h"

#include <QApplication>
#include <QMessageBox>

namespace sorvide::shell {

void showErrorBox(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                    errorBoxText(message), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}

void runGuarded(QWidget* parent, const std::function<void()>& command) {
    // AppError and SilentAbort derive from std::exception, so their handlers must come before the
    // general one, or it would show their fixed what() texts.
    try {
        command();
    } catch (const AppError& error) {
        showErrorBox(parent, error.message());
    } catch (const SilentAbort&) {
    } catch (const std::exception& error) {
        showErrorBox(parent, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showErrorBox(parent, QApplication::translate("ErrorBox", "Unknown error"));
    }
}

} // namespace sorvide::shell
