/*
 * Runs the IDE's main window and passes ending signals to its endInOrder.
 */
#include "MainWindow.h"
#include "SignalWatcher.h"

#include <QApplication>

using namespace sorvide::shell;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("SorvIDE"));
    MainWindow mainForm;
    // Declared after the main window, so it is destroyed first.
    SignalWatcher endingSignals;
    QObject::connect(&endingSignals, &SignalWatcher::endRequested, &mainForm,
                     &MainWindow::endInOrder);
    mainForm.showMaximized();
    return QApplication::exec();
}
