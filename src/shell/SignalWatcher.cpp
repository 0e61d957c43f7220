/*
 * Carries termination signals out of the signal handler into Qt's event loop through a pipe. The
 * handler writes the signal number as one byte, and the notifier then runs readSignals, which
 * emits endRequested. The pipe's write end and the pending flag are shared by the whole process.
 */
#include "SignalWatcher.h"

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace sorvide::shell {

namespace {

constexpr std::array kEndingSignals{SIGTERM, SIGHUP, SIGINT};

// The handler can only reach plain data: the pipe's write end, and whether a
// signal is already on its way to the user-interface thread.
std::atomic<int> writeFd{-1};
std::atomic<bool> pending{false};

void OnSignal(int signalNumber) {
    // A second signal while the first is still pending gets the default action, so a program whose
    // event loop hangs can still be ended.
    if (pending.exchange(true)) {
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] ssize_t written = ::write(writeFd.load(), &byte, 1);
    errno = saved;
}

} // namespace

SignalWatcher::SignalWatcher(QObject* parent) : QObject(parent) {
    std::array<int, 2> fds{};
    // Non-blocking lets the loop in readSignals stop at an empty pipe.
    if (::pipe2(fds.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals then keep their default action
    readFd_ = fds[0];
    writeFd = fds[1];
    pending = false;
    notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalWatcher::readSignals);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kEndingSignals)
        sigaction(signalNumber, &action, nullptr);
}

SignalWatcher::~SignalWatcher() {
    if (readFd_ < 0)
        return;
    // The handlers go first, so none writes to a closed descriptor.
    for (int signalNumber : kEndingSignals)
        std::signal(signalNumber, SIG_DFL);
    ::close(writeFd.exchange(-1));
    ::close(readFd_);
}

void SignalWatcher::readSignals() {
    unsigned char byte = 0;
    while (::read(readFd_, &byte, 1) == 1) {
        emit endRequested(byte);
        pending = false;
    }
}

} // namespace sorvide::shell
