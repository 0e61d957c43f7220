#include "MainWindow.h"

#include <QApplication>

using namespace sorvide::shell;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("SorvIDE"));
    MainWindow mainForm;
    mainForm.showMaximized();
    return QApplication::exec();
}
