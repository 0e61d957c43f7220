// Figures of the sorvane program, each beside a baseline measured in the same
// run: start-up to the first prompt (baseline: starting /bin/true), writing
// the plot file of one second of sound (baseline: the budget of 100 ms), and
// a handful of programs (baseline: the same program in ECL's interpreter), each
// with the peak resident memory it leaves beside the peak before it ran.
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

// The program measured: the one built beside the benchmark, or the first argument.
std::string g_sorvane = SORVANE_PATH;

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
        args.reserve(argv.size() + 1);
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

// Reads until the output ends with suffix; false at the end of the output or
// after two minutes of silence.
bool waitFor(Run& r, const std::string& suffix, std::string* text = nullptr) {
    std::string got;
    char buf[65536];
    while (!(got.size() >= suffix.size() &&
             got.compare(got.size() - suffix.size(), suffix.size(), suffix) == 0)) {
        pollfd p{r.out, POLLIN, 0};
        if (poll(&p, 1, 120000) <= 0)
            return false;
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
    Run r = start({g_sorvane});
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
    Run r = start({g_sorvane});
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

// A program timed in both interpreters: setup forms first (not timed), then
// one timed form and the result it prints.
struct Program {
    const char* what;
    std::vector<std::string> setup;
    std::string timed;
    std::string result;
    std::string eclTimed; // when ECL runs another form for the same work
};

const Program programs[] = {
    {"10 million additions",
     {},
     "(let ((s 0)) (dotimes (i 10000000) (setq s (+ s i))) s)",
     "49999995000000",
     ""},
    {"(fib 25)",
     {"(defun fib (n) (if (< n 2) n (+ (fib (- n 1)) (fib (- n 2)))))"},
     "(fib 25)",
     "75025",
     ""},
    {"1 million conses",
     {},
     "(let ((l nil)) (dotimes (i 1000000) (setq l (cons i l))) (length l))",
     "1000000",
     ""},
    // ECL's interpreter does not reuse frames for tail calls: its baseline is
    // the same million steps as a do loop.
    {"1 million-step tail-recursive loop",
     {"(defun steps (n acc) (if (= n 0) acc (steps (- n 1) (+ acc 1))))"},
     "(steps 1000000 0)",
     "1000000",
     "(do ((n 1000000 (- n 1)) (acc 0 (+ acc 1))) ((= n 0) acc))"},
    {"1 million self-referencing closures",
     {},
     "(dotimes (i 1000000) (let ((f nil)) (setq f (lambda () f))))",
     "NIL",
     ""},
};

// Resident memory of a process at its peak, in kB.
long peakKb(pid_t pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}

struct Timing {
    double ms = -1;
    long startKb = -1, endKb = -1;
};

Timing sorvaneRun(const Program& p) {
    Timing t;
    Run r = start({g_sorvane});
    waitFor(r, "> ");
    for (const auto& form : p.setup) {
        send(r, form + "\r\n");
        waitFor(r, "> ");
    }
    t.startKb = peakKb(r.pid);
    auto t0 = Clock::now();
    send(r, p.timed + "\r\n");
    std::string text;
    if (waitFor(r, "> ", &text) && text.ends_with(p.result + "\r\n> "))
        t.ms = ms(Clock::now() - t0);
    t.endKb = peakKb(r.pid);
    finish(r);
    return t;
}

// ECL reads the forms from standard input, so its start-up is left out as well.
Timing eclRun(const Program& p) {
    Timing t;
    Run r = start({"ecl", "--norc", "--eval", "(progn (princ \"ready\") (terpri) (finish-output))",
                   "--eval",
                   // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one form in two pieces
                   "(loop (let ((f (read *standard-input* nil :eof))) (when (eq f :eof) "
                   "(ext:quit 0)) (princ (eval f)) (terpri) (finish-output)))"});
    if (!waitFor(r, "ready\n"))
        return t;
    for (const auto& form : p.setup) {
        send(r, form + "\n");
        if (!waitFor(r, "\n")) {
            finish(r);
            return t;
        }
    }
    auto t0 = Clock::now();
    send(r, (p.eclTimed.empty() ? p.timed : p.eclTimed) + "\n");
    if (waitFor(r, p.result + "\n"))
        t.ms = ms(Clock::now() - t0);
    finish(r);
    return t;
}

Timing bestOf(int runs, Timing (*run)(const Program&), const Program& p) {
    Timing b;
    for (int i = 0; i < runs; ++i) {
        Timing t = run(p);
        if (t.ms >= 0 && (b.ms < 0 || t.ms < b.ms))
            b = t;
    }
    return b;
}

void report(const char* what, double value, const char* baselineName, double baseline) {
    std::printf("%-44s %9.2f ms   baseline %-28s %9.2f ms   ratio %6.2f\n", what, value,
                baselineName, baseline, value / baseline);
}

} // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc > 1)
        g_sorvane = argv[1];
    double startup = best(10, startupMs);
    report("start-up to the first prompt", startup, "starting /bin/true", best(10, trueMs));
    report("  (budget)", startup, "20 ms", 20);
    double plot = best(5, plotMs);
    report("(s-plot (osc 60 1)): 44100 pairs written", plot, "100 ms", 100);
    for (const auto& p : programs) {
        Timing ours = bestOf(3, sorvaneRun, p);
        Timing ecl = bestOf(3, eclRun, p);
        std::string what = std::string(p.what) + " in sorvane";
        if (ours.ms < 0)
            std::printf("%-44s did not give %s\n", what.c_str(), p.result.c_str());
        else if (ecl.ms < 0)
            std::printf("%-44s %9.2f ms; ECL did not run\n", what.c_str(), ours.ms);
        else
            report(what.c_str(), ours.ms, p.eclTimed.empty() ? "ECL, same program" : "ECL, do loop",
                   ecl.ms);
        if (ours.ms >= 0)
            std::printf("%-44s %9ld kB   baseline %-28s %9ld kB   ratio %6.2f\n",
                        "  peak resident memory", ours.endKb, "before the timed form", ours.startKb,
                        static_cast<double>(ours.endKb) / ours.startKb);
    }
    return 0;
}
