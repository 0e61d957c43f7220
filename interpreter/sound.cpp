#include "sound.h"

#include "eval.h"
#include "output.h"
#include "printer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace sorvane {

namespace {

Value g_lastPlayed;
int g_plotCounter = 0;
constexpr int plotFilesKept = 8;

std::string plotPath(int k) {
    return temporaryDirectory() + "/sorvane-" + std::to_string(::getpid()) + "-plot-" +
           std::to_string(k) + ".dat";
}

std::string playPath() {
    return temporaryDirectory() + "/sorvane-" + std::to_string(::getpid()) + "-play.wav";
}

// The number of samples of a duration, refused before anything is allocated
// when it is negative or would pass the memory limit.
size_t sampleCount(double duration, const char* who) {
    if (!(duration >= 0) || duration > 1e7)
        fail(std::string(who) + ": a duration from 0 to 10000000 seconds expected, got " +
             formatReal(duration));
    auto n = static_cast<size_t>(std::llround(duration * defaultSampleRate));
    charge(n * sizeof(float)); // raises "out of memory" before the allocation
    refund(n * sizeof(float));
    return n;
}

double duration(Args& a, size_t i) {
    return a.size() > i ? a.number(i) : 1.0;
}

Value osc(Args& a) {
    double pitch = a.number(0);
    size_t n = sampleCount(duration(a, 1), "osc");
    double freq = 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0);
    std::vector<float> s(n);
    double step = 2 * M_PI * freq / defaultSampleRate;
    for (size_t i = 0; i < n; ++i) {
        if ((i & 0xffff) == 0)
            checkKeys();
        s[i] = static_cast<float>(std::sin(step * static_cast<double>(i)));
    }
    return makeSound(defaultSampleRate, 0, std::move(s));
}

Value pwl(Args& a) {
    std::vector<std::pair<double, double>> points{{0.0, 0.0}};
    for (size_t i = 0; i < a.size(); i += 2) {
        double t = a.number(i);
        double level = i + 1 < a.size() ? a.number(i + 1) : 0.0;
        if (t < points.back().first)
            fail("pwl: times must not decrease, got " + shortText(a[i]));
        points.emplace_back(t, level);
    }
    size_t n = sampleCount(points.back().first, "pwl");
    std::vector<float> s(n);
    size_t seg = 1;
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / defaultSampleRate;
        while (seg + 1 < points.size() && t >= points[seg].first)
            ++seg;
        auto [t0, l0] = points[seg - 1];
        auto [t1, l1] = points[seg];
        double f = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0;
        s[i] = static_cast<float>(l0 + (l1 - l0) * std::clamp(f, 0.0, 1.0));
    }
    return makeSound(defaultSampleRate, 0, std::move(s));
}

Value noise(Args& a) {
    size_t n = sampleCount(duration(a, 0), "noise");
    static std::mt19937 rng(12345);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> s(n);
    for (auto& x : s)
        x = dist(rng);
    return makeSound(defaultSampleRate, 0, std::move(s));
}

Value constant(Args& a) {
    double v = a.number(0);
    size_t n = sampleCount(duration(a, 1), "const");
    return makeSound(defaultSampleRate, 0, std::vector<float>(n, static_cast<float>(v)));
}

int64_t sampleIndex(double t) {
    return std::llround(t * defaultSampleRate);
}

