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

namespace {
// What the stop pipe tells the reader: leave at once, or take what the
// output still holds and end it as if it had closed.
constexpr char kAbandon = 0;
constexpr char kFinish = 1;
} // namespace

InterpreterSession::InterpreterSession(shell::MainWindowApi& main, QObject* parent)
    : QObject(parent), main_(main) {
    output_.pieceEnded = [this] { main_.updateLoadCommand(); };
}

InterpreterSession::~InterpreterSession() {
    stop();
}

QString InterpreterSession::separatorLine() {
    return tr("---------------- interpreter restarted ----------------");
}

void InterpreterSession::start(const QString& fileName) {
    std::array<int, 2> stopPipe{};
    if (pipe2(stopPipe.data(), O_CLOEXEC) != 0)
        throw shell::systemError(errno);
    stopRead_ = stopPipe[0];
    stopWrite_ = stopPipe[1];
    try {
        process_.start(fileName);
    } catch (...) {
        stop();
        throw;
    }
    program_ = fileName;
    inputNotifier_ = new QSocketNotifier(process_.inputFd(), QSocketNotifier::Write, this);
    inputNotifier_->setEnabled(false);
    connect(inputNotifier_, &QSocketNotifier::activated, this, &InterpreterSession::inputWritable);
    if (process_.exitFd() >= 0) {
        exitNotifier_ = new QSocketNotifier(process_.exitFd(), QSocketNotifier::Read, this);
        connect(exitNotifier_, &QSocketNotifier::activated, this,
                &InterpreterSession::processExited);
    }
    running_ = true;
    outputEnded_ = false;
    exited_ = false;
    endNotice_.clear();
    const quint64 generation = ++generation_;
    backlog_.reset();
    try {
        outputThread_ = std::jthread([this, generation] { outputThreadActivate(generation); });
    } catch (const std::system_error&) {
        stop();
        throw shell::ThreadError(tr("Error creating thread"));
    }
    emit interpreterStarted();
}

