// The real sorvane program in a child process for the sound tests: a script
// in, the output out, the key channel on file descriptor 3.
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

namespace soundtest {

using Clock = std::chrono::steady_clock;

class Child {
public:
    Child(const std::string& binary, const std::string& cwd,
          const std::vector<std::pair<std::string, std::string>>& env) {
        int in[2], out[2], key[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(key) != 0)
            std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            dup2(key[0], 3);
            setenv("SORVANE_KEY_FD", "3", 1);
            for (int fd = 4; fd < 64; ++fd)
                close(fd);
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            if (chdir(cwd.c_str()) != 0)
                _exit(126);
            execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(key[0]);
        in_ = in[1];
        out_ = out[0];
        key_ = key[1];
    }
    ~Child() {
        closeInput();
        close(out_);
        close(key_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void send(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(in_, text.data() + done, text.size() - done);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }
    pid_t pid() const { return pid_; }
    void key(char k) { [[maybe_unused]] ssize_t n = write(key_, &k, 1); }
    void closeInput() {
        if (in_ >= 0)
            close(in_);
        in_ = -1;
    }
    // Output until it ends with suffix, or the time runs out.
    std::string readUntil(const std::string& suffix, int timeoutMs = 20000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!got_.ends_with(suffix) && readSome(deadline)) {
        }
        return std::exchange(got_, {});
    }
    std::string readAll(int timeoutMs = 120000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (readSome(deadline)) {
        }
        return std::exchange(got_, {});
    }

private:
    bool readSome(Clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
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

} // namespace soundtest
