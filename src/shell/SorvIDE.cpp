/*
 * Starts the Qt application, shows one TMainForm maximized and runs the event loop.
 */
#include "Main.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("SorvIDE"));
    TMainForm mainForm;
    mainForm.showMaximized();
    return QApplication::exec();
}
