/*
 * Makes sounds and curves from parameters alone: oscillators, band-limited waves, pulse trains,
 * plucked strings, noise and breakpoint envelopes. The functions at the end build const signal
 * objects, and each open() starts a reader at the first frame with its own phase, delay line,
 * random engine or position. That state advances with every frame, so blocks are read in order,
 * and reopening a seeded generator repeats its random draws. Band-limited waves are ordinary
 * oscillators reading a cached table. Every reader here writes channel 0 only.
 */
#include "generators.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <random>
#include <tuple>

namespace sorvane::dsp {

namespace {

constexpr double twoPi = 2 * M_PI;
// Must stay a power of two, because bandTable wraps its indices with a bit mask.
constexpr size_t tableSize = 4096;

// Phase in cycles, advanced by hz / rate each frame; the optional
// modulation adds to hz.
struct Phase {
    // phase stays within one cycle. step is the advance per frame and perHz turns modulation in Hz
    // into cycles: at 48000, 480 Hz steps 0.01 and a modulation of 48 adds 0.001.
    double phase, step, perHz;
    std::unique_ptr<Aligned> mod;
    Block m;
    const float* modAt = nullptr;
    // Call once per block before next(), which indexes the modulation from the start of that
    // block.
    void prepare(int64_t n) {
        if (mod) {
            mod->read(m.out(), 1, n);
            modAt = m.data[0];
        }
    }
    // Returns the phase before advancing it, so the first frame sounds at the starting phase.
    double next(int64_t i) {
        double p = phase;
        phase += modAt ? step + perHz * modAt[i] : step;
        // A single turn is taken off or added directly and floor handles larger steps; 1.25
        // becomes 0.25 and -0.25 becomes 0.75. A tiny negative such as -1e-20 rounds to exactly 1,
        // which lookup() accepts.
        if (phase >= 1)
            phase = phase < 2 ? phase - 1 : phase - std::floor(phase);
        else if (phase < 0)
            phase = phase >= -1 ? phase + 1 : phase - std::floor(phase);
        return p;
    }
};

float lookup(const std::vector<float>& t, double phase) {
    const size_t n = t.size();
    double x = phase * static_cast<double>(n);
    auto i = static_cast<size_t>(x);
    double f = x - static_cast<double>(i);
    if (i >= n) // a phase rounded up to 1
        i -= n;
    float a = t[i], b = t[i + 1 == n ? 0 : i + 1];
    return static_cast<float>(a + (b - a) * f);
}

// Reads a table at a running phase, or computes a sine when the table is null.
class OscSignal : public Signal {
public:
    OscSignal(const Span& s, double hz, SignalPtr mod, Table table, double amp, double phase)
        : Signal(s), hz_(hz), mod_(std::move(mod)), table_(std::move(table)), amp_(amp),
          phase_(phase) {}
    std::unique_ptr<Reader> open() const override {
        struct R : Reader {
            const OscSignal* s;
            Phase ph;
            explicit R(const OscSignal* o) : s(o) {
                // Brings any starting phase into one cycle: 2.25 becomes 0.25 and -0.25 becomes
                // 0.75.
                ph.phase = o->phase_ - std::floor(o->phase_);
                ph.step = o->hz_ / o->span.rate;
                ph.perHz = 1 / o->span.rate;
                if (o->mod_)
                    ph.mod =
                        std::make_unique<Aligned>(atRate(o->mod_, o->span.rate), o->span.t0, false);
            }
            void read(float* const* out, int64_t n) override {
                ph.prepare(n);
                float* o = out[0];
                const double amp = s->amp_;
                if (s->table_) {
                    const std::vector<float>& t = *s->table_;
                    for (int64_t i = 0; i < n; ++i)
                        o[i] = static_cast<float>(amp * lookup(t, ph.next(i)));
                } else {
                    for (int64_t i = 0; i < n; ++i)
                        o[i] = static_cast<float>(amp * std::sin(twoPi * ph.next(i)));
                }
            }
        };
        return std::make_unique<R>(this);
    }

private:
    double hz_;
    SignalPtr mod_;
    Table table_;
    double amp_, phase_;
};

// One period of a wave with harmonics 1..n, cached: notes of one pitch share it.
Table bandTable(Wave wave, int n, double width) {
    // Keyed by the number of harmonics rather than by frequency, so nearby pitches with equal
    // counts share a table too. Entries are never removed.
    static std::map<std::tuple<int, int, double>, Table> cache;
    auto key = std::make_tuple(static_cast<int>(wave), n, width);
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    // Partial k at point i is the sine (or cosine) of 2 pi (k i mod size) /
    // size, shifted by a phase for the pulse: one period of each, looked up.
    static std::vector<double> sines, cosines;
    if (sines.empty())
        for (size_t i = 0; i < tableSize; ++i) {
            sines.push_back(std::sin(twoPi * static_cast<double>(i) / tableSize));
            cosines.push_back(std::cos(twoPi * static_cast<double>(i) / tableSize));
        }
    std::vector<double> t(tableSize, 0.0);
    for (int k = 1; k <= n; ++k) {
        double a = 0;
        switch (wave) {
        case Wave::Saw:
            // Alternating signs give a wave that rises through zero at phase 0 and jumps at phase
            // 0.5.
            a = (k % 2 ? 2.0 : -2.0) / (M_PI * k);
            break;
        case Wave::Triangle:
            // Odd harmonics only, with signs +, -, + for k = 1, 3, 5 from the parity of k / 2. The
            // wave starts at zero and peaks at phase 0.25.
            a = k % 2 ? ((k / 2) % 2 ? -8.0 : 8.0) / (M_PI * M_PI * k * k) : 0.0;
            break;
        case Wave::Pulse:
            // With the shift applied below, the wave is high from phase 0 to width. No constant
            // term is added, so it averages zero over a period whatever the width.
            a = 4.0 / (M_PI * k) * std::sin(M_PI * k * width);
            break;
        }
        if (a == 0)
            continue;
        const auto step = static_cast<size_t>(k);
        if (wave == Wave::Pulse) {
            // cos(x - b) with b = pi k width: the pulse centred on phase 0.
            double cb = a * std::cos(M_PI * k * width), sb = a * std::sin(M_PI * k * width);
            // j is k * i wrapped to the table by the mask, in whole numbers, so no rounding builds
            // up. For k = 3 and i = 1366 the product 4098 wraps to 2.
            for (size_t i = 0, j = 0; i < tableSize; ++i, j = (j + step) & (tableSize - 1))
                t[i] += cosines[j] * cb + sines[j] * sb;
        } else {
            for (size_t i = 0, j = 0; i < tableSize; ++i, j = (j + step) & (tableSize - 1))
                t[i] += a * sines[j];
        }
    }
    // Scaled to a peak of 1: the partials ring past the level of the ideal
    // wave near its edges.
    double peak = 0;
    for (double x : t)
        peak = std::max(peak, std::abs(x));
    auto table = std::make_shared<std::vector<float>>();
    for (double x : t)
        table->push_back(static_cast<float>(x / peak));
    cache.emplace(key, table);
    return table;
}

// The sum of n equal cosines at hz, 2 hz and so on, divided by n so that each pulse peaks at the
// amplitude.
class BuzzSignal : public Signal {
public:
    BuzzSignal(const Span& s, int n, double hz, SignalPtr mod, double amp)
        : Signal(s), n_(n), hz_(hz), mod_(std::move(mod)), amp_(amp) {}
    std::unique_ptr<Reader> open() const override {
        struct R : Reader {
            const BuzzSignal* s;
            Phase ph;
            explicit R(const BuzzSignal* b) : s(b) {
                ph.phase = 0;
                ph.step = b->hz_ / b->span.rate;
                ph.perHz = 1 / b->span.rate;
                if (b->mod_)
                    ph.mod =
                        std::make_unique<Aligned>(atRate(b->mod_, b->span.rate), b->span.t0, false);
            }
            void read(float* const* out, int64_t n) override {
                ph.prepare(n);
                // The closed form for the cosine sum is sin((n + 0.5) theta) / (2 sin(theta / 2))
                // - 0.5, so the cost per frame doesn't grow with n. For n = 2 at phase 0.5 it
                // gives 0.5 - 0.5 = 0, matching cos(pi) + cos(2 pi).
                const double k = s->n_ + 0.5;
                for (int64_t i = 0; i < n; ++i) {
                    double theta = twoPi * ph.next(i);
                    double d = std::sin(theta / 2);
                    // At the start of a cycle the quotient becomes 0 / 0. Its limit there is n,
                    // which is 1 after the division.
                    double v =
                        std::abs(d) < 1e-9 ? 1.0 : (std::sin(k * theta) / (2 * d) - 0.5) / s->n_;
                    out[0][i] = static_cast<float>(s->amp_ * v);
                }
            }
        };
        return std::make_unique<R>(this);
    }

private:
    int n_;
    double hz_;
    SignalPtr mod_;
    double amp_;
};

// The coefficient of a first-order allpass whose phase delay at w
// (radians per sample) is d samples.
double allpassFor(double d, double w) {
    auto delay = [w](double c) {
        std::complex<double> z = std::polar(1.0, -w);
        return -std::arg((c + z) / (1.0 + c * z)) / w;
    };
    double lo = -0.999, hi = 0.999; // the delay falls as c rises
    // Each pass halves the bracket, and 60 of them take it down to the limits of a double.
    for (int i = 0; i < 60; ++i) {
        double mid = (lo + hi) / 2;
        (delay(mid) > d ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

// A plucked string: a burst of noise circulates in a delay line, and each turn smooths and weakens
// it, so the bright partials die first.
class PluckSignal : public Signal {
public:
    PluckSignal(const Span& s, double hz, double finalLevel, double amp, uint64_t seed)
        : Signal(s), amp_(amp), seed_(seed) {
        double loop = s.rate / hz;
        length_ = static_cast<size_t>(std::max(2.0, std::floor(loop - 0.6)));
        double w = twoPi * hz / s.rate;
        c_ = allpassFor(loop - static_cast<double>(length_) - 0.5, w);
        // The smoothing alone loses cos(w/2) per turn; the gain sets the rest.
        double turns = std::max(1.0, static_cast<double>(s.frames) / loop);
        // Taking the root by the number of turns spreads the fall to finalLevel over the whole
        // span. For 480 turns down to 0.001 that is about 0.9857 per turn, before dividing by the
        // smoothing loss. The cap at 1 keeps the loop from growing, and the floor of 1e-9 keeps
        // the root above zero.
        gain_ = std::min(1.0, std::pow(std::max(finalLevel, 1e-9), 1 / turns) / std::cos(w / 2));
    }
    std::unique_ptr<Reader> open() const override {
        struct R : Reader {
            const PluckSignal* s;
            std::vector<double> line;
            size_t at = 0;
            double prev = 0, apIn = 0, apOut = 0;
            explicit R(const PluckSignal* p) : s(p), line(p->length_) {
                std::mt19937_64 rng(p->seed_);
                std::uniform_real_distribution<double> u(-1, 1);
                double mean = 0;
                for (auto& x : line)
                    mean += x = u(rng);
                // Averaging and the allpass both pass a constant offset unchanged, so one left in
                // the burst would linger after the partials had faded. It is taken out here.
                mean /= static_cast<double>(line.size());
                for (auto& x : line)
                    x -= mean;
            }
            void read(float* const* out, int64_t n) override {
                const double c = s->c_, g = s->gain_;
                for (int64_t i = 0; i < n; ++i) {
                    double x = line[at];
                    // The mean of two neighbouring samples is the smoothing, and it is the source
                    // of the half-frame delay counted in the constructor.
                    double avg = 0.5 * (x + prev);
                    prev = x;
                    // Uses the previous input and output of the allpass, so both are updated only
                    // afterwards.
                    double y = c * avg + apIn - c * apOut;
                    apIn = avg;
                    apOut = y;
                    // The processed value takes the slot just read and comes round again length_
                    // frames later.
                    line[at] = g * y;
                    at = at + 1 == line.size() ? 0 : at + 1;
                    out[0][i] = static_cast<float>(s->amp_ * x);
                }
            }
        };
        return std::make_unique<R>(this);
    }

private:
    double amp_;
    uint64_t seed_;
    size_t length_;
    double c_, gain_;
};

// Independent uniform samples from -amp to amp. amp must not be negative, as the distribution
// needs its lower bound no higher than its upper.
class NoiseSignal : public Signal {
public:
    NoiseSignal(const Span& s, uint64_t seed, double amp) : Signal(s), seed_(seed), amp_(amp) {}
    std::unique_ptr<Reader> open() const override {
        struct R : Reader {
            std::mt19937_64 rng;
            std::uniform_real_distribution<float> u;
            R(uint64_t seed, double amp)
                : rng(seed), u(-static_cast<float>(amp), static_cast<float>(amp)) {}
            void read(float* const* out, int64_t n) override {
                for (int64_t i = 0; i < n; ++i)
                    out[0][i] = u(rng);
            }
        };
        return std::make_unique<R>(seed_, amp_);
    }

private:
    uint64_t seed_;
    double amp_;
};

// A curve through (seconds, level) points, holding the first level before them and the last after.
// It needs at least one point, with times in rising order; exponential curves also need nonzero
// levels of one sign, since they use the log of a ratio.
class BreakpointSignal : public Signal {
public:
    BreakpointSignal(const Span& s, std::vector<std::pair<double, double>> p, bool e)
        : Signal(s), points_(std::move(p)), exponential_(e), inverse_(points_.size()),
          logRatio_(points_.size()) {
        // Per segment ending at point k: 1 / its length, log of its level ratio.
        for (size_t k = 1; k < points_.size(); ++k) {
            // Two points at the same time give an infinite value here, but the reader passes both
            // in one step and never uses it; the curve simply jumps.
            inverse_[k] = 1 / (points_[k].first - points_[k - 1].first);
            if (e)
                logRatio_[k] = std::log(points_[k].second / points_[k - 1].second);
        }
    }
    std::unique_ptr<Reader> open() const override {
        struct R : Reader {
            const BreakpointSignal* s;
            int64_t pos = 0;
            // The number of points already reached, so the current segment runs from seg - 1 to
            // seg. It only moves forward.
            size_t seg = 0;
            explicit R(const BreakpointSignal* b) : s(b) {}
            void read(float* const* out, int64_t n) override {
                const auto& p = s->points_;
                const double perFrame = 1 / s->span.rate;
                for (int64_t i = 0; i < n; ++i, ++pos) {
                    // Worked out from the frame count rather than summed, so rounding doesn't pile
                    // up over a long span.
                    double t = static_cast<double>(pos) * perFrame;
                    while (seg < p.size() && t >= p[seg].first)
                        ++seg;
                    double v;
                    if (seg == 0) {
                        v = p.front().second;
                    } else if (seg == p.size()) {
                        v = p.back().second;
                    } else {
                        auto [t0, l0] = p[seg - 1];
                        auto [t1, l1] = p[seg];
                        // The fraction of the segment covered. Halfway from 1 to 0.01, the
                        // exponential form gives 0.1 and the linear one 0.505.
                        double f = (t - t0) * s->inverse_[seg];
                        v = s->exponential_ ? l0 * std::exp(s->logRatio_[seg] * f)
                                            : l0 + (l1 - l0) * f;
                    }
                    out[0][i] = static_cast<float>(v);
                }
            }
        };
        return std::make_unique<R>(this);
    }

private:
    // Declared before inverse_ and logRatio_ because the constructor sizes both from it, and
    // members are initialised in declaration order.
    std::vector<std::pair<double, double>> points_;
    bool exponential_;
    std::vector<double> inverse_, logRatio_;
};

} // namespace

SignalPtr oscillator(const Span& span, double hz, const SignalPtr& modulation, const Table& table,
                     double amplitude, double phase) {
    return std::make_shared<OscSignal>(span, hz, modulation, table, amplitude, phase);
}

SignalPtr bandLimited(const Span& span, Wave wave, double hz, double width, double amplitude) {
    // Partials strictly below half the sample rate.
    int n = std::max(1, static_cast<int>(std::ceil(span.rate / 2 / std::abs(hz))) - 1);
    // The table has its own half-rate limit: 4096 points can carry 2047 harmonics. At 48000, a 5
    // Hz wave would otherwise ask for 4799.
    n = std::min(n, static_cast<int>(tableSize / 2 - 1));
    // Width matters only to the pulse; passing 0 for the others keeps a stray value from splitting
    // the cache.
    return oscillator(span, hz, nullptr, bandTable(wave, n, wave == Wave::Pulse ? width : 0),
                      amplitude);
}

SignalPtr buzz(const Span& span, int n, double hz, const SignalPtr& modulation, double amplitude) {
    // The highest harmonic strictly below half the rate: 6000 Hz at 48000 gives 4 - 1 = 3, as the
    // fourth would land exactly on 24000. hz may be negative but not zero.
    int most = std::max(1, static_cast<int>(std::ceil(span.rate / 2 / std::abs(hz))) - 1);
    return std::make_shared<BuzzSignal>(span, std::clamp(n, 1, most), hz, modulation, amplitude);
}

SignalPtr pluck(const Span& span, double hz, double finalLevel, double amplitude, uint64_t seed) {
    return std::make_shared<PluckSignal>(span, hz, finalLevel, amplitude, seed);
}

SignalPtr noise(const Span& span, uint64_t seed, double amplitude) {
    return std::make_shared<NoiseSignal>(span, seed, amplitude);
}

SignalPtr breakpoints(const Span& span, std::vector<std::pair<double, double>> points,
                      bool exponential) {
    return std::make_shared<BreakpointSignal>(span, std::move(points), exponential);
}

} // namespace sorvane::dsp
