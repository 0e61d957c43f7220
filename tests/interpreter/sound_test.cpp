// The sound operations of the real sorvane program, measured: sample counts
// and start times as printed, levels as fetched, pitch and filter responses
// by a windowed single-bin transform of the files it writes, files read
// back through libsndfile, plots, Break, and playback to a sound server this
// test starts itself.
#include "sound_child.h"
#include "sound_server.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sndfile.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using soundtest::Child;
using soundtest::Clock;
using soundtest::SoundServer;

namespace {

// Drives the interpreter from outside and compares what it prints, writes and plays with values
// worked out here. Each area function makes a temporary directory, feeds expressions to one or
// more child sessions, and judges either the printed lines, through results, or the samples of
// saved files, through render and readAudio. amplitudeAt and pitchOf turn samples into levels and
// frequencies. Failures add up in g_failures without stopping the run. main must set g_binary
// before an area runs, since the sessions are started from it.
std::string g_binary;
// Shared by all areas: main compares it before and after each one to print PASS or FAIL, and takes
// the exit status from it.
int g_failures = 0;

// Reports and carries on. Code after a failed check still runs, so callers test sizes themselves
// before they index into a result.
void check(bool ok, const std::string& what) {
    if (!ok) {
        ++g_failures;
        std::cerr << "FAIL: " << what << "\n";
    }
}

// Nine significant digits without trailing zeros. Besides messages, filters() writes its test
// frequencies into expressions with it: 661.5 stays "661.5" and 1000 becomes "1000".
std::string num(double d) {
    std::ostringstream s;
    s.precision(9);
    s << d;
    return s.str();
}

// Owns a fresh directory and deletes it with its contents. Whatever uses the directory should be
// declared after it, so as to be destroyed first.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp overwrites the six X characters in place, so this must be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/sorvane-sound-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

using Env = std::vector<std::pair<std::string, std::string>>;

// Runs the lines in one session; returns what each printed on its last
// line (the prompt stripped), in order.
std::vector<std::string> results(const TempDir& dir, const std::vector<std::string>& lines,
                                 const Env& env = {}) {
    Child c(g_binary, dir.path.string(), env);
    // Everything is sent before anything is read. Closing the input then lets the session end,
    // which is the end of output that readAll waits for.
    for (const auto& l : lines)
        c.send(l + "\r\n");
    c.closeInput();
    std::string out = c.readAll();
    std::vector<std::string> got;
    // Skips the first line of output. When there is no newline at all, npos + 1 wraps to 0 and the
    // whole text is kept.
    std::istringstream s(out.substr(std::min(out.size(), out.find('\n') + 1)));
    std::string line;
    while (std::getline(s, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Prompts: "> " and "1> " at the break levels.
        for (size_t k = line.find_first_not_of("0123456789");
             k != std::string::npos && line.compare(k, 2, "> ") == 0;
             k = line.find_first_not_of("0123456789"))
            line = line.substr(k + 2);
        // A line left empty once its prompts are gone, such as the last prompt before the end, is
        // no result. Every other line is an entry of its own, so an expression that prints a
        // warning and a value takes two places and shifts the ones after it.
        if (!line.empty() && line != ">")
            got.push_back(line);
    }
    return got;
}

// Samples split by channel, ch[channel][frame]. A file that could not be opened leaves it empty,
// and callers see that as frames() == 0.
struct Audio {
    int rate = 0, channels = 0;
    std::vector<std::vector<double>> ch;
    size_t frames() const { return ch.empty() ? 0 : ch[0].size(); }
};

Audio readAudio(const std::string& path) {
    // Zeroed because libsndfile expects the format field to be 0 when it opens a file for reading.
    SF_INFO info{};
    Audio a;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return a;
    a.rate = info.samplerate;
    a.channels = info.channels;
    std::vector<double> all(static_cast<size_t>(info.frames * info.channels));
    sf_readf_double(f, all.data(), info.frames);
    sf_close(f);
    a.ch.assign(static_cast<size_t>(info.channels), {});
    // The file's samples are interleaved: with two channels, all[5] is channel 1 of frame 2.
    for (size_t i = 0; i < all.size(); ++i)
        a.ch[i % static_cast<size_t>(info.channels)].push_back(all[i]);
    return a;
}

// The amplitude of the partial at f in x[from, to), under a raised-cosine window.
double amplitudeAt(const std::vector<double>& x, double rate, double f, size_t from, size_t to) {
    std::complex<double> sum = 0;
    double wsum = 0;
    // The range needs at least two samples: with none or one the window weights sum to 0 and the
    // result is not a number.
    const double n = static_cast<double>(to - from);
    for (size_t i = from; i < to; ++i) {
        double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i - from) / n);
        // The reference phase counts from sample 0 and not from the start of the range. That turns
        // the sum but leaves its magnitude alone, the one thing used.
        sum += w * x[i] * std::polar(1.0, -2 * M_PI * f * static_cast<double>(i) / rate);
        wsum += w;
    }
    // Dividing by the summed weights undoes the window. The 2 restores the half of a real sine's
    // amplitude that sits at the negative frequency, so a sine of amplitude 0.5 measures 0.5.
    return 2 * std::abs(sum) / wsum;
}

// The frequency near `guess` (within 1%) where the amplitude peaks.
double pitchOf(const std::vector<double>& x, double rate, double guess, size_t from, size_t to) {
    double lo = guess * 0.99, hi = guess * 1.01;
    const double g = (std::sqrt(5.0) - 1) / 2;
    // A coarse scan first, so the search starts on the right peak.
    double best = guess, bestA = -1;
    for (int k = 0; k <= 200; ++k) {
        // For a guess of 440 this covers 435.6 to 444.4 Hz in steps of 0.044 Hz. One step is about
        // 0.17 cent, coarser than the 0.1 cent that pitch() allows, hence the finer search below.
        double f = lo + (hi - lo) * k / 200;
        double a = amplitudeAt(x, rate, f, from, to);
        if (a > bestA)
            bestA = a, best = f;
    }
    lo = best - (hi - lo) / 200;
    hi = best + (hi - lo) / 200;
    for (int k = 0; k < 40; ++k) {
        double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
        // Golden-section search: the peak cannot lie beyond the weaker of two inner points, so
        // that end moves in. Each round keeps 0.618 of the width, and 40 rounds leave about 4e-9
        // of it. This holds while the range has a single peak.
        if (amplitudeAt(x, rate, a, from, to) > amplitudeAt(x, rate, b, from, to))
            hi = b;
        else
            lo = a;
    }
    return (lo + hi) / 2;
}

// The signed distance of f from ref in hundredths of a semitone: 880 against 440 gives 1200. Both
// must be above 0.
double cents(double f, double ref) {
    return 1200 * std::log2(f / ref);
}

// Amplitude ratio to decibels: 0.5 gives -6.02, and 0 gives minus infinity.
double db(double x) {
    return 20 * std::log10(x);
}

// Equal temperament with step 69 at 440 Hz: step 81 gives 880 and step 60 about 261.63. It is
// worked out here so that the interpreter's own conversion is not its own judge.
double stepHz(double step) {
    return 440 * std::pow(2.0, (step - 69) / 12);
}

// Renders each expression to a float WAV file in dir; returns the files.
std::vector<Audio> render(const TempDir& dir, const std::vector<std::string>& exprs) {
    std::vector<std::string> lines;
    // Float samples keep the rounding of 16-bit files out of the measurements.
    for (size_t i = 0; i < exprs.size(); ++i)
        lines.push_back("(s-save " + exprs[i] + " \"r" + std::to_string(i) + ".wav\" :float t)");
    // The printed lines are dropped. An expression that failed shows up as an empty Audio, so the
    // returned list still matches exprs index by index.
    results(dir, lines);
    std::vector<Audio> out;
    for (size_t i = 0; i < exprs.size(); ++i)
        out.push_back(readAudio(dir.file("r" + std::to_string(i) + ".wav")));
    return out;
}

