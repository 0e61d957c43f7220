#include "Output.h"

#include "AppError.h"
#include "InterpreterSession.h"
#include "MainWindowApi.h"
#include "OutputMemoSync.h"

#include <QPlainTextEdit>
#include <algorithm>

TOutputForm::TOutputForm(MainWindowApi& main, QWidget* parent)
    : QDockWidget(parent), OutputMemo(new QPlainTextEdit(this)), main_(main),
      session_(new InterpreterSession(main, this)) {
    setObjectName(QStringLiteral("OutputForm"));
    setWindowTitle(tr("Output"));
    setToolTip(tr("Output information"));
    setStatusTip(tr("Output information"));
    OutputMemo->setObjectName(QStringLiteral("OutputMemo"));
    OutputMemo->setReadOnly(true);
    OutputMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    OutputMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    OutputMemo->setUndoRedoEnabled(false);
    setWidget(OutputMemo);
    memoSync_ = std::make_unique<OutputMemoSync>(*OutputMemo, session_->Lines());
    drainTimer_.setSingleShot(true);
    connect(&drainTimer_, &QTimer::timeout, this, &TOutputForm::DrainOutput);
    session_->SetRefreshHook([this](bool now) { RefreshOutputMemo(now); });
    FormCreate();
}

TOutputForm::~TOutputForm() {
    // FormDestroy: the session's end kills the interpreter's process group
    // and waits for the reader; queued units are dropped with it.
    delete session_;
}

void TOutputForm::FormCreate() {
    RunGuarded(main_.Window(),
               [this] { session_->Start(main_.StartDir() + QStringLiteral("/sorvane")); });
}

void TOutputForm::RefreshOutputMemo(bool now) {
    if (now) {
        drainTimer_.stop();
        DrainOutput();
    } else if (!drainTimer_.isActive()) {
        drainTimer_.start(drainInterval_);
    }
}

void TOutputForm::DrainOutput() {
    QElapsedTimer clock;
    clock.start();
    bool more = memoSync_->Sync(kDrainBudget);
    while (more && clock.elapsed() < kDrainSliceMs)
        more = memoSync_->Sync(kDrainBudget);
    // The pause before the next catch-up grows with its cost, so a flood
    // leaves most of the time to the rest of the user interface.
    drainInterval_ = std::clamp(static_cast<int>(clock.elapsed()) * 3, 1, 100);
    if (more)
        drainTimer_.start(drainInterval_);
}
