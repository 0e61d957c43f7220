// Figures of the sorvane program, each beside a baseline measured in the same
// run: start-up to the first prompt (baseline: starting /bin/true), writing
// the plot file of one second of sound (baseline: the budget of 100 ms), and
// ten million additions (baseline: the same loop in ECL, run as a program).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

struct Run {
    pid_t pid = -1;
    int in = -1, out = -1;
};

Run start(const std::vector<std::string>& argv) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        std::abort();
    Run r;
    r.pid = fork();
    if (r.pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        for (int fd = 3; fd < 64; ++fd)
            close(fd);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    r.in = in[1];
    r.out = out[0];
    return r;
}

// Reads until the output ends with suffix; false at the end of the output.
bool waitFor(Run& r, const std::string& suffix, std::string* text = nullptr) {
    std::string got;
    char buf[65536];
    while (!(got.size() >= suffix.size() &&
             got.compare(got.size() - suffix.size(), suffix.size(), suffix) == 0)) {
        ssize_t n = read(r.out, buf, sizeof buf);
        if (n <= 0)
            return false;
        got.append(buf, static_cast<size_t>(n));
    }
    if (text)
        *text = got;
    return true;
}

void finish(Run& r) {
    close(r.in);
    char buf[4096];
    while (read(r.out, buf, sizeof buf) > 0) {
    }
    close(r.out);
    waitpid(r.pid, nullptr, 0);
}

void send(Run& r, const std::string& s) {
    if (write(r.in, s.data(), s.size()) != static_cast<ssize_t>(s.size()))
        std::abort();
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double best(int runs, double (*measure)()) {
    double b = 1e300;
    for (int i = 0; i < runs; ++i)
        b = std::min(b, measure());
    return b;
}

double startupMs() {
    auto t0 = Clock::now();
    Run r = start({SORVANE_PATH});
    if (!waitFor(r, "> "))
        std::abort();
    double t = ms(Clock::now() - t0);
    finish(r);
    return t;
}

double trueMs() {
    auto t0 = Clock::now();
    Run r = start({"/bin/true"});
    finish(r);
    return ms(Clock::now() - t0);
}

double plotMs() {
    Run r = start({SORVANE_PATH});
    waitFor(r, "> ");
    auto t0 = Clock::now();
    send(r, "(s-plot (osc 60 1))\r\n");
    std::string text;
    if (!waitFor(r, "NIL\r\n> ", &text) ||
        text.find("44100 points from 0 to 1") == std::string::npos)
        std::abort();
    double t = ms(Clock::now() - t0);
    finish(r);
    return t;
}

const char* loop = "(let ((s 0)) (dotimes (i 10000000) (setq s (+ s i))) s)";

double sorvaneLoopMs() {
    Run r = start({SORVANE_PATH});
    waitFor(r, "> ");
    auto t0 = Clock::now();
    send(r, std::string(loop) + "\r\n");
    if (!waitFor(r, "49999995000000\r\n> "))
        std::abort();
    double t = ms(Clock::now() - t0);
    finish(r);
    return t;
}

// ECL reads the loop from standard input, so its start-up is left out as well.
double eclLoopMs() {
    Run r =
        start({"ecl", "--norc", "--eval", "(progn (princ \"ready\") (terpri) (finish-output))",
               "--eval", "(progn (princ (eval (read))) (terpri) (finish-output) (ext:quit 0))"});
    if (!waitFor(r, "ready\n"))
        return -1;
    auto t0 = Clock::now();
    send(r, std::string(loop) + "\n");
    if (!waitFor(r, "49999995000000\n"))
        return -1;
    double t = ms(Clock::now() - t0);
    finish(r);
    return t;
}

void report(const char* what, double value, const char* baselineName, double baseline) {
    std::printf("%-44s %9.2f ms   baseline %-28s %9.2f ms   ratio %6.2f\n", what, value,
                baselineName, baseline, value / baseline);
}

} // namespace

int main() {
    double startup = best(10, startupMs);
    report("start-up to the first prompt", startup, "starting /bin/true", best(10, trueMs));
    report("  (budget)", startup, "20 ms", 20);
    double plot = best(5, plotMs);
    report("(s-plot (osc 60 1)): 44100 pairs written", plot, "100 ms", 100);
    double ours = best(3, sorvaneLoopMs);
    double ecl = best(3, eclLoopMs);
    if (ecl < 0)
        std::printf("10 million additions: %.2f ms; ECL did not run\n", ours);
    else
        report("10 million additions in sorvane", ours, "ECL, same loop", ecl);
    return 0;
}
