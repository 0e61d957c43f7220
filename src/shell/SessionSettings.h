#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace sorvide::shell {

// What one run leaves for the next: the main window's geometry and state, the
// output window's place, and the last commands sent. Kept as a small JSON
// file of our own in the user's config folder.
struct SessionSettings {
    static constexpr qsizetype kHistoryLimit = 500;

    QByteArray geometry;    // QWidget::saveGeometry of the main window
    QByteArray windowState; // QMainWindow::saveState
    // The output window's dock area, "left", "right", "top" or "bottom", or
    // "floating"; empty when nothing is remembered.
    QString outputArea;
    int outputSize = 0; // its width (left, right) or height (top, bottom)
    QStringList history;

    // A missing, damaged or foreign file reads as nothing remembered; reading
    // never fails.
    static SessionSettings read(const QString& path);
    // Replaces the file, keeping the newest kHistoryLimit commands; an AppError
    // with the system's message when it cannot. The folder is made when missing.
    void write(const QString& path) const;

    // SorvIDE/session.json in the user's config folder.
    static QString defaultPath();
};

} // namespace sorvide::shell