// Spans of time and structure as the printer shows them, and the plain
// number conversions.
void structure() {
    // The expected text follows from the spans. A product lasts where its factors overlap: 0 to 2
    // s times 1 to 3 s leaves 1 to 2 s, 44100 samples from 1.0. The timed-seq whose last note
    // starts at 2 s and lasts 0.5 s ends at 2.5 s, 110250 samples. A ramp includes its end point:
    // 0.5 * 44100 + 1 = 22051.
    struct Case {
        const char* expr;
        const char* printed;
    };
    // The cases share one session and run in this order: the setq of n must come before the seq
    // that uses it.
    const Case cases[] = {
        {"(osc 60)", "#<Sound: 44100 samples at 44100.0 Hz from 0.0 s>"},
        {"(stretch 0.5 (osc 60))", "#<Sound: 22050 samples at 44100.0 Hz from 0.0 s>"},
        {"(at 1 (osc 60 0.5))", "#<Sound: 22050 samples at 44100.0 Hz from 1.0 s>"},
        {"(shift-time (osc 60 0.5) 2)", "#<Sound: 22050 samples at 44100.0 Hz from 2.0 s>"},
        {"(seq (osc 60 0.5) (osc 62 0.25))", "#<Sound: 33075 samples at 44100.0 Hz from 0.0 s>"},
        {"(setq n (osc 60 0.5))", "#<Sound: 22050 samples at 44100.0 Hz from 0.0 s>"},
        {"(seq n n n)", "#<Sound: 66150 samples at 44100.0 Hz from 0.0 s>"},
        {"(sim (osc 60) (at 0.5 (osc 64)))", "#<Sound: 66150 samples at 44100.0 Hz from 0.0 s>"},
        {"(sum (at 1 (osc 60)) 0.5)", "#<Sound: 44100 samples at 44100.0 Hz from 1.0 s>"},
        {"(mult (osc 60 2) (at 1 (const 1 2)))",
         "#<Sound: 44100 samples at 44100.0 Hz from 1.0 s>"},
        {"(mult (osc 60 1) (at 2 (osc 60)))", "#<Sound: 0 samples at 44100.0 Hz from 2.0 s>"},
        {"(stretch 2 (seq (osc 60 0.5) (osc 62 0.5)))",
         "#<Sound: 88200 samples at 44100.0 Hz from 0.0 s>"},
        {"(at 1 (stretch 2 (osc 60 0.5)))", "#<Sound: 44100 samples at 44100.0 Hz from 1.0 s>"},
        {"(stretch 2 (at 1 (osc 60 0.5)))", "#<Sound: 44100 samples at 44100.0 Hz from 2.0 s>"},
        {"(timed-seq '((0 1 (osc 60)) (2 0.5 (osc 62))))",
         "#<Sound: 110250 samples at 44100.0 Hz from 0.0 s>"},
        {"(stretch 2 (timed-seq '((1 1 (osc 60)))))",
         "#<Sound: 88200 samples at 44100.0 Hz from 2.0 s>"},
        {"(pan (osc 60) 0.5)", "#<Sound: 44100 samples x 2 channels at 44100.0 Hz from 0.0 s>"},
        {"(sum (vector (osc 60) (osc 62 0.5)) (osc 64 2))",
         "#<Sound: 88200 samples x 2 channels at 44100.0 Hz from 0.0 s>"},
        {"(sum (osc 60) (force-srate 22050 (osc 60)))",
         "#<Sound: 44100 samples at 44100.0 Hz from 0.0 s>"},
        {"(force-srate 22050 (osc 60))", "#<Sound: 22050 samples at 22050.0 Hz from 0.0 s>"},
        {"(resample (pan (osc 60) 0) 48000)",
         "#<Sound: 48000 samples x 2 channels at 48000.0 Hz from 0.0 s>"},
        {"(ramp 0.5)", "#<Sound: 22051 samples at 44100.0 Hz from 0.0 s>"},
        {"(env 0.1 0.1 0.2)", "#<Sound: 44100 samples at 44100.0 Hz from 0.0 s>"},
        {"(stretch 3 (env 0.1 0.1 0.2))", "#<Sound: 132300 samples at 44100.0 Hz from 0.0 s>"},
        {"(pwl 0.5 1 1)", "#<Sound: 44100 samples at 44100.0 Hz from 0.0 s>"},
        {"(pwe 0.25 0.5 0.5)", "#<Sound: 22050 samples at 44100.0 Hz from 0.0 s>"},
        {"(exp-dec 0.1 0.2 0.75)", "#<Sound: 33075 samples at 44100.0 Hz from 0.0 s>"},
        {"(pluck 60 0.5)", "#<Sound: 22050 samples at 44100.0 Hz from 0.0 s>"},
        {"(noise 0.25 7)", "#<Sound: 11025 samples at 44100.0 Hz from 0.0 s>"},
        {"(fmosc 60 (at 1 (const 0 0.5)))", "#<Sound: 22050 samples at 44100.0 Hz from 1.0 s>"},
        {"(buzz 10 60 (const 0 0.5))", "#<Sound: 22050 samples at 44100.0 Hz from 0.0 s>"},
        {"(hzosc (const 300 0.25))", "#<Sound: 11025 samples at 44100.0 Hz from 0.0 s>"},
        {"(lp (at 1 (osc 60 0.5)) 1000)", "#<Sound: 22050 samples at 44100.0 Hz from 1.0 s>"},
        {"(comb (pan (osc 60 0.5) 1) 441 0.5)",
         "#<Sound: 22050 samples x 2 channels at 44100.0 Hz from 0.0 s>"},
        {"(snd-from-array 0.5 100 #(1 2 3))", "#<Sound: 3 samples at 100.0 Hz from 0.5 s>"},
        {"(snd-length (stretch 0.25 (osc-saw 60)))", "11025"},
        {"(snd-t0 (at 3 (osc 60)))", "3.0"},
        {"(snd-srate (force-srate 8000 (osc 60)))", "8000.0"},
        {"(snd-channels (pan (osc 60) 0.2))", "2"},
        {"(soundp (vector (osc 60) (osc 61)))", "T"},
        {"(soundp (vector (osc 60)))", "NIL"},
        {"(step-to-hz 69)", "440.0"},
        {"(step-to-hz 81)", "880.0"},
        {"(hz-to-step 220)", "57.0"},
        {"(db-to-linear 20)", "10.0"},
        {"(linear-to-db 0.1)", "-20.0"},
        {"(osc 60 -1)", "error: osc: a duration from 0 to 10000000 seconds expected, got -1.0"},
        {"(seq)", "error: seq: at least one sound expected"},
        {"(pwl 1 1 0.5)", "error: pwl: times must not decrease, got 0.5"},
        {"(pwe 1 0)", "error: pwe: levels must be above 0, got 0.0"},
        {"(lp (osc 60) 0)", "error: lp: a positive frequency or a sound expected, got 0"},
        {"(hz-to-step 0)", "error: hz-to-step: a positive frequency expected, got 0"},
        {"(comb (osc 60) 0.001 1)",
         "error: comb: a frequency of at least 0.01 Hz or a sound expected, got 0.001"},
        {"(feedback-delay (osc 60) 200 0.5)",
         "error: feedback-delay: a delay above 0, at most 100 seconds expected, got 200"},
        {"(timed-seq '((0 1 3)))", "error: timed-seq: a sound expected, got 3"},
        {"(s-save (osc 60) \"x.wav\" :loud t)", "error: s-save: unknown keyword :LOUD"},
        {"(env 0.5 0.5 0.5)",
         "error: env: attack, decay and release must be 0 or more and fit in the duration 1.0"},
    };
    TempDir dir;
    std::vector<std::string> lines;
    for (const auto& c : cases)
        lines.push_back(c.expr);
    // Results are matched to cases by position, so every case here has to print exactly one line.
    auto got = results(dir, lines);
    for (size_t i = 0; i < std::size(cases); ++i)
        check(i < got.size() && got[i] == cases[i].printed,
              std::string(cases[i].expr) + ": want " + cases[i].printed + ", got " +
                  (i < got.size() ? got[i] : "nothing"));
}

