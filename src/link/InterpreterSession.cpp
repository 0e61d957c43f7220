#include "InterpreterSession.h"

#include "AppError.h"
#include "MainWindowApi.h"
#include "SimpleThread.h"
#include "StringList.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <unistd.h>

InterpreterSession::InterpreterSession(MainWindowApi& main, QObject* parent)
    : QObject(parent), main_(main), outputThread_(new TSimpleThread(this)) {
    outputThread_->OnActivate = [this](TSimpleThread*) { OutputThreadActivate(); };
    output_.pieceEnded = [this] { main_.UpdateLoadCommand(); };
}

InterpreterSession::~InterpreterSession() {
    // Kill first, so the reader sees the output end; the stop pipe ends it
    // even when a process outside the group still holds the output pipe.
    process_.KillGroup();
    if (stopWrite_ >= 0) {
        char stop = 0;
        [[maybe_unused]] ssize_t written = write(stopWrite_, &stop, 1);
    }
    outputThread_->SetActive(false);
    process_.Terminate();
    for (int fd : {stopRead_, stopWrite_})
        if (fd >= 0)
            close(fd);
}

void InterpreterSession::Start(const QString& fileName) {
    process_.Start(fileName);
    std::array<int, 2> stop{};
    if (pipe2(stop.data(), O_CLOEXEC) != 0)
        throw SystemError(errno);
    stopRead_ = stop[0];
    stopWrite_ = stop[1];
    inputNotifier_ = new QSocketNotifier(process_.InputFd(), QSocketNotifier::Write, this);
    inputNotifier_->setEnabled(false);
    connect(inputNotifier_, &QSocketNotifier::activated, this, &InterpreterSession::InputWritable);
    outputThread_->SetActive(true);
}

void InterpreterSession::OutputThreadActivate() {
    // On the reader thread: only the pipe, the buffer and the assembler are
    // touched here; every unit goes to the user-interface thread.
    auto buffer = std::make_unique<char[]>(LineAssembler::kReadSize);
    LineAssembler assembler;
    OutputBatch batch;
    assembler.Begin(batch);
    std::array<pollfd, 2> fds{{{process_.OutputFd(), POLLIN, 0}, {stopRead_, POLLIN, 0}}};
    for (;;) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0)
            return; // the session is going away; nothing more is delivered
        ssize_t count = read(process_.OutputFd(), buffer.get(), LineAssembler::kReadSize);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        assembler.Feed(buffer.get(), count, batch);
        size_t used = batch.units.size();
        PostBatch(std::move(batch), false);
        batch = OutputBatch();
        batch.units.reserve(used + used / 4);
    }
    assembler.End(batch);
    PostBatch(std::move(batch), true);
}

void InterpreterSession::PostBatch(OutputBatch batch, bool ended) {
    QMetaObject::invokeMethod(
        this, [this, batch = std::move(batch), ended] { ApplyPiece(batch, ended); },
        Qt::QueuedConnection);
}

void InterpreterSession::ApplyPiece(const OutputBatch& batch, bool ended) {
    output_.Apply(batch);
    if (ended)
        outputEnded_ = true;
    const std::vector<OutputUnit>& units = batch.units;
    bool prompt = !units.empty() && units.back().kind == OutputUnit::Kind::Prompt;
    Refresh(prompt || ended);
}

void InterpreterSession::Refresh(bool now) {
    if (refresh_)
        refresh_(now);
}

void InterpreterSession::Echo(const QStringList& pendingEcho) {
    output_.lines.Echo(pendingEcho);
    Refresh(true);
}

void InterpreterSession::SetLineStoredHook(std::function<void(const QString&)> hook) {
    output_.lineStored = std::move(hook);
}

void InterpreterSession::SetShowOutputHook(std::function<void()> hook) {
    output_.showOutput = std::move(hook);
}

void InterpreterSession::SetRefreshHook(std::function<void(bool)> hook) {
    refresh_ = std::move(hook);
}

void InterpreterSession::WriteToInterpreter(const QStringList& lines) {
    QString text = StringList::Join(lines);
    qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    output_.interpreterReady = false;
    main_.UpdateLoadCommand();
    if (text.isEmpty())
        return;
    if (!process_.Started())
        throw SystemError(EBADF);
    bool idle = QueuedInput() == 0;
    if (idle) {
        queued_.clear();
        queuedOffset_ = 0;
    }
    queued_.append(text.toUtf8());
    if (!idle)
        return; // written in order once the pipe drains
    if (int code = DrainInput(); code != 0)
        throw SystemError(code);
}

int InterpreterSession::DrainInput() {
    while (queuedOffset_ < queued_.size()) {
        ssize_t written = write(process_.InputFd(), queued_.constData() + queuedOffset_,
                                static_cast<size_t>(queued_.size() - queuedOffset_));
        if (written > 0) {
            queuedOffset_ += written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN) {
            inputNotifier_->setEnabled(true);
            return 0;
        }
        int code = written < 0 ? errno : EIO;
        queued_.clear();
        queuedOffset_ = 0;
        inputNotifier_->setEnabled(false);
        return code;
    }
    queued_.clear();
    queuedOffset_ = 0;
    inputNotifier_->setEnabled(false);
    return 0;
}

void InterpreterSession::InputWritable() {
    if (int code = DrainInput(); code != 0)
        ShowErrorBox(main_.Window(), SystemError(code).message());
}

int InterpreterSession::PostKeyToInterpreter(unsigned char key) {
    if (!process_.Started())
        return EBADF;
    return process_.PostKey(key);
}
