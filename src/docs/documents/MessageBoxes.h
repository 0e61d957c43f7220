#pragma once

#include <QMessageBox>

namespace sorvide::docs {

// The question boxes of the file commands. Closing a confirmation counts as
// Cancel.
QMessageBox::StandardButton askConfirm(QWidget* parent, const QString& text);
void showWarningBox(QWidget* parent, const QString& text);
void showErrorMessage(QWidget* parent, const QString& text);

} // namespace sorvide::docs