void InterpreterSession::stop() {
    // Kill first, so the reader sees the output end; the stop pipe ends it
    // even when a process outside the group still holds the output pipe.
    process_.killGroup();
    if (stopWrite_ >= 0) {
        [[maybe_unused]] ssize_t written = write(stopWrite_, &kAbandon, 1);
    }
    // A reader waiting for a place in the backlog is woken as well.
    backlog_.stop();
    if (outputThread_.joinable())
        outputThread_.join();
    process_.terminate();
    delete inputNotifier_;
    inputNotifier_ = nullptr;
    delete exitNotifier_;
    exitNotifier_ = nullptr;
    for (int* fd : {&stopRead_, &stopWrite_}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    queued_.clear();
    queuedOffset_ = 0;
    running_ = false;
    ++generation_;
}

void InterpreterSession::restart(const QString& fileName) {
    stop();
    output_.lines.store(separatorLine(), true);
    output_.startNewLine = true;
    output_.interpreterReady = false;
    main_.updateLoadCommand();
    refresh(true);
    start(fileName);
}

void InterpreterSession::outputThreadActivate(quint64 generation) {
    // On the reader thread: only the pipe, the buffer and the assembler are
    // touched here; every unit goes to the user-interface thread.
    auto buffer = std::make_unique<char[]>(LineAssembler::kReadSize);
    LineAssembler assembler;
    OutputBatch batch = backlog_.spare();
    assembler.begin(batch);
    const int output = process_.outputFd();
    // Reads do not block: while a flood lasts, the next read follows at once,
    // and the poll is only for when the pipe is empty.
    fcntl(output, F_SETFL, fcntl(output, F_GETFL) | O_NONBLOCK);
    std::array<pollfd, 2> fds{{{output, POLLIN, 0}, {stopRead_, POLLIN, 0}}};
    int timeout = -1;
    bool readNext = false; // try a read before polling
    bool held = false;     // the batch has units that are still to be handed over
    // Hands the batch over once a place is free; false once stopped.
    const auto handOver = [&] {
        const int ticket = backlog_.take();
        if (ticket < 0)
            return false;
        post(generation, ticket, std::move(batch), false);
        batch = backlog_.spare();
        held = false;
        return true;
    };
    for (;;) {
        if (!readNext) {
            if (held && !handOver())
                return;
            int ready = poll(fds.data(), fds.size(), timeout);
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (ready == 0)
                break; // finishing, and nothing more is there
            if (fds[1].revents != 0) {
                char request = kAbandon;
                if (read(stopRead_, &request, 1) != 1 || request == kAbandon)
                    return; // the session is going away; nothing more is delivered
                // The interpreter has exited: take what its output still
                // holds, without waiting for others that may keep the pipe
                // open.
                fds[1].fd = -1;
                timeout = 0;
                continue;
            }
        }
        readNext = false;
        ssize_t count = read(output, buffer.get(), static_cast<size_t>(assembler.readSize()));
        if (count < 0 && errno == EINTR) {
            readNext = true;
            continue;
        }
        if (count < 0 && errno == EAGAIN)
            continue; // the pipe is empty: hand over what there is, and wait
        if (count <= 0)
            break;
        assembler.feed(buffer.get(), count, batch);
        held = true;
        readNext = true;
        // While the user-interface thread still has pieces to apply, output
        // that is there already joins this piece, up to kPieceSize, so that
        // a flood is taken in fewer and larger pieces. A prompt ends a piece.
        if (batch.units.back().kind == OutputUnit::Kind::NoPrompt && batch.bytes < kPieceSize &&
            backlog_.pending() > 0)
            continue;
        if (!handOver())
            return;
    }
    assembler.end(batch);
    if (const int ticket = backlog_.take(); ticket >= 0)
        post(generation, ticket, std::move(batch), true);
}

void InterpreterSession::post(quint64 generation, int ticket, OutputBatch batch, bool ended) {
    QMetaObject::invokeMethod(
        this,
        [this, generation, ticket, batch = std::move(batch), ended]() mutable {
            backlog_.give(ticket);
            if (generation == generation_)
                applyPiece(batch, ended);
            backlog_.recycle(std::move(batch));
        },
        Qt::QueuedConnection);
}

void InterpreterSession::applyPiece(const OutputBatch& batch, bool ended) {
    output_.apply(batch);
    const std::vector<OutputUnit>& units = batch.units;
    bool prompt = !units.empty() && units.back().kind == OutputUnit::Kind::Prompt;
    refresh(prompt || ended);
    if (!ended)
        return;
    outputEnded_ = true;
    if (!exited_) {
        // An interpreter without its output is of no use: it goes.
        process_.killGroup();
        if (exitNotifier_ == nullptr) {
            process_.reap(true);
            exited_ = true;
        }
    }
    checkEnded();
}

void InterpreterSession::processExited() {
    exitNotifier_->setEnabled(false);
    // What it left running in its group goes with it; its id stays its own
    // until it is reaped here.
    process_.killGroup();
    process_.reap(true);
    exited_ = true;
    if (!outputEnded_)
        finishReading();
    checkEnded();
}

void InterpreterSession::finishReading() {
    if (stopWrite_ >= 0) {
        [[maybe_unused]] ssize_t written = write(stopWrite_, &kFinish, 1);
    }
}

void InterpreterSession::checkEnded() {
    if (!outputEnded_ || !exited_ || !running_)
        return;
    running_ = false;
    endNotice_ = InterpreterProcess::endNotice(process_.waitStatus());
    output_.lines.store(endNotice_, true);
    output_.startNewLine = true;
    output_.interpreterReady = false;
    main_.updateLoadCommand();
    refresh(true);
    emit interpreterEnded(endNotice_);
    emit statusNotice(endedText());
}

QString InterpreterSession::endedText() const {
    if (program_.isEmpty())
        return tr("No interpreter runs: Process > Restart Interpreter starts one");
    return tr("%1: Process > Restart Interpreter starts a new one")
        .arg(endNotice_.isEmpty() ? tr("The interpreter has ended")
                                  : endNotice_.mid(1, endNotice_.size() - 2));
}

void InterpreterSession::refresh(bool now) {
    if (refresh_)
        refresh_(now);
}

void InterpreterSession::echo(const QStringList& pendingEcho) {
    output_.lines.echo(pendingEcho);
    refresh(true);
}

void InterpreterSession::setLineStoredHook(
    std::function<void(QStringView line, qsizetype seen)> hook) {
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
    requireRunning();
    bool idle = queuedInput() == 0;
    if (idle) {
        queued_.clear();
        queuedOffset_ = 0;
    }
    queued_.append(text.toUtf8());
    if (!idle)
        return; // written in order once the pipe drains
    if (int code = drainInput(); code == EPIPE) {
        // The interpreter has gone and its end is on its way to the pane:
        // that is what the user sees, not a system error.
        finishReading();
        emit statusNotice(endedText());
        throw shell::SilentAbort();
    } else if (code != 0) {
        throw shell::systemError(code);
    }
}

void InterpreterSession::requireRunning() {
    if (running_)
        return;
    emit statusNotice(endedText());
    throw shell::SilentAbort();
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
    if (int code = drainInput(); code == EPIPE)
        finishReading();
    else if (code != 0)
        shell::showErrorBox(main_.dialogParent(), shell::systemError(code).message());
}

int InterpreterSession::postKeyToInterpreter(unsigned char key) {
    if (!running_)
        return EBADF;
    return process_.postKey(key);
}

} // namespace sorvide::link
