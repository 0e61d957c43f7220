#include "InterpreterSession.h"

#include "AppError.h"
#include "ErrorBox.h"
#include "MainWindowApi.h"
#include "StringList.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace sorvide::link {

InterpreterSession::InterpreterSession(shell::MainWindowApi& main, QObject* parent)
    : QObject(parent), main_(main) {
    output_.pieceEnded = [this] { main_.updateLoadCommand(); };
}

InterpreterSession::~InterpreterSession() {
    // Kill first, so the reader sees the output end; the stop pipe ends it
    // even when a process outside the group still holds the output pipe.
    process_.killGroup();
    if (stopWrite_ >= 0) {
        char stop = 0;
        [[maybe_unused]] ssize_t written = write(stopWrite_, &stop, 1);
    }
    if (outputThread_.joinable())
        outputThread_.join();
    process_.terminate();
    for (int fd : {stopRead_, stopWrite_})
        if (fd >= 0)
            close(fd);
}

void InterpreterSession::start(const QString& fileName) {
    process_.start(fileName);
    std::array<int, 2> stop{};
    if (pipe2(stop.data(), O_CLOEXEC) != 0)
        throw shell::systemError(errno);
    stopRead_ = stop[0];
    stopWrite_ = stop[1];
    inputNotifier_ = new QSocketNotifier(process_.inputFd(), QSocketNotifier::Write, this);
    inputNotifier_->setEnabled(false);
    connect(inputNotifier_, &QSocketNotifier::activated, this, &InterpreterSession::inputWritable);
    try {
        outputThread_ = std::jthread([this] { outputThreadActivate(); });
    } catch (const std::system_error&) {
        throw shell::ThreadError(tr("Error creating thread"));
    }
}

void InterpreterSession::outputThreadActivate() {
    // On the reader thread: only the pipe, the buffer and the assembler are
    // touched here; every unit goes to the user-interface thread.
    auto buffer = std::make_unique<char[]>(LineAssembler::kReadSize);
    LineAssembler assembler;
    OutputBatch batch;
    assembler.begin(batch);
    std::array<pollfd, 2> fds{{{process_.outputFd(), POLLIN, 0}, {stopRead_, POLLIN, 0}}};
    for (;;) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0)
            return; // the session is going away; nothing more is delivered
        ssize_t count = read(process_.outputFd(), buffer.get(), LineAssembler::kReadSize);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        assembler.feed(buffer.get(), count, batch);
        size_t used = batch.units.size();
        postBatch(std::move(batch), false);
        batch = OutputBatch();
        batch.units.reserve(used + used / 4);
    }
    assembler.end(batch);
    postBatch(std::move(batch), true);
}

void InterpreterSession::postBatch(OutputBatch batch, bool ended) {
    QMetaObject::invokeMethod(
        this, [this, batch = std::move(batch), ended] { applyPiece(batch, ended); },
        Qt::QueuedConnection);
}

void InterpreterSession::applyPiece(const OutputBatch& batch, bool ended) {
    output_.apply(batch);
    if (ended)
        outputEnded_ = true;
    const std::vector<OutputUnit>& units = batch.units;
    bool prompt = !units.empty() && units.back().kind == OutputUnit::Kind::Prompt;
    refresh(prompt || ended);
}

void InterpreterSession::refresh(bool now) {
    if (refresh_)
        refresh_(now);
}

void InterpreterSession::echo(const QStringList& pendingEcho) {
    output_.lines.echo(pendingEcho);
    refresh(true);
}

void InterpreterSession::setLineStoredHook(std::function<void(const QString&)> hook) {
    output_.lineStored = std::move(hook);
}

void InterpreterSession::setShowOutputHook(std::function<void()> hook) {
    output_.showOutput = std::move(hook);
}

void InterpreterSession::setRefreshHook(std::function<void(bool)> hook) {
    refresh_ = std::move(hook);
}

void InterpreterSession::writeToInterpreter(const QStringList& lines) {
    QString text = shell::StringList::join(lines);
    qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    output_.interpreterReady = false;
    main_.updateLoadCommand();
    if (text.isEmpty())
        return;
    if (!process_.started())
        throw shell::systemError(EBADF);
    bool idle = queuedInput() == 0;
    if (idle) {
        queued_.clear();
        queuedOffset_ = 0;
    }
    queued_.append(text.toUtf8());
    if (!idle)
        return; // written in order once the pipe drains
    if (int code = drainInput(); code != 0)
        throw shell::systemError(code);
}

int InterpreterSession::drainInput() {
    while (queuedOffset_ < queued_.size()) {
        ssize_t written = write(process_.inputFd(), queued_.constData() + queuedOffset_,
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

void InterpreterSession::inputWritable() {
    if (int code = drainInput(); code != 0)
        shell::showErrorBox(main_.dialogParent(), shell::systemError(code).message());
}

int InterpreterSession::postKeyToInterpreter(unsigned char key) {
    if (!process_.started())
        return EBADF;
    return process_.postKey(key);
}

} // namespace sorvide::link
