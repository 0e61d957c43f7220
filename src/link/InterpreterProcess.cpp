#include "InterpreterProcess.h"

#include "AppError.h"

#include <QCoreApplication>
#include <QFile>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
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
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

void check(int result) {
    if (result < 0)
        throw shell::systemError(errno);
}

// Both ends close-on-exec. The child's end is moved above the descriptors it
// is given as, so that its dup2 always makes a fresh, inheritable copy.
void makePipe(Fd& read, Fd& write) {
    std::array<int, 2> fds{};
    check(pipe2(fds.data(), O_CLOEXEC));
    read.reset(fds[0]);
    write.reset(fds[1]);
}

void moveUp(Fd& fd) {
    int moved = fcntl(fd.get(), F_DUPFD_CLOEXEC, 10);
    check(moved);
    fd.reset(moved);
}

class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

void checkSpawn(int code) {
    if (code != 0)
        throw shell::systemError(code);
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
    makePipe(outputRead, outputWrite);
    makePipe(inputRead, inputWrite);
    makePipe(keyRead, keyWrite);
    moveUp(outputWrite);
    moveUp(inputRead);
    moveUp(keyRead);
    check(fcntl(inputWrite.get(), F_SETFL, O_NONBLOCK));
    check(fcntl(keyWrite.get(), F_SETFL, O_NONBLOCK));

    SpawnSetup setup;
    checkSpawn(posix_spawn_file_actions_adddup2(&setup.actions, inputRead.get(), STDIN_FILENO));
    checkSpawn(posix_spawn_file_actions_adddup2(&setup.actions, outputWrite.get(), STDOUT_FILENO));
    checkSpawn(
        posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0));
    checkSpawn(posix_spawn_file_actions_adddup2(&setup.actions, keyRead.get(), kKeyFd));
    // Nothing else: not even descriptors the IDE itself inherited.
    checkSpawn(posix_spawn_file_actions_addclosefrom_np(&setup.actions, kKeyFd + 1));

    // A new session, so the group can be killed as a whole; the child gets
    // back the default SIGPIPE that the IDE ignores, and an empty signal mask.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t mask;
    sigemptyset(&mask);
    checkSpawn(posix_spawnattr_setsigdefault(&setup.attributes, &defaults));
    checkSpawn(posix_spawnattr_setsigmask(&setup.attributes, &mask));
    checkSpawn(posix_spawnattr_setflags(
        &setup.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));

    std::vector<char*> environment;
    static const char kKeyVariable[] = "SORVANE_KEY_FD=";
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, kKeyVariable, sizeof kKeyVariable - 1) != 0)
            environment.push_back(*entry);
    QByteArray keyEntry = QByteArray(kKeyVariable) + QByteArray::number(kKeyFd);
    environment.push_back(keyEntry.data());
    environment.push_back(nullptr);

    std::array<char*, 2> argv{path.data(), nullptr};
    pid_t pid = -1;
    checkSpawn(posix_spawn(&pid, path.constData(), &setup.actions, &setup.attributes, argv.data(),
                           environment.data()));

    pid_ = pid;
    outputRead_ = outputRead.release();
    inputWrite_ = inputWrite.release();
    keyWrite_ = keyWrite.release();
}

int InterpreterProcess::postKey(unsigned char key) const {
    ssize_t written = write(keyWrite_, &key, 1);
    if (written == 1)
        return 0;
    return written < 0 ? errno : EAGAIN;
}

void InterpreterProcess::killGroup() const {
    // The child is reaped only by Terminate, so until then its id, which is
    // also its group's, cannot have been reused.
    if (pid_ > 0)
        kill(-pid_, SIGKILL);
}

void InterpreterProcess::terminate() {
    if (pid_ > 0) {
        killGroup();
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    for (int* fd : {&outputRead_, &inputWrite_, &keyWrite_}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

} // namespace sorvide::link
