#pragma once

#include <QMessageBox>

// The question boxes of the file commands. Closing a confirmation counts as
// Cancel.
QMessageBox::StandardButton AskConfirm(QWidget* parent, const QString& text);
void ShowWarningBox(QWidget* parent, const QString& text);
void ShowErrorMessage(QWidget* parent, const QString& text);
