#pragma once

#include <QString>
#include <sys/types.h>

namespace sorvide::link {

// The interpreter child process: a new session whose standard input and output
// are pipes held by the IDE, standard error on /dev/null, and the key channel,
// a pipe the child holds as file descriptor 3 and finds named in
// SORVANE_KEY_FD. The IDE's ends are close-on-exec, so the child holds no copy
// of them and a write after the child has ended fails at once. The child is
// killed by the kernel when the IDE dies, however it dies.
class InterpreterProcess {
public:
    static constexpr int kKeyFd = 3;

    InterpreterProcess() = default;
    InterpreterProcess(const InterpreterProcess&) = delete;
    InterpreterProcess& operator=(const InterpreterProcess&) = delete;
    ~InterpreterProcess();

    // Starts the child. Throws InOutError when the file is missing or not
    // executable, and the system error when a call fails. Must be called on
    // the thread that lives as long as the program: the child's death signal
    // is tied to the thread that started it.
    void start(const QString& fileName);
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The IDE's end of the child's standard output (read by the reader), and
    // of its standard input (non-blocking; -1 when no child was started).
    int outputFd() const { return outputRead_; }
    int inputFd() const { return inputWrite_; }
    // Becomes readable when the child has exited; -1 where the system offers
    // no such descriptor.
    int exitFd() const { return exitFd_; }

    // One byte on the key channel, without blocking: 0, or the system's code.
    int postKey(unsigned char key) const;

    // Kills the child's whole process group, as long as the child has not
    // been reaped (until then its id, which is also its group's, cannot have
    // been reused).
    void killGroup() const;
    // Collects the child's exit status, waiting for it when asked to; true
    // once the child has been reaped.
    bool reap(bool wait);
    bool reaped() const { return reaped_; }
    // The status that reap collected, as waitpid gives it; -1 when unknown.
    int waitStatus() const { return waitStatus_; }
    // Kills the group, reaps the child and releases the IDE's ends. Safe to
    // call more than once; the reader must have stopped using outputFd.
    void terminate();

    // The output window's line for an ended child: "[interpreter ended: exit
    // status 1]" or "[interpreter killed by signal 9]".
    static QString endNotice(int waitStatus);

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int waitStatus_ = -1;
    int outputRead_ = -1;
    int inputWrite_ = -1;
    int keyWrite_ = -1;
    int exitFd_ = -1;
};

} // namespace sorvide::link
