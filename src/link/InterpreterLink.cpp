#include "InterpreterLink.h"

#include "AppError.h"
#include "ErrorBox.h"
#include "MainWindowApi.h"

#include <QTimer>

namespace sorvide::link {

InterpreterLink::InterpreterLink(shell::MainWindowApi& main, QObject* parent)
    : InterpreterLink(main, InterpreterSearch::ofThisProcess(main.startDir()), parent) {}

InterpreterLink::InterpreterLink(shell::MainWindowApi& main, InterpreterSearch search,
                                 QObject* parent)
    : QObject(parent), main_(main), search_(std::move(search)), session_(main, nullptr) {
    session_.setRefreshHook([this](bool now) { emit linesChanged(now); });
    shell::bindCommand(main_.action(QStringLiteral("ProcessRestartItem")), main_.dialogParent(),
                       [this] { restartInterpreter(); });
    start();
}

void InterpreterLink::start() {
    try {
        session_.start(search_.find());
    } catch (const shell::AppError& error) {
        // Said once the main window shows, so that the box has a window to
        // stand over and the IDE is seen to run without an interpreter.
        QTimer::singleShot(0, this, [this, message = error.message()] {
            shell::showErrorBox(main_.dialogParent(), message);
        });
    }
}

void InterpreterLink::restartInterpreter() {
    const QString program = session_.program();
    session_.restart(program.isEmpty() ? search_.find() : program);
}

} // namespace sorvide::link