// Levels at chosen samples: envelopes, loudness, mixing, products, pan.
void levels() {
    // sample counts from the start of the resulting sound, not from time 0. The product that
    // starts at 0.5 s is read at its own sample 5: 3 * 2 * 0.5 = 3. Expressions that start with
    // (aref fetch their own sample, and for them the field is just a label.
    struct Case {
        const char* expr;
        int64_t sample;
        double want, tolerance;
    };
    // Some of the numbers: pwe moves by equal ratios, so halfway from 1 to 0.25 it is at
    // sqrt(0.25) = 0.5, and halfway from 0.25 to 0.0625 at 0.125. exp-dec holds for 4410 samples
    // and has halved 8820 samples later. A loudness of -6 dB is 10^(-6/20) = 0.501187.
    const Case cases[] = {
        {"(env 0.1 0.1 0.2 1 0.5)", 4410, 1.0, 1e-6},
        {"(env 0.1 0.1 0.2 1 0.5)", 22050, 0.5, 1e-6},
        {"(env 0.1 0.1 0.2 1 0.5)", 44099, 0.0, 1e-4},
        {"(stretch 2 (env 0.1 0.1 0.2 1 0.5))", 8820, 1.0, 1e-6},
        {"(pwl 0.5 1 1)", 11025, 0.5, 1e-6},
        {"(pwe 0.5 0.25 1 0.0625)", 11025, 0.5, 1e-5},
        {"(pwe 0.5 0.25 1 0.0625)", 33075, 0.125, 1e-5},
        {"(ramp 1)", 44100, 1.0, 1e-6},
        {"(ramp 1)", 11025, 0.25, 1e-6},
        {"(exp-dec 0.1 0.2 1)", 4410 + 8820, 0.5, 1e-5},
        {"(exp-dec 0.1 0.2 1)", 2000, 1.0, 1e-6},
        {"(loud -6 (osc 69 1 (snd-from-array 0 1 #(1 1))))", 100, 0.501187, 1e-5},
        {"(loud 6 (loud -12 (const 1)))", 100, 1.0, 1e-6}, // loud shapes sources, not constants
        {"(scale 0.5 (const 3))", 7, 1.5, 1e-6},
        {"(sum (const 1 1) (at 0.5 (const 2 1)))", 22050 + 5, 3.0, 1e-6},
        {"(sum (const 1 1) (at 0.5 (const 2 1)))", 44100 + 5, 2.0, 1e-6},
        {"(sum (const 1 1) 0.25)", 3, 1.25, 1e-6},
        {"(mult (const 3 1) (at 0.5 (const 2 1)) 0.5)", 5, 3.0, 1e-6},
        {"(seq (const 1 0.5) (const 2 0.5))", 22049, 1.0, 1e-6},
        {"(seq (const 1 0.5) (const 2 0.5))", 22050, 2.0, 1e-6},
        {"(aref (aref (snd-fetch-array (pan (const 1) 0.25) 10 1) 0) 0)", 0, std::cos(M_PI / 8),
         1e-6},
        {"(aref (aref (snd-fetch-array (pan (const 1) 0.25) 10 1) 1) 0)", 0, std::sin(M_PI / 8),
         1e-6},
        {"(clip (const 3) 0.5)", 10, 0.5, 1e-6},
        // A position that is a sound moves the sound across: at 3/4 of the
        // way from left to right, the right channel carries sin(3 pi / 8).
        {"(aref (aref (snd-fetch-array (pan (const 1) (ramp 1)) 33075 1) 1) 0)", 0,
         std::sin(3 * M_PI / 8), 1e-4},
    };
    TempDir dir;
    std::vector<std::string> lines;
    for (const auto& c : cases) {
        std::string e = c.expr;
        // Fetches one sample at the wanted place and takes it out of the array, so that a plain
        // number is printed.
        lines.push_back(e.starts_with("(aref") ? e
                                               : "(aref (snd-fetch-array " + e + " " +
                                                     std::to_string(c.sample) + " 1) 0)");
    }
    auto got = results(dir, lines);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A missing line becomes NAN, for which the comparison below is false, so the case fails.
        double v = i < got.size() ? std::atof(got[i].c_str()) : NAN;
        check(std::abs(v - cases[i].want) <= cases[i].tolerance,
              std::string(cases[i].expr) + " at " + std::to_string(cases[i].sample) + ": want " +
                  num(cases[i].want) + ", got " + (i < got.size() ? got[i] : "nothing"));
    }
    // Seeded noise repeats; without a seed each call differs, yet one sound
    // read twice gives the same samples.
    auto differ = [](const char* x, const char* y) {
        // The peak of x minus y, which is 0.0 just when the two agree at every sample.
        return std::string("(peak (sum ") + x + " (scale -1 " + y + ")))";
    };
    got = results(dir, {differ("(noise 0.01 7)", "(noise 0.01 7)"),
                        differ("(noise 0.01 7)", "(noise 0.01 8)"),
                        differ("(noise 0.01)", "(noise 0.01)"), "(setq z (noise 0.01))",
                        differ("z", "z"), "(< 0.9 (peak (noise 1 3)) 1.0)"});
    // got[3] is the sound printed by the setq and is not judged. The last expression wants the
    // peak of a second of noise close to full scale but below it.
    check(got.size() == 6 && got[0] == "0.0" && got[1] != "0.0" && got[2] != "0.0" &&
              got[4] == "0.0" && got[5] == "T",
          "noise seeds: " + (got.empty() ? std::string() : got[0] + " " + got.back()));
}

// Pitch of every source, within 0.1 cent, by the peak of a windowed
// single-bin transform.
void pitch() {
    // The time span picks the part with the wanted pitch: in the seq case the second note alone,
    // from 0.5 to 1 s. The resampled tone is measured without its first and last tenth of a
    // second.
    struct Case {
        const char* expr;
        double hz;
        double from, to; // seconds analysed
    };
    const Case cases[] = {
        {"(osc 60)", stepHz(60), 0, 1},
        {"(transpose 7 (osc 60))", stepHz(67), 0, 1},
        {"(stretch 2 (transpose -12 (osc 60)))", stepHz(48), 0, 2},
        {"(osc 69 1 (snd-from-array 0 1 #(0 1 0 -1)))", 440, 0, 1},
        {"(osc-saw 57)", 220, 0, 1},
        {"(osc-tri 69)", 440, 0, 1},
        {"(osc-pulse 64 1 0.3)", stepHz(64), 0, 1},
        {"(fmosc 60 (const 100 1))", stepHz(60) + 100, 0, 1},
        {"(hzosc 1000)", 1000, 0, 1},
        {"(hzosc (const 523.25 1))", 523.25, 0, 1},
        {"(buzz 5 55 (const 0 1))", stepHz(55), 0, 1},
        {"(pluck 60 1)", stepHz(60), 0, 0.5},
        {"(pluck 45 2)", stepHz(45), 0, 1},
        {"(resample (osc 69) 48000)", 440, 0.1, 0.9},
        {"(force-srate 22050 (osc 72))", stepHz(72), 0, 1},
        {"(seq (osc 60 0.5) (osc 67 0.5))", stepHz(67), 0.5, 1},
    };
    TempDir dir;
    std::vector<std::string> exprs;
    for (const auto& c : cases)
        exprs.push_back(c.expr);
    auto audio = render(dir, exprs);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Audio& a = audio[i];
        if (a.frames() == 0) {
            check(false, std::string(cases[i].expr) + ": no file");
            continue;
        }
        // Seconds become frames at the file's own rate, as some cases are saved at 22050 or 48000
        // Hz. The end is held to the frames that exist.
        auto from = static_cast<size_t>(cases[i].from * a.rate);
        auto to = std::min(a.frames(), static_cast<size_t>(cases[i].to * a.rate));
        double f = pitchOf(a.ch[0], a.rate, cases[i].hz, from, to);
        // A tenth of a cent at 440 Hz is about 0.025 Hz.
        check(std::abs(cents(f, cases[i].hz)) < 0.1,
              std::string(cases[i].expr) + ": pitch " + num(f) + " Hz, want " + num(cases[i].hz) +
                  " (" + num(cents(f, cases[i].hz)) + " cents off)");
    }
}

