#include "CommandLine.h"
#include "MainWindow.h"
#include "SignalWatcher.h"

#include <QApplication>
#include <cstdio>

using namespace sorvide::shell;

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine line = parseCommandLine(arguments, QStringLiteral(SORVIDE_VERSION));
    if (line.action != CommandLine::Action::Run) {
        std::fputs(line.text.toLocal8Bit().constData(),
                   line.action == CommandLine::Action::Refuse ? stderr : stdout);
        return line.exitStatus();
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("SorvIDE"));
    QApplication::setApplicationVersion(QStringLiteral(SORVIDE_VERSION));
    MainWindow mainForm;
    SignalWatcher endingSignals;
    QObject::connect(&endingSignals, &SignalWatcher::endRequested, &mainForm,
                     &MainWindow::endInOrder);
    mainForm.showAtStart();
    mainForm.openDocuments(line.files);
    return QApplication::exec();
}
