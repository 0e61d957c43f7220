/*
 * Turns filter specifications into biquad coefficients and wraps input signals in effects that run
 * when read. The functions at the end build const signal objects holding the input and settings;
 * each open() makes a reader with its own history, so separate readers don't disturb one another.
 * A reader pulls a block from its input into the caller's buffers, then works on it in place.
 * Filters, delay loops and panning can also follow a control signal, read for the same number of
 * frames so it stays in step. History carries from one block to the next, so blocks must be read
 * in order.
 */
#include "filters.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sorvane::dsp {

// Fills out[0], and out[1] for the fourth-order designs, from the bilinear transform with K =
// tan(pi f / rate). The coefficients are scaled so the one on the current output is 1, which is
// why Biquad has no a0. The section count depends on d alone, so a steered filter can redesign
// without changing it.
int design(Design d, double hz, double rate, double q, double gainDb, Biquad out[2]) {
    // The tangent blows up at half the sample rate and K must stay above zero, so f is held
    // strictly between. At 48000 the ceiling is 23995.2 Hz; at f = 12000, K is tan(pi/4) = 1.
    double f = std::clamp(hz, 1e-3, rate * 0.4999);
    double K = std::tan(M_PI * f / rate);
    double KK = K * K;
    // Second-order lowpass or highpass with the given Q. Both share the same poles; only the
    // numerator differs, with a double zero at half the sample rate for the lowpass and at 0 Hz
    // for the highpass.
    auto second = [&](double Q, bool high) {
        double norm = 1 / (1 + K / Q + KK);
        Biquad c;
        c.b0 = (high ? 1 : KK) * norm;
        c.b1 = (high ? -2 : 2) * c.b0;
        c.b2 = c.b0;
        c.a1 = 2 * (KK - 1) * norm;
        c.a2 = (1 - K / Q + KK) * norm;
        return c;
    };
    // V comes from the size of the gain only; its sign picks the branch in the peak and shelf
    // cases. A gain of 20 or -20 dB gives V = 10.
    const double V = std::pow(10, std::abs(gainDb) / 20);
    const double s2 = std::sqrt(2.0), s2V = std::sqrt(2 * V);
    Biquad& c = out[0];
    switch (d) {
    case Design::Lowpass1:
    case Design::Highpass1: {
        double norm = 1 / (K + 1);
        // Only b0, b1 and a1 are set below, so b2 and a2 are cleared here in case the caller's
        // section held a second-order design.
        c = Biquad{};
        c.b0 = (d == Design::Lowpass1 ? K : 1) * norm;
        c.b1 = d == Design::Lowpass1 ? c.b0 : -c.b0;
        c.a1 = (K - 1) * norm;
        return 1;
    }
    case Design::Lowpass2:
    case Design::Highpass2:
        c = second(M_SQRT1_2, d == Design::Highpass2);
        return 1;
    case Design::Lowpass4:
    case Design::Highpass4:
        // Two second-order sections in series, with Q about 0.541 and 1.307, put the four poles
        // where a fourth-order maximally flat response needs them.
        out[0] = second(1 / (2 * std::cos(M_PI / 8)), d == Design::Highpass4);
        out[1] = second(1 / (2 * std::cos(3 * M_PI / 8)), d == Design::Highpass4);
        return 2;
    case Design::Bandpass:
    case Design::Notch: {
        // Q is centre over bandwidth: 1000 Hz with a width of 100 gives 10. The floor on q keeps a
        // zero width from dividing by zero.
        double Q = f / std::max(q, 1e-3);
        double norm = 1 / (1 + K / Q + KK);
        c.a1 = 2 * (KK - 1) * norm;
        c.a2 = (1 - K / Q + KK) * norm;
        if (d == Design::Bandpass) {
            c.b0 = K / Q * norm;
            c.b1 = 0;
            c.b2 = -c.b0;
        } else {
            c.b0 = (1 + KK) * norm;
            c.b1 = c.a1;
            c.b2 = c.b0;
        }
        return 1;
    }
    case Design::Peak: {
        // Converts a width in octaves to Q; one octave gives about 1.414.
        double Q = 1 / (2 * std::sinh(std::log(2.0) / 2 * q));
        if (gainDb >= 0) {
            double norm = 1 / (1 + K / Q + KK);
            c.b0 = (1 + V * K / Q + KK) * norm;
            c.b1 = 2 * (KK - 1) * norm;
            c.b2 = (1 - V * K / Q + KK) * norm;
            c.a1 = c.b1;
            c.a2 = (1 - K / Q + KK) * norm;
        } else {
            // The cut is the boost with numerator and denominator swapped, then rescaled. A cut
            // therefore exactly undoes a boost of the same size and width; the shelves follow the
            // same scheme.
            double norm = 1 / (1 + V * K / Q + KK);
            c.b0 = (1 + K / Q + KK) * norm;
            c.b1 = 2 * (KK - 1) * norm;
            c.b2 = (1 - K / Q + KK) * norm;
            c.a1 = c.b1;
            c.a2 = (1 - V * K / Q + KK) * norm;
        }
        return 1;
    }
    case Design::LowShelf:
        if (gainDb >= 0) {
            double norm = 1 / (1 + s2 * K + KK);
            c.b0 = (1 + s2V * K + V * KK) * norm;
            c.b1 = 2 * (V * KK - 1) * norm;
            c.b2 = (1 - s2V * K + V * KK) * norm;
            c.a1 = 2 * (KK - 1) * norm;
            c.a2 = (1 - s2 * K + KK) * norm;
        } else {
            double norm = 1 / (1 + s2V * K + V * KK);
            c.b0 = (1 + s2 * K + KK) * norm;
            c.b1 = 2 * (KK - 1) * norm;
            c.b2 = (1 - s2 * K + KK) * norm;
            c.a1 = 2 * (V * KK - 1) * norm;
            c.a2 = (1 - s2V * K + V * KK) * norm;
        }
        return 1;
    case Design::HighShelf:
        if (gainDb >= 0) {
            double norm = 1 / (1 + s2 * K + KK);
            c.b0 = (V + s2V * K + KK) * norm;
            c.b1 = 2 * (KK - V) * norm;
            c.b2 = (V - s2V * K + KK) * norm;
            c.a1 = 2 * (KK - 1) * norm;
            c.a2 = (1 - s2 * K + KK) * norm;
        } else {
            double norm = 1 / (V + s2V * K + KK);
            c.b0 = (1 + s2 * K + KK) * norm;
            c.b1 = 2 * (KK - 1) * norm;
            c.b2 = (1 - s2 * K + KK) * norm;
            c.a1 = 2 * (KK - V) * norm;
            c.a2 = (V - s2V * K + KK) * norm;
        }
        return 1;
    }
    // Reached only when d is none of the enumerators, since each case returns.
    return 1;
}