// Sum of sounds and numbers over the union of the sounds' spans, or the
// product over their intersection.
Value combine(Args& a, bool product) {
    double numbers = product ? 1.0 : 0.0;
    bool anySound = false;
    int64_t from = 0, to = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!a[i].is(Type::Sound)) {
            double x = a.number(i);
            numbers = product ? numbers * x : numbers + x;
            continue;
        }
        Sound* s = a[i].as<Sound>();
        int64_t b = sampleIndex(s->start), e = b + static_cast<int64_t>(s->samples.size());
        if (!anySound) {
            from = b;
            to = e;
        } else if (product) {
            from = std::max(from, b);
            to = std::min(to, e);
        } else {
            from = std::min(from, b);
            to = std::max(to, e);
        }
        anySound = true;
    }
    if (!anySound)
        return makeReal(numbers);
    size_t n = to > from ? static_cast<size_t>(to - from) : 0;
    charge(n * sizeof(float));
    refund(n * sizeof(float));
    std::vector<float> out(n, product ? 1.0f : 0.0f);
    for (size_t i = 0; i < a.size(); ++i) {
        if (!a[i].is(Type::Sound))
            continue;
        Sound* s = a[i].as<Sound>();
        int64_t offset = sampleIndex(s->start) - from;
        for (size_t j = 0; j < n; ++j) {
            int64_t k = static_cast<int64_t>(j) - offset;
            float x = k >= 0 && k < static_cast<int64_t>(s->samples.size())
                          ? s->samples[static_cast<size_t>(k)]
                          : 0.0f;
            out[j] = product ? out[j] * x : out[j] + x;
        }
    }
    for (auto& x : out)
        x = static_cast<float>(product ? x * numbers : x + numbers);
    return makeSound(defaultSampleRate, static_cast<double>(from) / defaultSampleRate,
                     std::move(out));
}

Value scale(Args& a) {
    double k = a.number(0);
    Sound* s = a.sound(1);
    charge(s->samples.size() * sizeof(float));
    refund(s->samples.size() * sizeof(float));
    std::vector<float> out(s->samples);
    for (auto& x : out)
        x = static_cast<float>(x * k);
    return makeSound(s->rate, s->start, std::move(out));
}

Value sSave(Args& a) {
    Sound* s = a.sound(0);
    const std::string& path = a.string(1);
    if (!writeWav(*s, path))
        fail("s-save: cannot write " + path + ": " + std::strerror(errno));
    return a[1];
}

bool executableOnPath(const std::string& name, std::string& found) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            found = candidate;
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Runs the player and waits for it; a key from the channel stops it.
void runPlayer(const std::string& player, const std::string& file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, 3);
    std::string arg0 = player;
    std::string arg1 = file;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid;
    int rc = posix_spawn(&pid, player.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        fail("play: cannot start " + player + ": " + std::strerror(rc));
    for (;;) {
        int status;
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return;
        if (g_pendingKey.load() != 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, &status, 0);
            checkKeys();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Value playSound(const Value& sound) {
    g_lastPlayed = sound;
    std::string file = playPath();
    if (!writeWav(*sound.as<Sound>(), file))
        fail("play: cannot write " + file + ": " + std::strerror(errno));
    for (const char* name : {"aplay", "paplay", "pw-play"}) {
        std::string player;
        if (executableOnPath(name, player)) {
            outFlush();
            runPlayer(player, file);
            return sound;
        }
    }
    outFreshLine();
    outText("play: no sound player found (tried aplay, paplay and pw-play)\n");
    return Value();
}

Value replay(Args&) {
    if (g_lastPlayed.isNil()) {
        outFreshLine();
        outText("r: no sound has been played yet\n");
        return Value();
    }
    return playSound(g_lastPlayed);
}

void appendNumber(std::string& out, double d, int precision) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, precision);
    out.append(buf, ec == std::errc() ? end : buf);
}

std::string shortNumber(double d) {
    std::string s;
    appendNumber(s, d, 9);
    return s;
}

