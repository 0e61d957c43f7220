/*
 * Shows modal boxes, each blocking its caller until the user answers. Object names let code find
 * an open box without relying on its translated title.
 */
#include "MessageBoxes.h"

namespace sorvide::docs {

QMessageBox::StandardButton askConfirm(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QObject::tr("Confirm"), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.setObjectName(QStringLiteral("ConfirmBox"));
    // Escape and the window's close button then answer Cancel.
    box.setEscapeButton(QMessageBox::Cancel);
    int answer = box.exec();
    // Any result but Yes or No becomes Cancel, so callers have three answers to handle.
    return answer == QMessageBox::Yes || answer == QMessageBox::No
               ? QMessageBox::StandardButton(answer)
               : QMessageBox::Cancel;
}

void showWarningBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QObject::tr("Warning"), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("WarningBox"));
    box.exec();
}

void showErrorMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QObject::tr("Error"), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("SaveErrorBox"));
    box.exec();
}

} // namespace sorvide::docs
