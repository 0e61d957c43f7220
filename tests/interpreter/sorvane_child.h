// The real sorvane program in a child process: input bytes in through a pipe,
// output bytes out, and the key channel on file descriptor 3 when asked for.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace sorvanetest {

using Clock = std::chrono::steady_clock;

// Runs a program under test with pipes for its input, its output and optional single key bytes,
// all held by the parent. The Child constructor forks, wires descriptors and environment as
// ChildOptions says and executes the program. The caller then alternates send or key with the read
// methods, which gather bytes in one shared buffer, got_, and hand over its whole contents. Reads
// stop at a deadline as well as at the end of output. After wait the process is no longer owned;
// otherwise the destructor kills and reaps it.
struct ChildOptions {
    bool keyChannel = false;
    std::string keyFdValue; // SORVANE_KEY_FD without a real channel
    std::string cwd;
    std::vector<std::pair<std::string, std::string>> env;
};

class Child {
public:
    Child(const std::string& binary, const ChildOptions& o) {
        int in[2], out[2], key[2] = {-1, -1};
        if (pipe(in) != 0 || pipe(out) != 0 || (o.keyChannel && pipe(key) != 0))
            std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            if (o.keyChannel) {
                dup2(key[0], 3);
                setenv("SORVANE_KEY_FD", "3", 1);
            } else if (!o.keyFdValue.empty()) {
                setenv("SORVANE_KEY_FD", o.keyFdValue.c_str(), 1);
            } else {
                unsetenv("SORVANE_KEY_FD");
            }
            // Drops the inherited pipe ends, the duplicated originals included. If the child kept
            // the write end of its own input, closing the parent's end would never show it an end
            // of file.
            for (int fd = 4; fd < 64; ++fd)
                close(fd);
            for (const auto& [name, value] : o.env)
                setenv(name.c_str(), value.c_str(), 1);
            if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0)
                _exit(126);
            // A relative path would be looked up from o.cwd, since chdir has already run. Through
            // wait(), 126 tells a failed chdir and 127 a failed exec.
            execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        // While the parent kept this write end, reading out_ would not report the end of output
        // after the child exits.
        close(out[1]);
        if (o.keyChannel)
            close(key[0]);
        in_ = in[1];
        out_ = out[0];
        key_ = key[1];
    }
    ~Child() {
        closeInput();
        if (out_ >= 0)
            close(out_);
        if (key_ >= 0)
            close(key_);
        // wait() sets pid_ to -1, so a process id already reaped is not signalled here.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void send(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            // A pipe may take part of the bytes, so the rest is offered again from done.
            ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }
    void key(char k) { [[maybe_unused]] ssize_t n = write(key_, &k, 1); }
    void closeInput() {
        if (in_ >= 0)
            close(in_);
        in_ = -1;
    }
    void closeOutput() {
        close(out_);
        out_ = -1;
    }
    pid_t pid() const { return pid_; }

    // Output until it ends with suffix (or until the time runs out).
    std::string readUntil(const std::string& suffix, int timeoutMs = 10000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // The match is on the end of all that was gathered: "> " also matches after "1> ", so
        // callers name the longer prompt where the level matters. On timeout the caller gets
        // whatever came.
        while (!(got_.size() >= suffix.size() &&
                 got_.compare(got_.size() - suffix.size(), suffix.size(), suffix) == 0)) {
            if (!readSome(deadline))
                break;
        }
        std::string all = std::move(got_);
        got_.clear();
        return all;
    }
    // Everything up to the end of the output.
    std::string readAll(int timeoutMs = 60000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (readSome(deadline)) {
        }
        std::string all = std::move(got_);
        got_.clear();
        return all;
    }
    // Output that arrives within the given time.
    std::string readFor(int ms) {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (readSome(deadline)) {
        }
        std::string all = std::move(got_);
        got_.clear();
        return all;
    }
    // The exit status, or -1 when it ended by a signal.
    int wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    bool readSome(Clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Whole milliseconds are counted, so less than one left is expired. A negative timeout
        // must not reach poll, which would wait without limit.
        if (left.count() <= 0)
            return false;
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buf[65536];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0)
            return false;
        got_.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, key_ = -1;
    std::string got_;
};

} // namespace sorvanetest