// Band-limited waveforms: every partial above half the sample rate would fold
// back below it; what is found there is at least 60 dB under the fundamental.
void bandLimiting() {
    const char* exprs[] = {"(osc-saw (hz-to-step 2000))", "(osc-pulse (hz-to-step 2000) 1 0.25)",
                           "(osc-tri (hz-to-step 2000))"};
    TempDir dir;
    // All three waveforms are rendered in one session and read into memory, so the later render
    // can reuse the name r0.wav.
    auto audio = render(dir, {exprs[0], exprs[1], exprs[2]});
    for (size_t i = 0; i < 3; ++i) {
        const Audio& a = audio[i];
        if (a.frames() == 0) {
            check(false, std::string(exprs[i]) + ": no file");
            continue;
        }
        const double rate = a.rate, f0 = 2000;
        double fundamental = amplitudeAt(a.ch[0], rate, f0, 0, a.frames());
        // A start far below any level expected here, so the first measured partial replaces it.
        double worst = -400;
        for (int k = 12; k <= 60; ++k) {
            // Partial 12, at 24000 Hz, is the first above half of 44100. It folds to 44100 - 24000
            // = 20100 Hz. Partial 23, at 46000 Hz, wraps to 1900 Hz.
            double f = std::fmod(k * f0, rate);
            if (f > rate / 2)
                f = rate - f;
            // A fold this close to a multiple of f0 could not be told from the partial that
            // belongs there.
            if (std::abs(std::remainder(f, f0)) < 50) // on a true partial
                continue;
            worst = std::max(worst, db(amplitudeAt(a.ch[0], rate, f, 0, a.frames()) / fundamental));
        }
        // The floor on the fundamental keeps a silent or nearly silent file from passing.
        check(fundamental > 0.1 && worst < -60,
              std::string(exprs[i]) + ": folded partials at " + num(worst) + " dB");
    }
    // A plain sampled saw of the same pitch would fold its 12th partial to
    // 20100 Hz at about -22 dB: the measurement sees that.
    auto naive =
        render(dir, {"(osc (hz-to-step 2000) 1 (snd-from-array 0 1 (let ((v (make-array 64)))"
                     " (dotimes (i 64) (setf (aref v i) (- (/ i 32.0) 1))) v)))"});
    if (naive[0].frames() > 0) {
        // A saw's 12th partial has 1/12 of the fundamental's amplitude: 20 * log10(1/12) is -21.6
        // dB. The limit of -40 below leaves room for the error of a 64-point table.
        double a = amplitudeAt(naive[0].ch[0], 44100, 20100, 0, naive[0].frames()) /
                   amplitudeAt(naive[0].ch[0], 44100, 2000, 0, naive[0].frames());
        check(db(a) > -40, "a sampled saw shows its folded partial, at " + num(db(a)) + " dB");
    }
}

using Response = std::function<double(double)>; // linear gain at a frequency

// The analog frequency variable scaled so that the cutoff or centre is at magnitude 1. There s * s
// is -1, which is where the formulas below are easiest to check.
std::complex<double> jw(double f, double fc) {
    return {0, f / fc};
}

