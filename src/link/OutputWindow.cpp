#include "OutputWindow.h"

#include "AppError.h"
#include "ErrorBox.h"
#include "InterpreterSession.h"
#include "MainWindowApi.h"
#include "OutputPaneSync.h"

#include <QPlainTextEdit>
#include <algorithm>

namespace sorvide::link {

OutputWindow::OutputWindow(shell::MainWindowApi& main, QWidget* parent)
    : OutputWindow(main, InterpreterSearch::ofThisProcess(main.startDir()), parent) {}

OutputWindow::OutputWindow(shell::MainWindowApi& main, InterpreterSearch search, QWidget* parent)
    : QDockWidget(parent), pane_(new QPlainTextEdit(this)), main_(main), search_(std::move(search)),
      session_(new InterpreterSession(main, this)) {
    setObjectName(QStringLiteral("OutputWindow"));
    setWindowTitle(tr("Output"));
    setToolTip(tr("Output information"));
    setStatusTip(tr("Output information"));
    pane_->setObjectName(QStringLiteral("OutputPane"));
    pane_->setReadOnly(true);
    pane_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    pane_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pane_->setUndoRedoEnabled(false);
    setWidget(pane_);
    paneSync_ = std::make_unique<OutputPaneSync>(*pane_, session_->lines());
    drainTimer_.setSingleShot(true);
    connect(&drainTimer_, &QTimer::timeout, this, &OutputWindow::drainOutput);
    session_->setRefreshHook([this](bool now) { refreshPane(now); });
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

void OutputWindow::refreshPane(bool now) {
    if (now) {
        drainTimer_.stop();
        drainOutput();
    } else if (!drainTimer_.isActive()) {
        drainTimer_.start(drainInterval_);
    }
}

void OutputWindow::drainOutput() {
    QElapsedTimer clock;
    clock.start();
    bool more = paneSync_->sync(kDrainBudget);
    while (more && clock.elapsed() < kDrainSliceMs)
        more = paneSync_->sync(kDrainBudget);
    // The pause before the next catch-up grows with its cost, so a flood
    // leaves most of the time to the rest of the user interface.
    drainInterval_ = std::clamp(static_cast<int>(clock.elapsed()) * 3, 1, 100);
    if (more)
        drainTimer_.start(drainInterval_);
}

} // namespace sorvide::link
