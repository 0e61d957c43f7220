// Figures of sorvane's sound, each beside a baseline measured in the same
// run: a 240-note, 60-second melody rendered from a score to a WAV file
// (baselines: Csound rendering the same melody, and the budget of 300 ms),
// and the peak memory of writing a 60-minute stereo piece (baselines: the
// budget of 200 MB, and the bytes of its samples held whole), and, in the
// recording of a private sound server, the time from a session's first play
// command to its sound and from Break to silence (baselines: the budgets of
// 50 ms and 20 ms).
#include "sound_child.h"
#include "sound_server.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Run {
    pid_t pid = -1;
    int in = -1, out = -1;
};

Run start(const std::vector<std::string>& argv, const std::string& cwd) {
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
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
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

bool waitFor(Run& r, const std::string& suffix) {
    std::string got;
    char buf[65536];
    while (!got.ends_with(suffix)) {
        ssize_t n = read(r.out, buf, sizeof buf);
        if (n <= 0)
            return false;
        got.append(buf, static_cast<size_t>(n));
    }
    return true;
}

void send(Run& r, const std::string& s) {
    if (write(r.in, s.data(), s.size()) != static_cast<ssize_t>(s.size()))
        std::abort();
}

// Ends the run; returns its peak resident memory in bytes.
long finish(Run& r) {
    close(r.in);
    char buf[4096];
    while (read(r.out, buf, sizeof buf) > 0) {
    }
    close(r.out);
    int status;
    rusage use{};
    wait4(r.pid, &status, 0, &use);
    return use.ru_maxrss * 1024L;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

const int notes = 240;
const double noteLength = 0.25;
const int scale[] = {0, 2, 4, 5, 7, 9, 11, 12, 11, 9, 7, 5, 4, 2};

int pitchOf(int i) {
    return 60 + scale[i % 14] + (i / 56 % 2) * 5;
}

// A saw under an envelope, 4 notes a second: the score is built before the
// clock starts.
std::string melodySetup() {
    std::string score = "(setq score '(";
    for (int i = 0; i < notes; ++i)
        score += "(" + std::to_string(i * noteLength) + " " + std::to_string(noteLength) +
                 " (note " + std::to_string(pitchOf(i)) + "))";
    score += ")) 'ready\r\n";
    return "(defun note (p) (mult (env 0.01 0.05 0.05 1 0.6) (scale 0.3 (osc-saw p))))\r\n" + score;
}

double sorvaneMelodyMs(const std::string& dir) {
    Run r = start({SORVANE_PATH}, dir);
    waitFor(r, "> ");
    send(r, melodySetup());
    waitFor(r, "READY\r\n> ");
    auto t0 = Clock::now();
    send(r, "(s-save (timed-seq score) \"melody.wav\")\r\n");
    if (!waitFor(r, "\r\n> "))
        std::abort();
    double t = ms(Clock::now() - t0);
    finish(r);
    return t;
}

// The same notes in Csound: a band-limited saw under the same envelope
// (its times scaled to the note, as stretch does).
bool writeCsound(const std::string& path) {
    std::ofstream f(path);
    f << "<CsoundSynthesizer>\n<CsOptions>\n-d -m0 -W -o "
         "melody-csound.wav\n</CsOptions>\n<CsInstruments>\n"
         "sr = 44100\nksmps = 32\nnchnls = 1\n0dbfs = 1\n"
         "instr 1\n"
         "  iatt = 0.01 * p3\n  idec = 0.05 * p3\n  irel = 0.05 * p3\n"
         "  aenv linseg 0, iatt, 1, idec, 0.6, p3 - iatt - idec - irel, 0.6, irel, 0\n"
         "  asig vco2 0.3, cpsmidinn(p4)\n"
         "  out asig * aenv\n"
         "endin\n</CsInstruments>\n<CsScore>\n";
    for (int i = 0; i < notes; ++i)
        f << "i1 " << i * noteLength << " " << noteLength << " " << pitchOf(i) << "\n";
    f << "e\n</CsScore>\n</CsoundSynthesizer>\n";
    return static_cast<bool>(f);
}

double csoundMelodyMs(const std::string& dir) {
    auto t0 = Clock::now();
    Run r = start({"csound", "melody.csd"}, dir);
    finish(r);
    double t = ms(Clock::now() - t0);
    return fs::exists(fs::path(dir) / "melody-csound.wav") ? t : -1;
}

// A 60-minute stereo piece: the melody repeated 60 times, panned by a slow
// sweep, under a filter.
long longSavePeak(const std::string& dir) {
    Run r = start({SORVANE_PATH}, dir);
    waitFor(r, "> ");
    send(r, melodySetup());
    waitFor(r, "READY\r\n> ");
    send(r, "(setq minute (timed-seq score))\r\n");
    waitFor(r, "\r\n> ");
    send(r, "(setq piece (seq");
    for (int i = 0; i < 60; ++i)
        send(r, " minute");
    send(r, "))\r\n");
    waitFor(r, "\r\n> ");
    send(r, "(s-save (pan (lowpass2 piece 3000) (stretch 3600 (sum 0.5 (scale 0.4 (hzosc 0.05))))) "
            "\"long.wav\")\r\n");
    if (!waitFor(r, "\r\n> "))
        std::abort();
    long peak = finish(r);
    auto size = fs::file_size(fs::path(dir) / "long.wav");
    fs::remove(fs::path(dir) / "long.wav");
    return size > 600'000'000 ? peak : -1;
}

struct PlayTimes {
    bool recorded = false;
    double start = -1e9, silence = -1e9; // ms
};

// A session's first play, sent `pause` after the prompt, and Break during a
// second one; both placed in the monitor's recording.
PlayTimes playTimes(const std::string& dir, std::chrono::milliseconds pause) {
    soundtest::SoundServer server(dir);
    PlayTimes t;
    if (!server.up())
        return t;
    server.record();
    Clock::time_point sent, broken;
    {
        soundtest::Child c(SORVANE_PATH, dir, server.env());
        c.readUntil("> ");
        std::this_thread::sleep_for(pause);
        sent = Clock::now();
        c.send("(play (osc 69 0.5))\r\n");
        c.readUntil("\r\n> ");
        c.send("(play (osc 60 30))\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        broken = Clock::now();
        c.key(7);
        c.readUntil("1> ", 5000);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    soundtest::Recording rec = server.stopRecording();
    auto runs = rec.runs();
    if (runs.size() == 2) {
        t.recorded = true;
        t.start = ms(rec.timeOf(runs[0].first) - sent);
        t.silence = ms(rec.timeOf(runs[1].second + 1) - broken);
    }
    return t;
}

void report(const char* what, double value, const char* unit, const char* baselineName,
            double baseline) {
    std::printf("%-46s %10.1f %s   baseline %-30s %10.1f %s   ratio %6.3f\n", what, value, unit,
                baselineName, baseline, unit, value / baseline);
}

} // namespace

int main() {
    char name[] = "/tmp/sorvane-sound-bench-XXXXXX";
    std::string dir = mkdtemp(name);
    writeCsound(dir + "/melody.csd");
    double ours = 1e300, csound = 1e300;
    for (int i = 0; i < 3; ++i) {
        ours = std::min(ours, sorvaneMelodyMs(dir));
        double c = csoundMelodyMs(dir);
        csound = c < 0 ? c : std::min(csound, c);
    }
    report("240-note 60 s melody: score to WAV", ours, "ms", "300 ms budget", 300);
    if (csound > 0)
        report("  the same melody", ours, "ms", "Csound, same melody to WAV", csound);
    else
        std::printf("  Csound did not run\n");
    long peak = longSavePeak(dir);
    if (peak < 0) {
        std::printf("60-minute stereo s-save: the file was not written\n");
    } else {
        double mb = static_cast<double>(peak) / 1e6;
        report("60-minute stereo s-save: peak memory", mb, "MB", "200 MB budget", 200);
        report("  (against its samples held whole)", mb, "MB", "3600 s x 2 ch x 4 bytes",
               3600.0 * 44100 * 2 * 4 / 1e6);
    }
    // The worst of five sessions, the first play sent a second after the
    // prompt as a user would type it, and then sent at once, while the player
    // is still looking for the device.
    for (auto pause : {std::chrono::milliseconds(1000), std::chrono::milliseconds(0)}) {
        PlayTimes worst;
        for (int i = 0; i < 5; ++i) {
            PlayTimes t = playTimes(dir, pause);
            if (!t.recorded) {
                worst = t;
                break;
            }
            worst.recorded = true;
            worst.start = std::max(worst.start, t.start);
            worst.silence = std::max(worst.silence, t.silence);
        }
        if (!worst.recorded) {
            std::printf("playback: nothing recorded from the private sound server\n");
            break;
        }
        report(pause.count() ? "first play, 1 s after the prompt: to sound"
                             : "first play, at the prompt: to sound",
               worst.start, "ms", "50 ms budget", 50);
        report("  Break during play: to silence", worst.silence, "ms", "20 ms budget", 20);
    }
    fs::remove_all(dir);
    return 0;
}