// Filters' gain at three frequencies, within 0.5 dB of the design.
void filters() {
    const double fc = 1000;
    // Butterworth magnitude of order n. At the cutoff every order gives 1/sqrt(2), -3.01 dB; an
    // octave above, order 4 gives 1/sqrt(257), -24.1 dB.
    auto lowpass = [](int n) {
        return [n](double f) { return 1 / std::sqrt(1 + std::pow(f / 1000, 2 * n)); };
    };
    // The low-pass response mirrored about 1000 Hz: its gain at 500 is the low-pass gain at 2000.
    auto highpass = [](int n) {
        return [n](double f) { return 1 / std::sqrt(1 + std::pow(1000 / f, 2 * n)); };
    };
    const double q = 10; // 1000 Hz over a 100 Hz band
    // Unity at the centre. At 1100 Hz the bracket is 1.1 - 0.909 = 0.191, which times q is 1.91,
    // so the gain is 0.464 or -6.7 dB.
    auto band = [q](double f) {
        return 1 / std::sqrt(1 + q * q * std::pow(f / 1000 - 1000 / f, 2));
    };
    // Zero at exactly 1000 Hz, where a level in dB would be minus infinity. The notch case
    // therefore measures at 990 Hz, about -14.1 dB.
    auto notch = [q](double f) {
        auto s = jw(f, 1000);
        return std::abs((s * s + 1.0) / (s * s + s / q + 1.0));
    };
    // The boosts; a cut of g dB is the inverse of the boost of -g dB.
    auto peak = [](double gainDb, double octaves) {
        return [=](double f) {
            // The bandwidth in octaves becomes a quality factor: one octave gives 1 / (2 *
            // sinh(0.3466)) = 1.414. V is the size of the boost, 1.995 for 6 dB.
            double V = std::pow(10, std::abs(gainDb) / 20),
                   Q = 1 / (2 * std::sinh(std::log(2.0) / 2 * octaves));
            auto s = jw(f, 1000);
            // At the centre s * s + 1 vanishes and V remains, so the gain there is exactly gainDb.
            // Far from it both polynomials agree and the gain returns to 1.
            double boost = std::abs((s * s + s * (V / Q) + 1.0) / (s * s + s / Q + 1.0));
            return gainDb >= 0 ? boost : 1 / boost;
        };
    };
    // Tends to V well below 1000 Hz, where s is near 0, and to 1 well above it, where s * s
    // dominates both polynomials.
    auto lowShelf = [](double gainDb) {
        return [=](double f) {
            double V = std::pow(10, std::abs(gainDb) / 20);
            auto s = jw(f, 1000);
            double boost =
                std::abs((V + std::sqrt(2 * V) * s + s * s) / (1.0 + std::sqrt(2.0) * s + s * s));
            return gainDb >= 0 ? boost : 1 / boost;
        };
    };
    // The low shelf turned round: V multiplies s * s instead of the constant, so the gain tends to
    // V at high frequencies and 1 at low ones.
    auto highShelf = [](double gainDb) {
        return [=](double f) {
            double V = std::pow(10, std::abs(gainDb) / 20);
            auto s = jw(f, 1000);
            double boost = std::abs((1.0 + std::sqrt(2 * V) * s + V * s * s) /
                                    (1.0 + std::sqrt(2.0) * s + s * s));
            return gainDb >= 0 ? boost : 1 / boost;
        };
    };
    // The delays: a comb of 100 samples decaying 60 dB in 0.1 s, a feedback
    // delay of 441 samples, an allpass.
    const double g = std::pow(10, -3 * (1.0 / 441) / 0.1);
    // A 60 dB decay in 0.1 s, at 441 trips a second, makes g about 0.855 per trip. At 441 Hz the
    // echoes add up to 1 / (1 - 0.855) = 6.9; at 661.5 Hz they arrive half a turn off and give 1 /
    // 1.855 = 0.54.
    auto combGain = [g](double f) {
        return 1 / std::abs(1.0 - g * std::polar(1.0, -2 * M_PI * f * 100 / 44100));
    };
    // 441 samples are 0.01 s. 100 and 1000 Hz fit whole periods into that and double, while 150 Hz
    // is half a period off and drops to 1 / 1.5.
    auto echoGain = [](double f) {
        return 1 / std::abs(1.0 - 0.5 * std::polar(1.0, -2 * M_PI * f * 441 / 44100));
    };
    auto one = [](double) { return 1.0; };
    // With these coefficients one feedback term of 0.5 remains, one sample back: close to 2 at low
    // frequencies, falling towards 1 / 1.5 at half the sample rate.
    auto biquadGain = [](double f) {
        return 1 / std::abs(1.0 - 0.5 * std::polar(1.0, -2 * M_PI * f / 44100));
    };
    struct Case {
        std::string expr; // X stands for the input
        Response want;
        // Points on the slopes as well as at the centre, since a filter with the wrong order or
        // width can still be right at the centre.
        double freqs[3];
    };
    const Case cases[] = {
        {"(lp X 1000)", lowpass(1), {fc / 2, fc, 2 * fc}},
        {"(hp X 1000)", highpass(1), {fc / 2, fc, 2 * fc}},
        {"(lowpass2 X 1000)", lowpass(2), {fc / 2, fc, 2 * fc}},
        {"(highpass2 X 1000)", highpass(2), {fc / 2, fc, 2 * fc}},
        {"(lowpass4 X 1000)", lowpass(4), {fc / 2, fc, 2 * fc}},
        {"(highpass4 X 1000)", highpass(4), {fc / 2, fc, 2 * fc}},
        {"(reson X 1000 100)", band, {950, 1000, 1100}},
        {"(areson X 1000 100)", notch, {500, 990, 2000}},
        {"(eq-band X 1000 6 1)", peak(6, 1), {500, 1000, 3000}},
        {"(eq-band X 1000 -9 2)", peak(-9, 2), {300, 1000, 2000}},
        {"(eq-lowshelf X 1000 6)", lowShelf(6), {100, 1000, 3000}},
        {"(eq-highshelf X 1000 -6)", highShelf(-6), {300, 1000, 5000}},
        {"(biquad X 1 0 0 1 -0.5 0)", biquadGain, {100, 5000, 15000}},
        {"(comb X 441 0.1)", combGain, {441, 661.5, 882}},
        {"(feedback-delay X 0.01 0.5)", echoGain, {100, 150, 1000}},
        {"(alpass X 0.1 441)", one, {300, 441, 1000}},
        // A frequency given as a sound steers the filter sample by sample.
        {"(lp X (const 1000 1))", lowpass(1), {fc / 2, fc, 2 * fc}},
        {"(lowpass4 X (const 1000 1))", lowpass(4), {fc / 2, fc, 2 * fc}},
        {"(reson X (const 1000 1) 100)", band, {950, 1000, 1100}},
        {"(comb X (const 441 1) 0.1)", combGain, {441, 661.5, 882}},
        {"(alpass X 0.1 (const 441 1))", one, {300, 441, 1000}},
    };
    TempDir dir;
    std::vector<std::string> exprs;
    for (const auto& c : cases)
        for (double f : c.freqs) {
            std::string e = c.expr;
            // Replaces the first X, so the input must come before any other capital X in the
            // expression.
            e.replace(e.find('X'), 1, "(hzosc " + num(f) + ")");
            exprs.push_back(e);
        }
    auto audio = render(dir, exprs);
    size_t k = 0;
    for (const auto& c : cases)
        for (double f : c.freqs) {
            // audio holds three entries per case in the order they were pushed, so k has to
            // advance on every pass, also when a case is given up below.
            const Audio& a = audio[k++];
            if (a.frames() < 44100) {
                check(false, c.expr + ": no file");
                continue;
            }
            // The input tone has amplitude 1, so the amplitude measured is the gain. The first
            // half second is left out to let the filter settle; the comb, for one, has decayed by
            // 300 dB by then.
            double gain = amplitudeAt(a.ch[0], a.rate, f, 22050, 44100);
            double err = db(gain) - db(c.want(f));
            check(std::abs(err) < 0.5, c.expr + " at " + num(f) + " Hz: " + num(db(gain)) +
                                           " dB, design " + num(db(c.want(f))) + " dB");
        }
    // A sweep: the cutoff held at 100 Hz, then rising to 10 kHz, passes a
    // 2 kHz tone only at the end.
    auto sweep = render(dir, {"(lowpass4 (hzosc 2000) (pwl 0 100 0.5 100 1 10000 1))"});
    if (sweep[0].frames() >= 44100) {
        // This window is 0.1 to 0.4 s, inside the part held at 100 Hz. The next is 0.8 to 1 s,
        // when the cutoff has climbed from 100 + 9900 * 0.6 = 6040 Hz up to 10 kHz.
        double early = amplitudeAt(sweep[0].ch[0], 44100, 2000, 4410, 17640);
        double late = amplitudeAt(sweep[0].ch[0], 44100, 2000, 35280, 44100);
        check(db(early) < -40 && db(late) > -1,
              "the sweep opens: " + num(db(early)) + " dB, then " + num(db(late)) + " dB");
    }
    // Stereo: each channel filtered on its own.
    auto st = render(dir, {"(lp (vector (hzosc 500) (hzosc 2000)) 1000)"});
    if (st[0].channels == 2) {
        // The channels carry different tones with different expected gains, -0.97 dB at 500 Hz and
        // -6.99 dB at 2000 Hz, so channels swapped or mixed would show.
        double l = db(amplitudeAt(st[0].ch[0], 44100, 500, 22050, 44100));
        double r = db(amplitudeAt(st[0].ch[1], 44100, 2000, 22050, 44100));
        check(std::abs(l - db(lowpass(1)(500))) < 0.5 && std::abs(r - db(lowpass(1)(2000))) < 0.5,
              "stereo lp: " + num(l) + " and " + num(r) + " dB");
    } else {
        check(false, "stereo lp: not two channels");
    }
}

