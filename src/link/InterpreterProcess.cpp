#include "InterpreterProcess.h"

#include "AppError.h"

#include <QCoreApplication>
#include <QFile>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace sorvide::link {

namespace {

// Closes what it holds unless released; keeps a failed start from leaking.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0)
            close(fd_);
    }
    int Get() const { return fd_; }
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset(int fd) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

void Check(int result) {
    if (result < 0)
        throw shell::systemError(errno);
}

// Both ends close-on-exec. The child's end is moved above the descriptors it
// is given as, so that its dup2 always makes a fresh, inheritable copy.
void MakePipe(Fd& read, Fd& write) {
    std::array<int, 2> fds{};
    Check(pipe2(fds.data(), O_CLOEXEC));
    read.Reset(fds[0]);
    write.Reset(fds[1]);
}

void MoveUp(Fd& fd) {
    int moved = fcntl(fd.Get(), F_DUPFD_CLOEXEC, 10);
    Check(moved);
    fd.Reset(moved);
}

// The child's side of the start, between fork and exec: only calls that are
// safe in the child of a threaded process.
[[noreturn]] void RunChild(pid_t parent, const char* path, char* const* argv, char* const* envp,
                           int input, int output, int error, int key) {
    // Dies with the IDE even when the IDE is killed outright; an IDE that
    // died before this line has already left the child to init.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
        _exit(127);
    setsid();
    if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
        dup2(error, STDERR_FILENO) < 0 || dup2(key, InterpreterProcess::kKeyFd) < 0)
        _exit(127);
    // Nothing else: not even descriptors the IDE itself inherited.
    close_range(InterpreterProcess::kKeyFd + 1, ~0U, 0);
    // The IDE ignores SIGPIPE and handles the ending signals; the child starts
    // with every signal at its default and none blocked.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int signal : {SIGPIPE, SIGTERM, SIGHUP, SIGINT, SIGCHLD})
        sigaction(signal, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(path, argv, envp);
    _exit(127);
}

} // namespace

InterpreterProcess::~InterpreterProcess() {
    terminate();
}

void InterpreterProcess::start(const QString& fileName) {
    QByteArray path = QFile::encodeName(fileName);
    struct stat info {};
    if (path.isEmpty() || stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
        access(path.constData(), X_OK) != 0)
        throw shell::InOutError(
            QCoreApplication::translate("InterpreterProcess", "Could not find file %1")
                .arg(fileName));

    // A write to an interpreter that has ended must fail with EPIPE, not end
    // the IDE.
    std::signal(SIGPIPE, SIG_IGN);

    Fd outputRead, outputWrite, inputRead, inputWrite, keyRead, keyWrite;
    MakePipe(outputRead, outputWrite);
    MakePipe(inputRead, inputWrite);
    MakePipe(keyRead, keyWrite);
    MoveUp(outputWrite);
    MoveUp(inputRead);
    MoveUp(keyRead);
    Fd null(open("/dev/null", O_WRONLY | O_CLOEXEC));
    Check(null.Get());
    MoveUp(null);
    Check(fcntl(inputWrite.Get(), F_SETFL, O_NONBLOCK));
    Check(fcntl(keyWrite.Get(), F_SETFL, O_NONBLOCK));

    std::vector<char*> environment;
    static const char kKeyVariable[] = "SORVANE_KEY_FD=";
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, kKeyVariable, sizeof kKeyVariable - 1) != 0)
            environment.push_back(*entry);
    QByteArray keyEntry = QByteArray(kKeyVariable) + QByteArray::number(kKeyFd);
    environment.push_back(keyEntry.data());
    environment.push_back(nullptr);

    std::array<char*, 2> argv{path.data(), nullptr};
    // No signal may reach the child's copy of the IDE's handlers before exec.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
        RunChild(parent, path.constData(), argv.data(), environment.data(), inputRead.Get(),
                 outputWrite.Get(), null.Get(), keyRead.Get());
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0)
        throw shell::systemError(forkError);

    pid_ = pid;
    reaped_ = false;
    waitStatus_ = -1;
    outputRead_ = outputRead.Release();
    inputWrite_ = inputWrite.Release();
    keyWrite_ = keyWrite.Release();
    exitFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

int InterpreterProcess::postKey(unsigned char key) const {
    ssize_t written = write(keyWrite_, &key, 1);
    if (written == 1)
        return 0;
    return written < 0 ? errno : EAGAIN;
}

void InterpreterProcess::killGroup() const {
    if (pid_ > 0 && !reaped_)
        kill(-pid_, SIGKILL);
}

bool InterpreterProcess::reap(bool wait) {
    if (pid_ <= 0 || reaped_)
        return reaped_;
    int status = 0;
    pid_t result;
    while ((result = waitpid(pid_, &status, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (result == pid_) {
        reaped_ = true;
        waitStatus_ = status;
    } else if (result < 0) {
        reaped_ = true; // someone else reaped it; its status is lost
    }
    return reaped_;
}

void InterpreterProcess::terminate() {
    if (pid_ > 0) {
        killGroup();
        reap(true);
        pid_ = -1;
    }
    for (int* fd : {&outputRead_, &inputWrite_, &keyWrite_, &exitFd_}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

QString InterpreterProcess::endNotice(int waitStatus) {
    if (waitStatus >= 0 && WIFSIGNALED(waitStatus))
        return QCoreApplication::translate("InterpreterProcess",
                                           "[interpreter killed by signal %1]")
            .arg(WTERMSIG(waitStatus));
    if (waitStatus >= 0 && WIFEXITED(waitStatus))
        return QCoreApplication::translate("InterpreterProcess",
                                           "[interpreter ended: exit status %1]")
            .arg(WEXITSTATUS(waitStatus));
    return QCoreApplication::translate("InterpreterProcess", "[interpreter ended]");
}

} // namespace sorvide::link