namespace {

// The history of one section on one channel. It keeps past inputs and outputs rather than
// coefficient-dependent sums, so the coefficients can change between frames without converting it.
struct State {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double step(const Biquad& c, double x) {
        double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        // The older value moves first, or x1 would be overwritten before x2 takes it.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// A control read on the grid of the signal it steers.
struct Control {
    // Null when the parameter is a plain number; read() then returns null and the caller uses its
    // fixed value.
    std::unique_ptr<Aligned> a;
    Block b;
    Control(const Param& p, const Span& on) {
        if (p.signal)
            a = std::make_unique<Aligned>(atRate(p.signal, on.rate), on.t0, true);
    }
    // The pointer leads into b, so the values last only until the next read. Call it once per
    // block with the same n as the input, or the control drifts against the sound.
    const float* read(int64_t n) {
        if (!a)
            return nullptr;
        a->read(b.out(), 1, n);
        return b.data[0];
    }
};

// Runs one or two sections per channel. With fixed coefficients, d_, q_ and g_ play no part,
// because there is no control signal to trigger a redesign.
class FilterSignal : public Signal {
public:
    FilterSignal(SignalPtr in, Design d, Param hz, double q, double g, const Biquad* fixed)
        : Signal(in->span), in_(std::move(in)), d_(d), hz_(std::move(hz)), q_(q), g_(g) {
        if (fixed) {
            c_[0] = *fixed;
            sections_ = 1;
        } else {
            // For a steered filter this mainly settles the section count; the reader replaces the
            // coefficients as control values arrive.
            sections_ = design(d, hz_.value, span.rate, q, g, c_);
        }
    }
    std::unique_ptr<Reader> open() const override {
        struct R : Reader {
            // A plain pointer, so the signal must outlive its readers.
            const FilterSignal* s;
            std::unique_ptr<Reader> in;
            Control hz;
            // Copied from the signal because steering rewrites them per reader.
            Biquad c[2];
            int sections;
            double lastHz = -1;
            State st[maxChannels][2];
            explicit R(const FilterSignal* f)
                : s(f), in(f->in_->open()), hz(f->hz_, f->span), sections(f->sections_) {
                c[0] = f->c_[0];
                c[1] = f->c_[1];
            }
            void read(float* const* out, int64_t n) override {
                in->read(out, n);
                const float* h = hz.read(n);
                for (int64_t i = 0; i < n; ++i) {
                    // Designing costs a tangent and several divisions, so it happens only when the
                    // control value changes. The history in st is kept, which lets the sound run
                    // on through the change.
                    if (h && h[i] != lastHz) {
                        lastHz = h[i];
                        design(s->d_, lastHz, s->span.rate, s->q_, s->g_, c);
                    }
                    for (int ch = 0; ch < s->span.channels; ++ch) {
                        double x = out[ch][i];
                        // Sections run in series, each fed the output of the one before.
                        for (int k = 0; k < sections; ++k)
                            x = st[ch][k].step(c[k], x);
                        out[ch][i] = static_cast<float>(x);
                    }
                }
            }
        };
        return std::make_unique<R>(this);
    }

private:
    SignalPtr in_;
    Design d_;
    Param hz_;
    double q_, g_;
    Biquad c_[2];
    int sections_;
};

// The feedback that decays by 60 dB in `decay` seconds, turn by turn.
double decayGain(double delaySeconds, double decay) {
    // Each turn multiplies by this, so 0.01 s in a 1 s decay gives 10^-0.03, about 0.933, and 100
    // turns reach 0.001, which is -60 dB. A decay of zero or less means no feedback.
    return decay > 0 ? std::pow(10.0, -3 * delaySeconds / decay) : 0;
}

// A steered delay loop follows frequencies down to this.
constexpr double lowestLoopHz = 1;

// A delay line with feedback: y = x + feedback * y delayed, or for the
// allpass y = -feedback * x + x delayed + feedback * y delayed. Fractional
// delays are read between samples. With a frequency signal the delay is one
// period of it and the feedback follows the decay time.
class DelaySignal : public Signal {
public:
    DelaySignal(SignalPtr in, double delayFrames, double feedback, bool allpass,
                SignalPtr hz = nullptr, double decay = 0)
        : Signal(in->span), in_(std::move(in)), delay_(std::max(1.0, delayFrames)), fb_(feedback),
          allpass_(allpass), hz_(std::move(hz)), decay_(decay) {}
    std::unique_ptr<Reader> open() const override {
        struct R : Reader {
            const DelaySignal* s;
            std::unique_ptr<Reader> in;
            Control hz;
            std::vector<double> ys[maxChannels], xs[maxChannels];
            size_t size, at = 0;
            double delay, g, lastHz = -1;
            explicit R(const DelaySignal* d)
                : s(d), in(d->in_->open()), hz(Param{0, d->hz_}, d->span), delay(d->delay_),
                  g(d->fb_) {
                // The lines are sized once for the longest delay. The two extra slots leave room
                // for rounding up and for the neighbour used in interpolation.
                double longest = d->hz_ ? d->span.rate / lowestLoopHz : d->delay_;
                size = static_cast<size_t>(std::ceil(longest)) + 2;
                for (int c = 0; c < d->span.channels; ++c) {
                    ys[c].assign(size, 0);
                    xs[c].assign(size, 0);
                }
            }
            // Reads the line `delay` frames before slot at; adding the size first keeps pos
            // positive. With size 6, at 0 and delay 2.5, pos is 3.5, halfway between the values
            // from 3 and 2 frames ago. The delay must be at least 1, as slot at still holds the
            // oldest value.
            static double tap(const std::vector<double>& line, size_t at, double delay) {
                double pos = static_cast<double>(at + line.size()) - delay;
                auto i = static_cast<size_t>(pos);
                double f = pos - static_cast<double>(i);
                double a = line[i % line.size()], b = line[(i + 1) % line.size()];
                return a + (b - a) * f;
            }
            void read(float* const* out, int64_t n) override {
                in->read(out, n);
                const float* h = hz.read(n);
                for (int64_t i = 0; i < n; ++i) {
                    if (h && h[i] != lastHz) {
                        lastHz = h[i];
                        double f = std::max(lowestLoopHz, static_cast<double>(lastHz));
                        // Frequencies above the sample rate end up at a delay of one frame, and
                        // the upper bound keeps tap() inside the line.
                        delay = std::clamp(s->span.rate / f, 1.0, static_cast<double>(size - 2));
                        g = decayGain(delay / s->span.rate, s->decay_);
                    }
                    for (int c = 0; c < s->span.channels; ++c) {
                        double x = out[c][i];
                        double y = x + g * tap(ys[c], at, delay);
                        if (s->allpass_)
                            y = -g * x + tap(xs[c], at, delay) + g * tap(ys[c], at, delay);
                        // Stored only after the taps are read, since this slot is still part of
                        // the past until then.
                        xs[c][at] = x;
                        ys[c][at] = y;
                        out[c][i] = static_cast<float>(y);
                    }
                    // One position serves all channels, so it moves after the last of them.
                    at = at + 1 == size ? 0 : at + 1;
                }
            }
        };
        return std::make_unique<R>(this);
    }

private:
    SignalPtr in_;
    double delay_, fb_;
    bool allpass_;
    SignalPtr hz_;
    double decay_;
};

// Limits each sample to -peak..peak; peak must not be negative, because std::clamp needs its lower
// bound no higher than its upper.
class ClipSignal : public Signal {
public:
    ClipSignal(SignalPtr in, double peak)
        : Signal(in->span), in_(std::move(in)), peak_(static_cast<float>(peak)) {}
    std::unique_ptr<Reader> open() const override {
        struct R : Reader {
            std::unique_ptr<Reader> in;
            float peak;
            int channels;
            void read(float* const* out, int64_t n) override {
                in->read(out, n);
                for (int c = 0; c < channels; ++c)
                    for (int64_t i = 0; i < n; ++i)
                        out[c][i] = std::clamp(out[c][i], -peak, peak);
            }
        };
        auto r = std::make_unique<R>();
        r->in = in_->open();
        r->peak = peak_;
        r->channels = span.channels;
        return r;
    }

private:
    SignalPtr in_;
    float peak_;
};

// Spreads one input channel over two outputs. The span is passed in because it has more channels
// than the input.
class PanSignal : public Signal {
public:
    PanSignal(const Span& s, SignalPtr in, Param where)
        : Signal(s), in_(std::move(in)), where_(std::move(where)) {}
    std::unique_ptr<Reader> open() const override {
        struct R : Reader {
            std::unique_ptr<Reader> in;
            Control where;
            double fixed;
            R(const PanSignal* p)
                : in(p->in_->open()), where(p->where_, p->span), fixed(p->where_.value) {}
            void read(float* const* out, int64_t n) override {
                in->read(out, n);
                const float* w = where.read(n);
                for (int64_t i = 0; i < n; ++i) {
                    // The position becomes an angle from 0 to a quarter turn. The squares of
                    // cosine and sine add up to 1, so power stays constant; 0.5 gives about 0.707
                    // on both sides.
                    double a = std::clamp(w ? w[i] : fixed, 0.0, 1.0) * M_PI / 2;
                    // Saved first, because out[0] holds the input and is overwritten before the
                    // right side is computed.
                    float x = out[0][i];
                    out[0][i] = static_cast<float>(x * std::cos(a));
                    out[1][i] = static_cast<float>(x * std::sin(a));
                }
            }
        };
        return std::make_unique<R>(this);
    }

private:
    SignalPtr in_;
    Param where_;
};

} // namespace

SignalPtr filter(const SignalPtr& in, Design d, const Param& hz, double q, double gainDb) {
    return std::make_shared<FilterSignal>(in, d, hz, q, gainDb, nullptr);
}

SignalPtr biquad(const SignalPtr& in, const Biquad& c) {
    // The design, frequency, q and gain are fillers: c is used as given.
    return std::make_shared<FilterSignal>(in, Design::Lowpass2, Param{}, 1, 0, &c);
}

SignalPtr comb(const SignalPtr& in, const Param& hz, double decay) {
    // The 1 and 0 are starting values that the reader replaces with a delay and gain taken from
    // the control.
    if (hz.signal)
        return std::make_shared<DelaySignal>(in, 1, 0, false, hz.signal, decay);
    return std::make_shared<DelaySignal>(in, in->span.rate / hz.value,
                                         decayGain(1 / hz.value, decay), false);
}

SignalPtr allpass(const SignalPtr& in, const Param& hz, double decay) {
    if (hz.signal)
        return std::make_shared<DelaySignal>(in, 1, 0, true, hz.signal, decay);
    return std::make_shared<DelaySignal>(in, in->span.rate / hz.value,
                                         decayGain(1 / hz.value, decay), true);
}

SignalPtr feedbackDelay(const SignalPtr& in, double delay, double feedback) {
    // Seconds become frames: 0.25 at 48000 is 12000. Delays under one frame are raised to one, and
    // a feedback of magnitude 1 or more never dies away.
    return std::make_shared<DelaySignal>(in, delay * in->span.rate, feedback, false);
}

SignalPtr clip(const SignalPtr& in, double peak) {
    return std::make_shared<ClipSignal>(in, peak);
}

SignalPtr pan(const SignalPtr& in, const Param& where) {
    // The result keeps the input's timing and rate but has two channels; channel 0 of the input is
    // the source.
    Span s = in->span;
    s.channels = 2;
    return std::make_shared<PanSignal>(s, channel(in, 0), where);
}

} // namespace sorvane::dsp