Value sPlot(Args& a) {
    std::vector<std::pair<double, double>> points;
    double start = 0, end = 0;
    double limit = a.size() > 1 && !a[1].isNil() ? a.number(1) : -1;
    if (a[0].is(Type::Sound)) {
        Sound* s = a[0].as<Sound>();
        start = s->start;
        end = limit >= 0 ? std::min(s->end(), s->start + limit) : s->end();
        size_t count = static_cast<size_t>(std::max(0.0, std::round((end - start) * s->rate)));
        count = std::min(count, s->samples.size());
        size_t wanted = count;
        if (a.size() > 2) {
            int64_t n = a.integer(2);
            if (n <= 0)
                a.bad(2, "a positive number of points");
            wanted = std::min(count, static_cast<size_t>(n));
        }
        points.reserve(wanted);
        for (size_t i = 0; i < wanted; ++i) {
            size_t k = wanted == count ? i : i * count / wanted;
            points.emplace_back(s->start + static_cast<double>(k) / s->rate, s->samples[k]);
        }
    } else if (a[0].isNil() || isCons(a[0])) {
        double index = 0;
        for (Value p = a[0]; isCons(p); p = cdr(p), index += 1) {
            const Value& item = car(p);
            if (isCons(item))
                points.emplace_back(toNumber(car(item), "s-plot"),
                                    toNumber(car(cdr(item)), "s-plot"));
            else
                points.emplace_back(index, toNumber(item, "s-plot"));
            if (limit >= 0 && points.back().first > points.front().first + limit) {
                points.pop_back();
                break;
            }
        }
        if (a.size() > 2) {
            int64_t n = a.integer(2);
            if (n <= 0)
                a.bad(2, "a positive number of points");
            if (static_cast<size_t>(n) < points.size()) {
                std::vector<std::pair<double, double>> picked;
                for (size_t i = 0; i < static_cast<size_t>(n); ++i)
                    picked.push_back(points[i * points.size() / static_cast<size_t>(n)]);
                points = std::move(picked);
            }
        }
        if (!points.empty()) {
            start = points.front().first;
            end = points.back().first;
        }
    } else {
        a.bad(0, "a sound or a list");
    }

    int k = ++g_plotCounter;
    if (k > plotFilesKept)
        std::remove(plotPath(k - plotFilesKept).c_str());
    std::string path = plotPath(k);
    outFreshLine();
    outText("s-plot: writing " + path + " ...\n");
    std::string text;
    text.reserve(points.size() * 24);
    for (const auto& [x, y] : points) {
        appendNumber(text, x, 9);
        text += ' ';
        appendNumber(text, y, 7);
        text += '\n';
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    int error = errno;
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok)
        fail("s-plot: cannot write " + path + ": " + std::strerror(error));
    outText(std::to_string(points.size()) + " points from " + shortNumber(start) + " to " +
            shortNumber(end) + "\n");
    return Value();
}

void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xffff));
    put16(out, static_cast<uint16_t>(v >> 16));
}

#define FN(...) []([[maybe_unused]] Args& a) -> Value { __VA_ARGS__ }

} // namespace

std::string temporaryDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

void removeTemporaryFiles() {
    for (int k = std::max(1, g_plotCounter - plotFilesKept + 1); k <= g_plotCounter; ++k)
        std::remove(plotPath(k).c_str());
    std::remove(playPath().c_str());
}

bool writeWav(const Sound& s, const std::string& path) {
    auto rate = static_cast<uint32_t>(s.rate);
    auto dataBytes = static_cast<uint32_t>(s.samples.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, rate);
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, dataBytes);
    for (float x : s.samples) {
        float c = std::clamp(x, -1.0f, 1.0f);
        put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0f))));
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    int error = errno;
    if (std::fclose(f) != 0)
        ok = false;
    errno = error;
    return ok;
}

void initSound() {
    const int many = -1;
    defineBuiltin("OSC", osc, 1, 2);
    defineBuiltin("PWL", pwl, 1, many);
    defineBuiltin("NOISE", noise, 0, 1);
    defineBuiltin("CONST", constant, 1, 2);
    defineBuiltin("SUM", FN(return combine(a, false);), 1, many);
    defineBuiltin("MULT", FN(return combine(a, true);), 1, many);
    defineBuiltin("SCALE", scale, 2, 2);
    defineBuiltin("S-SAVE", sSave, 2, 2);
    defineBuiltin("PLAY", FN(a.sound(0); return playSound(a[0]);), 1, 1);
    defineBuiltin("R", replay, 0, 0, true);
    defineBuiltin("S-PLOT", sPlot, 1, 3);
    defineBuiltin("SOUNDP", FN(return a[0].is(Type::Sound) ? S.t : Value();), 1, 1);
    defineBuiltin("SND-SRATE", FN(return makeReal(a.sound(0)->rate);), 1, 1);
    defineBuiltin("SND-T0", FN(return makeReal(a.sound(0)->start);), 1, 1);
    defineBuiltin("SND-LENGTH",
                  FN(return Value::fix(static_cast<int64_t>(a.sound(0)->samples.size()));), 1, 1);
}

} // namespace sorvane
