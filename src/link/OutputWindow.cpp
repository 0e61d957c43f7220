#include "OutputWindow.h"

#include "AppError.h"
#include "ErrorBox.h"
#include "InterpreterSession.h"
#include "MainWindowApi.h"
#include "OutputView.h"
#include "TextFile.h"

#include <QAction>
#include <QFileDialog>
#include <QTimer>

namespace sorvide::link {

OutputWindow::OutputWindow(shell::MainWindowApi& main, QWidget* parent)
    : OutputWindow(main, InterpreterSearch::ofThisProcess(main.startDir()), parent) {}

OutputWindow::OutputWindow(shell::MainWindowApi& main, InterpreterSearch search, QWidget* parent)
    : QDockWidget(parent), main_(main), search_(std::move(search)),
      session_(new InterpreterSession(main, this)) {
    setObjectName(QStringLiteral("OutputWindow"));
    setWindowTitle(tr("Output"));
    setToolTip(tr("Output information"));
    setStatusTip(tr("Output information"));
    pane_ = new OutputView(session_->lines(), this);
    pane_->setObjectName(QStringLiteral("OutputPane"));
    setWidget(pane_);
    // A prompt or the end of the output shows at once.
    session_->setRefreshHook([this](bool now) {
        refreshPane();
        if (now)
            pane_->viewport()->update();
    });
    QWidget* window = main_.dialogParent();
    shell::bindCommand(main_.action(QStringLiteral("WindowClearOutputItem")), window,
                       [this] { clearOutput(); });
    shell::bindCommand(main_.action(QStringLiteral("WindowSaveOutputItem")), window,
                       [this] { saveOutputAs(); });
    buildForm();
}

OutputWindow::~OutputWindow() {
    // The session's end kills the interpreter's process group
    // and waits for the reader; queued units are dropped with it.
    delete session_;
}

void OutputWindow::buildForm() {
    try {
        session_->start(search_.find());
    } catch (const shell::AppError& error) {
        // Said once the main window shows, so that the box has a window to
        // stand over and the IDE is seen to run without an interpreter.
        QTimer::singleShot(0, this, [this, message = error.message()] {
            shell::showErrorBox(main_.dialogParent(), message);
        });
    }
}

void OutputWindow::restartInterpreter() {
    const QString program = session_->program();
    session_->restart(program.isEmpty() ? search_.find() : program);
}

void OutputWindow::refreshPane() {
    pane_->linesChanged();
}

void OutputWindow::clearOutput() {
    session_->lines().clear();
    pane_->linesChanged();
}

void OutputWindow::saveOutputAs() {
    const QString path =
        QFileDialog::getSaveFileName(main_.dialogParent(), tr("Save Output As"), QString(),
                                     tr("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    QByteArray bytes;
    const OutputLines& lines = session_->lines();
    for (qsizetype i = 0; i < lines.count(); ++i)
        bytes.append(lines.lineView(i).toUtf8()).append('\n');
    docs::writeFileReplacing(path, bytes);
}

} // namespace sorvide::link
