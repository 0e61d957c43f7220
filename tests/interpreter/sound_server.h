// A private sound server for the playback tests and benchmarks: PulseAudio
// with a null sink, its monitor recorded into memory with the time each
// frame was rendered, so that what a program plays can be placed on the
// clock of the process that told it to.
#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace soundtest {

// What the monitor gave: frames of both channels, and the clock time of
// frame 0. A chunk arrives once its frames are rendered, so each arrival, less
// the frames so far, bounds the time of frame 0 from above; the least bound is
// taken. The sink renders a few milliseconds ahead of the frames' time, so the
// times derived from it are good to about 5 ms either way.
struct Recording {
    static constexpr double rate = 44100;
    std::vector<float> left, right;
    std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::time_point::max();
    std::chrono::steady_clock::time_point timeOf(size_t frame) const {
        return origin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(static_cast<double>(frame) / rate));
    }
    // The runs of sound: frames above the floor, a run ending after 200
    // frames of silence.
    std::vector<std::pair<size_t, size_t>> runs() const {
        std::vector<std::pair<size_t, size_t>> out;
        for (size_t i = 0; i < left.size(); ++i) {
            if (std::abs(left[i]) < 1e-4 && std::abs(right[i]) < 1e-4)
                continue;
            if (out.empty() || i - out.back().second > 200)
                out.emplace_back(i, i);
            out.back().second = i;
        }
        return out;
    }
};

class SoundServer {
public:
    explicit SoundServer(std::filesystem::path dir) : dir_(std::move(dir)) {
        socket_ = (dir_ / "native").string();
        server_ =
            spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   "-F", "/dev/null",
                   "--load=module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1",
                   "--load=module-null-sink sink_name=test rate=44100 channels=2 format=float32le"},
                  -1);
        for (int i = 0; i < 100 && !std::filesystem::exists(socket_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ~SoundServer() {
        stopRecording();
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
    }
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;
    bool up() const { return std::filesystem::exists(socket_); }
    std::vector<std::pair<std::string, std::string>> env() const {
        return {{"PULSE_SERVER", "unix:" + socket_},
                {"HOME", dir_.string()},
                {"XDG_RUNTIME_DIR", dir_.string()}};
    }
    // Records the monitor from now until stopRecording(). An idle null sink
    // renders nothing, so a stream of silence keeps it running and the
    // monitor's frames keep time.
    void record() {
        keeper_ = spawn({"pacat", "-p", "-d", "test", "--format=float32le", "--rate=44100",
                         "--channels=2", "--raw", "--latency-msec=20", "/dev/zero"},
                        -1);
        int p[2];
        if (pipe(p) != 0)
            std::abort();
        recorder_ = spawn({"parec", "-d", "test.monitor", "--format=float32le", "--rate=44100",
                           "--channels=2", "--raw", "--latency-msec=5"},
                          p[1]);
        close(p[1]);
        reader_ = std::thread([this, fd = p[0]] {
            std::vector<char> bytes;
            char buf[4096];
            for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
                auto now = std::chrono::steady_clock::now();
                bytes.insert(bytes.end(), buf, buf + n);
                size_t frames = bytes.size() / 8;
                std::lock_guard<std::mutex> lock(mutex_);
                got_.origin =
                    std::min(got_.origin,
                             now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(frames / Recording::rate)));
                for (size_t i = got_.left.size(); i < frames; ++i) {
                    float pair[2];
                    std::copy_n(bytes.data() + i * 8, 8, reinterpret_cast<char*>(pair));
                    got_.left.push_back(pair[0]);
                    got_.right.push_back(pair[1]);
                }
            }
            close(fd);
        });
        // The sink takes a while to start: the recording begins once a tenth
        // of a second has come through (five seconds at most).
        for (int i = 0; i < 500 && frames() < 4410; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    size_t frames() {
        std::lock_guard<std::mutex> lock(mutex_);
        return got_.left.size();
    }
    Recording stopRecording() {
        for (pid_t* pid : {&recorder_, &keeper_})
            if (*pid > 0) {
                kill(*pid, SIGTERM);
                waitpid(*pid, nullptr, 0);
                *pid = -1;
            }
        if (reader_.joinable())
            reader_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(got_, {});
    }

private:
    // Runs argv with the server's environment; its standard output goes to
    // out, or with everything else to /dev/null.
    pid_t spawn(const std::vector<std::string>& argv, int out) {
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(out >= 0 ? out : null, 1);
            dup2(null, 2);
            for (int fd = 3; fd < 64; ++fd)
                close(fd);
            for (const auto& [k, v] : env())
                setenv(k.c_str(), v.c_str(), 1);
            execvp(args[0], args.data());
            _exit(127);
        }
        return pid;
    }
    std::filesystem::path dir_;
    std::string socket_;
    pid_t server_ = -1, recorder_ = -1, keeper_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    Recording got_;
};

} // namespace soundtest