// Files: written, read back through libsndfile bit-exact, in every format.
void files() {
    TempDir dir;
    // Values on the 16-bit grid (and so on the 24-bit and float grids).
    std::string values = "#(";
    std::vector<double> want;
    for (int i = 0; i < 200; ++i) {
        // Steps of 7919 scatter the values over the 16-bit range. i = 0 gives -32768, exactly
        // -1.0, so the data touch negative full scale; i = 1 gives -24849.
        int v = (i * 7919) % 65536 - 32768;
        // Division by a power of two is exact in a double, which is what lets the samples be
        // compared with == below.
        want.push_back(v / 32768.0);
        values += std::to_string(v) + ".0 ";
    }
    values += ")";
    std::string mono = "(setq m (scale (/ 1.0 32768) (snd-from-array 0 44100 " + values + ")))";
    struct Case {
        const char* save;
        const char* file;
        int format; // the SF_FORMAT_ container and sub-format expected
        int channels;
    };
    const Case cases[] = {
        {"(s-save m \"a.wav\")", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1},
        {"(s-save m \"b.wav\" :bits 24)", "b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1},
        {"(s-save m \"c.wav\" :float t)", "c.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1},
        {"(s-save m \"d.aiff\")", "d.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1},
        {"(s-save m \"e.aif\" :float t)", "e.aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 1},
        {"(s-save m \"f.flac\")", "f.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1},
        {"(s-save m \"g.flac\" :bits 24)", "g.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1},
        {"(s-save (vector m (scale -1 m)) \"h.wav\" :bits 24)", "h.wav",
         SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2},
        {"(s-save (vector m (scale -1 m)) \"i.flac\")", "i.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
         2},
    };
    // The definition of m goes first: all the saves after it use it.
    std::vector<std::string> lines{mono};
    for (const auto& c : cases)
        lines.push_back(c.save);
    // Read back by the interpreter and written again: the same samples.
    lines.push_back("(s-save (s-read \"a.wav\") \"again.wav\")");
    lines.push_back("(s-save (s-read \"i.flac\") \"again.aiff\" :float t)");
    auto got = results(dir, lines);
    for (const auto& c : cases) {
        SF_INFO info{};
        SNDFILE* f = sf_open(dir.file(c.file).c_str(), SFM_READ, &info);
        check(f && info.format == c.format && info.channels == c.channels && info.frames == 200 &&
                  info.samplerate == 44100,
              std::string(c.file) + ": format " + std::to_string(info.format));
        if (!f)
            continue;
        std::vector<double> data(static_cast<size_t>(info.frames * info.channels));
        sf_readf_double(f, data.data(), info.frames);
        sf_close(f);
        bool exact = true;
        // A wrong frame or channel count has failed the check above already. The size condition
        // then keeps the loop from reading outside data.
        for (size_t i = 0; i < 200 && data.size() == 200 * static_cast<size_t>(c.channels); ++i) {
            exact = exact && data[i * c.channels] == want[i];
            // -(-1.0) is past full scale and is clipped to the largest value.
            if (c.channels == 2)
                exact = exact &&
                        (want[i] == -1 ? data[i * 2 + 1] > 0.9999 : data[i * 2 + 1] == -want[i]);
        }
        check(exact, std::string(c.file) + ": samples read back exactly");
    }
    for (const char* again : {"again.wav", "again.aiff"}) {
        // The AIFF copy comes from the stereo FLAC file; its first channel is the one that holds
        // want, the second being the inverse.
        Audio a = readAudio(dir.file(again));
        check(a.frames() == 200 && a.ch[0] == want,
              std::string(again) + ": the read sound saved again");
    }
    // Entry 0 is the sound printed by the setq, so entry 1 belongs to the first save. The peak is
    // 1.0 because of the sample at -32768.
    check(got.size() > 1 && got[1] == "1.0",
          "s-save reports the peak, got " + (got.size() > 1 ? got[1] : ""));
    got = results(dir, {"(s-read \"h.wav\")",
                        "(aref (aref (snd-fetch-array (s-read \"h.wav\") 1 1) 1) 0)",
                        "(snd-srate (s-read \"g.flac\"))"});
    // Frame 1 of the second channel is the inverse of want[1], about +0.758 against -0.758, so the
    // two must add up to 0.
    check(got.size() == 3 &&
              got[0] == "#<Sound: 200 samples x 2 channels at 44100.0 Hz from 0.0 s>" &&
              std::abs(std::atof(got[1].c_str()) + want[1]) < 1e-9 && got[2] == "44100.0",
          "a stereo file read back: " + (got.size() > 1 ? got[0] + " " + got[1] : std::string()));

    // Clipping warns with the peak; :normalize scales to full scale instead.
    got = results(dir, {"(s-save (scale 2 (hzosc 441 0.1)) \"loud.wav\")",
                        "(s-save (scale 2 (hzosc 441 0.1)) \"norm.wav\" :normalize t)",
                        "(s-save (osc 60) \"x.mp3\")", "(s-save (osc 60) \"x.flac\" :float t)",
                        "(s-save (osc 60) \"x.wav\" :bits 12)", "(s-read \"missing.wav\")",
                        "(s-save (osc 60) \"/nonexistent/x.wav\")"});
    // Seven expressions give eight lines, because the first prints its warning and then its value.
    // A gain of 2 is 20 * log10(2) = 6.02 dB.
    const std::vector<std::string> want2 = {
        "s-save: warning: loud.wav clips: its peak is 2 (6.02 dB), samples beyond full scale were "
        "clipped; "
        ":normalize t scales instead",
        "2.0",
        "2.0",
        "error: s-save: cannot write x.mp3: the name must end in .wav, .aif, .aiff or .flac",
        "error: s-save: cannot write x.flac: FLAC holds 16 or 24 bits, not floating point",
        "error: s-save: :bits 16 or 24 expected, got 12",
        "error: s-read: cannot read missing.wav: No such file or directory",
        "error: s-save: cannot write /nonexistent/x.wav: No such file or directory"};
    for (size_t i = 0; i < want2.size(); ++i)
        check(i < got.size() && got[i] == want2[i], "file message " + std::to_string(i) +
                                                        ": want " + want2[i] + ", got " +
                                                        (i < got.size() ? got[i] : ""));
    Audio loud = readAudio(dir.file("loud.wav")), norm = readAudio(dir.file("norm.wav"));
    double loudPeak = 0, normPeak = 0;
    // A missing file has no channel 0, so an empty vector stands in; the peak stays 0 and the
    // check below fails.
    for (double x : loud.ch.empty() ? std::vector<double>{} : loud.ch[0])
        loudPeak = std::max(loudPeak, std::abs(x));
    for (double x : norm.ch.empty() ? std::vector<double>{} : norm.ch[0])
        normPeak = std::max(normPeak, std::abs(x));
    check(loudPeak > 0.9999 && loudPeak <= 1 && norm.frames() == 4410 && normPeak > 0.9999 &&
              normPeak <= 1,
          "clipped and normalized peaks: " + num(loudPeak) + ", " + num(normPeak));
    if (norm.frames() == 4410)
        check(std::abs(norm.ch[0][25] - 1) < 1e-3, "normalized: a sine scaled, not clipped");
}

// s-save over a file on a disk that fills up: the old file stays whole and
// no temporary is left; with room, the file is replaced and keeps its mode.
// A small tmpfs is mounted for it, which needs root: elsewhere it is skipped.
void fullDisk() {
    TempDir dir;
    // The mount is tried as root alone. 256 KiB is small enough to fill quickly, yet holds the old
    // file and its one-second replacement side by side: about 44 KB and 88 KB.
    if (geteuid() != 0 || mount("tmpfs", dir.path.c_str(), "tmpfs", 0, "size=256k") != 0) {
        std::cout << "(the full-disk case needs root to mount a tmpfs: skipped)\n";
        return;
    }
    struct Unmount {
        // Declared after dir, so it is destroyed first and the directory is no longer a mount
        // point when TempDir removes it. MNT_DETACH lets the unmount succeed even when something
        // still uses the mount.
        const TempDir& dir;
        ~Unmount() { umount2(dir.path.c_str(), MNT_DETACH); }
    } unmount{dir};
    // Sorted, because a directory gives its entries in no fixed order and the result is compared
    // with a fixed list.
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    auto bytesOf = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    const std::string old = dir.file("old.wav");
    auto got = results(dir, {"(s-save (hzosc 441 0.5) \"old.wav\")"});
    // Owner read and write plus group read differs from the 0644 that a new file gets under the
    // common umask 022, so a replacement that lost the old mode would show.
    fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string before = bytesOf(old);
    {
        // Writes until the stream fails, which happens once the disk is full. The enclosing block
        // closes the file before the next session starts.
        std::ofstream filler(dir.file("filler"), std::ios::binary);
        const std::string block(512, 'f');
        while (filler.write(block.data(), block.size())) {
        }
    }
    // Two seconds of 16-bit sound do not fit in what is left.
    got = results(dir, {"(s-save (hzosc 441 2) \"old.wav\")"});
    check(got.size() == 1 &&
              got[0] == "error: s-save: cannot write old.wav: No space left on device",
          "s-save on a full disk: " + (got.empty() ? std::string() : got[0]));
    // Compared byte for byte and by directory listing: an old file cut short and a leftover
    // temporary both fail here.
    check(bytesOf(old) == before && names() == std::vector<std::string>{"filler", "old.wav"},
          "a failed s-save leaves the old file whole and no temporary");
    fs::remove(dir.file("filler"));
    got = results(dir, {"(s-save (hzosc 441 1) \"old.wav\")"});
    Audio a = readAudio(old);
    check(got.size() == 1 && got[0] == "1.0" && a.frames() == 44100 &&
              names() == std::vector<std::string>{"old.wav"} &&
              (fs::status(old).permissions() & fs::perms::all) ==
                  (fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read),
          "s-save with room replaces the file and keeps its mode");
}

// s-plot: each point pair is the lowest and highest sample of its stretch.
void plots() {
    TempDir dir;
    // Points the session's temporary files at the directory that this test removes.
    Env env{{"TMPDIR", dir.path.string()}};
    auto got = results(
        dir, {"(s-plot (osc 60 1) nil 100)", "(s-plot (stretch 600 (osc 60)) nil 1000)"}, env);
    std::vector<std::string> files;
    for (const auto& l : got)
        if (l.starts_with("s-plot: writing "))
            files.push_back(l.substr(16, l.size() - 16 - 4));
    // Each plot prints three lines: the file being written, the point count and the value. The
    // counts are therefore entries 1 and 4.
    check(got.size() == 6 && got[1] == "100 points from 0 to 1" &&
              got[4] == "1000 points from 0 to 600",
          "plot counts");
    // The plot files are removed when the interpreter ends: read them from a
    // session still running.
    Child c(g_binary, dir.path.string(), env);
    // Takes the greeting and the first prompt out of the way, so that the next read holds the
    // answer to one expression.
    c.readUntil("> ");
    auto plotted = [&](const std::string& expr) {
        c.send("(s-plot " + expr + ")\r\n");
        std::string out = c.readUntil("\r\n> ");
        auto at = out.find("s-plot: writing ");
        // The file name lies between the 16 characters of the "writing" prefix and this " ..."
        // mark. When either is missing, no points are returned and the caller's size check fails.
        auto end = out.find(" ...", at);
        std::vector<std::pair<double, double>> points;
        if (at == std::string::npos || end == std::string::npos)
            return points;
        std::ifstream f(out.substr(at + 16, end - at - 16));
        for (double x, y; f >> x >> y;)
            points.emplace_back(x, y);
        return points;
    };
    // Each stretch of 441 samples holds more than two periods, so every
    // point is a crest or a trough: a picked sample would trace a slow wave.
    // A stereo sound shows both channels: here the sine is in the right one.
    for (const char* expr : {"(osc 60 1) nil 100", "(pan (osc 60 1) 1) nil 100"}) {
        auto points = plotted(expr);
        // Below any plotted time, so a first point at 0 counts as in order.
        double lastX = -1;
        int extremes = 0;
        bool ordered = true;
        for (auto [x, y] : points) {
            ordered = ordered && x > lastX;
            lastX = x;
            // Adds 1 for a point within 0.001 of full level, crest or trough. All 100 points have
            // to qualify.
            extremes += std::abs(y) > 0.999;
        }
        check(points.size() == 100 && ordered && extremes == 100,
              std::string(expr) + ": plotted minima and maxima: " + std::to_string(points.size()) +
                  " points, " + std::to_string(extremes) + " at full level");
    }
    // Few frames: each frame of a stereo sound gives its lower and higher sample.
    auto points =
        plotted("(vector (snd-from-array 0 10 #(1 2 3)) (snd-from-array 0 10 #(-1 5 0))) nil 100");
    // Frame 0 holds 1 and -1, frame 1 holds 2 and 5, frame 2 holds 3 and 0, each given lower value
    // first. At 10 Hz the frames are 0.1 s apart.
    const std::vector<std::pair<double, double>> want = {{0, -1},  {0, 1},   {0.1, 2},
                                                         {0.1, 5}, {0.2, 0}, {0.2, 3}};
    check(points == want, "a short stereo sound plotted frame by frame: " +
                              std::to_string(points.size()) + " points");
}

// Break stops every sound operation within 50 ms.
void breaks() {
    // Between them these cover saving, measuring, plotting, fetching, resampling and sequencing,
    // each over 10 minutes or an hour of sound so that the work is still going when Break comes.
    const char* ops[] = {
        "(s-save (pan (stretch 3600 (osc-saw 60)) 0.5) \"long.wav\")",
        "(peak (stretch 3600 (lowpass4 (noise) 500)))",
        "(s-plot (stretch 3600 (osc 60)) nil 1000)",
        "(length (snd-fetch-array (stretch 600 (osc 60))))",
        "(s-save (resample (stretch 3600 (osc 60)) 48000) \"r.wav\")",
        "(peak (stretch 3600 (timed-seq '((0 1 (pluck 60)) (1 1 (osc 62))))))",
    };
    TempDir dir;
    for (const char* op : ops) {
        // A fresh session for each operation, so that the break level left by one does not change
        // the prompt of the next.
        Child c(g_binary, dir.path.string(), {});
        c.readUntil("> ");
        c.send(std::string(op) + "\r\n");
        // Gives the operation time to get under way; Break is meant to find it computing.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        auto sent = Clock::now();
        // One byte of value 7 on the key channel is what these tests send for Break. The clock is
        // read before it, so the time includes delivery, the stop and the printing of the new
        // prompt.
        c.key(7);
        std::string out = c.readUntil("1> ", 5000);
        auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
        check(out.ends_with("break: evaluation interrupted; (continue) resumes it\r\n1> ") &&
                  ms < 50,
              std::string(op) + ": Break took " + std::to_string(ms) + " ms, output " + out);
    }
    // Continued, a save goes on where it stopped and completes the file.
    Child c(g_binary, dir.path.string(), {});
    c.readUntil("> ");
    c.send("(s-save (stretch 300 (hzosc 441)) \"whole.wav\")\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    c.key(7);
    // The break prompt must have come before (continue) is sent, so that the line answers the
    // break level.
    c.readUntil("1> ", 5000);
    c.send("(continue)\r\n");
    std::string out = c.readUntil("\r\n> ", 20000);
    Audio whole = readAudio(dir.file("whole.wav"));
    bool continuous = whole.frames() == 300 * 44100;
    // 997 shares no factor with the 100-sample period of 441 Hz, so the checks pass through every
    // phase of the sine, some 13,000 in all. A gap or repeat at the point of interruption would
    // shift the phase from there on. The tolerance is above the 16-bit rounding of about 1.5e-5.
    for (size_t i = 0; continuous && i < whole.frames(); i += 997)
        continuous = std::abs(whole.ch[0][i] -
                              std::sin(2 * M_PI * 441 * static_cast<double>(i) / 44100)) < 1e-4;
    check(out == "1.0\r\n> " && continuous, "a save continued after Break: " + out);
    // Abandoned at the break level, a save over that file leaves it whole,
    // and no temporary beside it.
    c.send("(s-save (stretch 300 (osc 60)) \"whole.wav\")\r\n");
    // The second save writes a different tone to the same name, so any part of it that reached the
    // old file would change the comparison below.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    c.key(7);
    c.readUntil("1> ", 5000);
    c.send("(top)\r\n");
    // Waits for the top-level prompt, so that the directory is examined after the save has been
    // given up.
    c.readUntil("\r\n> ", 5000);
    std::string temporaries;
    for (const auto& e : fs::directory_iterator(dir.path))
        if (e.path().filename().string().starts_with(".whole.wav"))
            temporaries += " " + e.path().filename().string();
    // Compared sample by sample with the copy read before the abandoned save.
    Audio kept = readAudio(dir.file("whole.wav"));
    check(kept.frames() == whole.frames() && kept.ch == whole.ch && temporaries.empty(),
          "a save abandoned after Break: the old file kept, temporaries:" + temporaries);
}

// Gone, or a zombie waiting to be reaped.
bool ended(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(f, stat);
    // The state letter follows the command name, which stands in parentheses and may itself
    // contain spaces or parentheses, so the last one is sought. If the process is gone the file
    // cannot be read, the line is empty, and the answer is true.
    auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

// The processes a process has started, from any of its threads, that run.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> out;
    // Linux lists children under the thread that started them, so all threads are visited. The
    // process must still exist: the iterator throws when the directory does not.
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream f(task.path() / "children");
        for (pid_t p; f >> p;)
            if (!ended(p))
                out.push_back(p);
    }
    return out;
}

// Fractional milliseconds, negative when to lies before from.
double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Runs one session against a private sound server and times it on the clock that also stamps the
// recording. Three sounds are expected in the monitor: one played through, one cut by Break, and
// one from a restarted player. The recording is analysed after the session has been killed.
void playback() {
    TempDir dir;
    // No device: no sound server and, on a machine without a sound card,
    // nothing else to play to.
    std::ifstream cards("/proc/asound/cards");
    std::string firstCard;
    std::getline(cards, firstCard);
    // The stream is false when the file is missing or empty, which counts as having no card, like
    // the kernel's own "no soundcards" line.
    if (!cards || firstCard.find("no soundcards") != std::string::npos) {
        // A socket path where nothing listens, and a home without the user's sound settings, keep
        // a server already running on the machine out of the test.
        Env none{{"PULSE_SERVER", "unix:" + dir.file("nothing")}, {"HOME", dir.path.string()}};
        auto got = results(dir, {"(play (osc 60 0.1))", "(r)"}, none);
        const std::string msg =
            "play: cannot play: there is no audio output device (is a sound server running?)";
        check(got.size() == 3 && got[0] == msg && got[1] == "NIL" && got[2] == msg,
              "no device: " + (got.empty() ? std::string() : got[0]));
    } else {
        std::cout << "(the no-device case needs a machine without a sound card)\n";
    }
    // Declared after dir, in which its socket lies, so the server is stopped before the directory
    // is removed.
    SoundServer server(dir.path);
    if (!server.up()) {
        check(false, "the sound server did not start");
        return;
    }
    // Recording starts before the session does, so the first sound cannot be missed.
    server.record();
    Clock::time_point firstSent, breakSent;
    std::vector<pid_t> players;
    {
        Child c(g_binary, dir.path.string(), server.env());
        c.readUntil("> ");
        // The first play of the session, a second after the prompt as a user
        // would type it: by then the player has found the device it began
        // looking for at start-up.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        firstSent = Clock::now();
        c.send("(play (scale 0.5 (osc 69 0.5)))\r\n");
        std::string out = c.readUntil("\r\n> ", 20000);
        check(out == "#<Sound: 22050 samples at 44100.0 Hz from 0.0 s>\r\n> ",
              "play returns the sound: " + out);
        // Break cuts a long sound short at once.
        c.send("(play (osc 60 30))\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Taken just before the key is sent: both the prompt's delay and the silence in the
        // recording are measured from here.
        breakSent = Clock::now();
        c.key(7);
        out = c.readUntil("1> ", 5000);
        double ms = msBetween(breakSent, Clock::now());
        check(out.ends_with("break: evaluation interrupted; (continue) resumes it\r\n1> ") &&
                  ms < 20,
              "Break stops playback in " + num(ms) + " ms: " + out);
        // The pause leaves a gap in the recording. runs() splits sounds after 200 silent frames,
        // about 4.5 ms, so the next sound counts as separate.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // A player that has died is started again by the next play.
        players = childrenOf(c.pid());
        check(players.size() == 1, "one player process, got " + std::to_string(players.size()));
        for (pid_t p : players)
            kill(p, SIGKILL);
        c.send("(play (scale 0.5 (osc 69 0.2)))\r\n");
        // The session is still at the break level entered above, hence the prompt "1> ".
        out = c.readUntil("\r\n1> ", 20000);
        check(out == "#<Sound: 8820 samples at 44100.0 Hz from 0.0 s>\r\n1> ",
              "play after the player died: " + out);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Must be read while the interpreter lives. A killed player that is still a zombie is left
        // out by childrenOf, so the one found is the replacement. The end of this block then kills
        // the interpreter.
        players = childrenOf(c.pid());
    }
    // Killed, the interpreter leaves its player to end by itself.
    bool allEnded = false;
    // Up to 300 waits of 10 ms, about 3 s in all, ending early once the player is gone.
    for (int i = 0; i < 300 && !allEnded; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        allEnded = std::all_of(players.begin(), players.end(), ended);
    }
    // The count is checked too, because all_of is true for an empty list.
    check(players.size() == 1 && allEnded,
          "the player ends with the interpreter: " + std::to_string(players.size()) +
              " players, ended " + std::to_string(allEnded));
    soundtest::Recording rec = server.stopRecording();
    auto runs = rec.runs();
    // amplitudeAt works on doubles. The left channel serves for pitch and level, while runs() has
    // looked at both.
    std::vector<double> x(rec.left.begin(), rec.left.end());
    check(runs.size() == 3, "three sounds recorded, got " + std::to_string(runs.size()));
    if (runs.size() >= 1) {
        auto [from, to] = runs[0];
        // runs() gives the first and last sounding frame, both included, hence the + 1.
        size_t n = to - from + 1;
        // The middle half of the run leaves out the start and the end of the sound, where its
        // level may not be steady.
        double f = pitchOf(x, 44100, 440, from + n / 4, from + 3 * n / 4);
        double level = amplitudeAt(x, 44100, 440, from + n / 4, from + 3 * n / 4);
        // The level is compared with the 0.5 given to scale. The length may fall short of 22050
        // frames by up to 15 percent and exceed it by at most 10.
        check(std::abs(cents(f, 440)) < 0.1 && std::abs(db(level / 0.5)) < 0.5 &&
                  n > 22050 * 0.85 && n <= 22050 + 10,
              "the recorded sound: " + num(f) + " Hz at " + num(db(level)) + " dB, " +
                  std::to_string(n) + " frames");
        // From the command to the first frame of sound in the monitor.
        double start = msBetween(firstSent, rec.timeOf(from));
        check(start < 50, "the first play started " + num(start) + " ms after its command");
    }
    if (runs.size() >= 2) {
        size_t n = runs[1].second - runs[1].first + 1;
        // Of 30 seconds asked for, about half a second had passed when Break came; two seconds is
        // a wide upper limit.
        check(n < 44100 * 2, "the stopped sound lasted " + num(n / 44100.0) + " s");
        // From Break to the end of the last frame of sound in the monitor.
        double silent = msBetween(breakSent, rec.timeOf(runs[1].second + 1));
        check(silent < 20, "the monitor fell silent " + num(silent) + " ms after Break");
    }
    if (runs.size() >= 3) {
        size_t n = runs[2].second - runs[2].first + 1;
        check(n > 8820 * 0.85 && n <= 8820 + 10,
              "the sound played by a new player: " + std::to_string(n) + " frames");
    }
}

// The example piece renders to a stereo file at full scale (played here
// only when there is somewhere to play it: the play line is left out).
void examplePiece() {
    TempDir dir;
    std::ifstream in(std::string(SORVANE_EXAMPLES_DIR) + "/piece.lsp");
    std::ofstream out(dir.file("piece.lsp"));
    // The name piece.lsp is kept and the copy lies in the session's working directory, so the
    // relative load below finds it. Lines are dropped by their first characters, so a play call
    // has to start its line and fit on it.
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with("(play "))
            out << line << "\n";
    // Flushes the copy to disk before the session loads it.
    out.close();
    auto got = results(dir, {"(load \"piece.lsp\")"});
    Audio a = readAudio(dir.file("piece.wav"));
    double peaks[2] = {0, 0};
    for (size_t c = 0; c < a.ch.size() && c < 2; ++c)
        for (double x : a.ch[c])
            peaks[c] = std::max(peaks[c], std::abs(x));
    // Nine seconds of stereo. The louder channel must reach full scale, and the quieter must pass
    // 0.3, so a piece with one nearly silent side fails.
    check(a.channels == 2 && a.rate == 44100 && a.frames() == 9 * 44100 &&
              std::max(peaks[0], peaks[1]) > 0.999 && std::min(peaks[0], peaks[1]) > 0.3,
          "the example piece: " + std::to_string(a.channels) + " channels, " +
              std::to_string(a.frames()) + " frames, peaks " + num(peaks[0]) + " " + num(peaks[1]));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: sorvane_sound_test path/to/sorvane\n";
        return 2;
    }
    // Made absolute because each child changes to a temporary directory before it executes the
    // program.
    g_binary = fs::absolute(argv[1]).string();
    struct Area {
        const char* name;
        void (*run)();
    };
    const Area areas[] = {
        {"structure", structure},        {"levels", levels},    {"pitch", pitch},
        {"band limiting", bandLimiting}, {"filters", filters},  {"files", files},
        {"full disk", fullDisk},         {"plots", plots},      {"breaks", breaks},
        {"example piece", examplePiece}, {"playback", playback}};
    // An optional second argument runs the one area with exactly that name, spaces included, such
    // as "band limiting".
    std::string only = argc > 2 ? argv[2] : "";
    for (const auto& a : areas) {
        if (!only.empty() && only != a.name)
            continue;
        // The counter runs on across areas, so an area passed when it left the number unchanged.
        int before = g_failures;
        auto t0 = Clock::now();
        a.run();
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
        std::cout << (g_failures == before ? "PASS " : "FAIL ") << a.name << " (" << ms << " ms)\n";
    }
    return g_failures == 0 ? 0 : 1;
}
