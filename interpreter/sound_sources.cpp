// The sound built-ins that make and shape sounds: oscillators, envelopes,
// noise, filters and effects.
#include "printer.h"
#include "sound/files.h"
#include "sound/filters.h"
#include "sound/generators.h"
#include "sound_bind.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace sorvane {

namespace {

// The optional duration argument i (1 by default), stretched.
double durationArg(Args& a, size_t i) {
    // An absent or NIL argument counts as 1 second before stretching, so under a stretch of 2 it
    // gives 2 seconds. The result is already stretched, so callers must not pass it through
    // shape(), which stretches again.
    return (a.size() > i && !a[i].isNil() ? a.number(i) : 1.0) * g_transform.stretch;
}

// Transposition is added in steps, before the conversion to hertz, so it shifts pitches by an
// interval and not by a fixed number of hertz.
double pitchHz(Args& a, size_t i) {
    return stepToHz(a.number(i) + g_transform.transpose);
}

// The loud setting is read when the sound is built; changing g_transform later does not alter a
// signal that already holds its level.
double level() {
    return dbToLinear(g_transform.loud);
}

// One period from a sound's samples.
dsp::Table tableArg(Args& a, size_t i) {
    // A null table is a valid result and means that the caller gave none.
    if (a.size() <= i || a[i].isNil())
        return nullptr;
    // Only the first channel is used, so a stereo sound can serve as a table too.
    auto s = dsp::channel(signalOf(a, i), 0);
    if (s->span.frames < 2)
        a.bad(i, "a table of at least two samples");
    size_t bytes = static_cast<size_t>(s->span.frames) * sizeof(float);
    charge(bytes); // raises "out of memory" before the allocation
    refund(bytes);
    auto t = std::make_shared<std::vector<float>>();
    // The signal is computed to its end here, one block of at most 512 frames at a time, and each
    // block is appended. A table of 1000 frames arrives as 512 and then 488. The key channel is
    // polled between blocks.
    dsp::forEachBlock(
        s, [&](dsp::Block& b, int64_t n) { t->insert(t->end(), b.data[0], b.data[0] + n); },
        pollKeys);
    return t;
}

// A modulation that is a sound sets the span; a number is a duration.
struct Modulated {
    dsp::Span span;
    dsp::SignalPtr mod;
};
// For a sound, start time, rate and length all come from its span and stretch is not applied to
// it. Otherwise mod stays null and argument i is read as an optional duration, so callers can pass
// mod on without asking which case it was.
Modulated modulationArg(Args& a, size_t i, const char* who) {
    Modulated m;
    if (a.size() > i && isSoundArg(a[i])) {
        m.mod = dsp::channel(signalOf(a, i), 0);
        m.span = m.mod->span;
        m.span.channels = 1;
    } else {
        m.span = spanOf(durationArg(a, i), who);
    }
    return m;
}

// Arguments are pitch, duration and table. The null pointer stands where fmosc passes its
// modulation.
Value osc(Args& a) {
    return wrap(dsp::oscillator(spanOf(durationArg(a, 1), "osc"), pitchHz(a, 0), nullptr,
                                tableArg(a, 2), level()));
}

Value bandLimited(Args& a, dsp::Wave w) {
    double width = 0.5;
    // Only the pulse has a width; the other waves keep 0.5 and are registered with at most two
    // arguments, so a third never reaches them.
    if (w == dsp::Wave::Pulse && a.size() > 2) {
        width = a.number(2);
        // Both ends are excluded. The negated form also rejects a NaN, which would pass a test
        // written as width <= 0 || width >= 1.
        if (!(width > 0 && width < 1))
            a.bad(2, "a pulse width between 0 and 1");
    }
    return wrap(
        dsp::bandLimited(spanOf(durationArg(a, 1), a.name()), w, pitchHz(a, 0), width, level()));
}

Value fmosc(Args& a) {
    Modulated m = modulationArg(a, 1, "fmosc");
    return wrap(dsp::oscillator(m.span, pitchHz(a, 0), m.mod, tableArg(a, 2), level()));
}

Value hzosc(Args& a) {
    // The position of the table depends on the first argument. A sound brings its own length, so
    // the table follows at 1; a number needs a duration at 1, which moves the table to 2.
    if (isSoundArg(a[0])) {
        Modulated m = modulationArg(a, 0, "hzosc");
        // The base frequency is 0, which leaves the frequency to the modulating sound alone.
        return wrap(dsp::oscillator(m.span, 0, m.mod, tableArg(a, 1), level()));
    }
    // The number is already in hertz, so it goes in as it is, without pitchHz() and therefore
    // without transposition.
    return wrap(dsp::oscillator(spanOf(durationArg(a, 1), "hzosc"), a.number(0), nullptr,
                                tableArg(a, 2), level()));
}

Value buzz(Args& a) {
    int64_t n = a.integer(0);
    if (n < 1)
        a.bad(0, "a positive number of partials");
    Modulated m = modulationArg(a, 2, "buzz");
    // The count is capped while it is still 64 bits wide; casting first could turn a huge count
    // into a negative or small int.
    return wrap(dsp::buzz(m.span, static_cast<int>(std::min<int64_t>(n, 100000)), pitchHz(a, 1),
                          m.mod, level()));
}

// Goes up with each call that gives no seed, so results repeat between runs only if the same calls
// come in the same order.
uint64_t g_seedCounter = 1;

uint64_t seedArg(Args& a, size_t i) {
    if (a.size() > i && !a[i].isNil())
        return static_cast<uint64_t>(a.integer(i));
    // No seed given: each call differs, yet one sound read twice is the same.
    return std::mt19937_64(0x5eed + g_seedCounter++)();
}

Value pluck(Args& a) {
    double hz = pitchHz(a, 0);
    // The limit moves with the sample rate: at 44100 the pitch must lie above 1 Hz and below 14700
    // Hz. Transposition is already included, so a high transpose can push an otherwise valid pitch
    // out of range.
    if (!(hz > 1 && hz < g_transform.rate / 3))
        a.bad(0, "a pitch below a third of the sample rate");
    double final = a.size() > 2 ? a.number(2) : 0.001;
    if (!(final > 0 && final <= 1))
        a.bad(2, "a final amplitude above 0, at most 1");
    return wrap(dsp::pluck(spanOf(durationArg(a, 1), "pluck"), hz, final, level(), seedArg(a, 3)));
}

Value noise(Args& a) {
    return wrap(dsp::noise(spanOf(durationArg(a, 0), "noise"), seedArg(a, 1), level()));
}

Value constant(Args& a) {
    // The span supplies only the rate and the frame count here. The value is not scaled by
    // level(), so loud leaves constants alone, which suits their use as control values.
    dsp::Span s = spanOf(durationArg(a, 1), "const");
    return wrap(dsp::constant(0, s.rate, s.frames, static_cast<float>(a.number(0))));
}

using Points = std::vector<std::pair<double, double>>;

// Takes times in unstretched seconds and stretches points and end by the same factor, so the
// proportions stay. With a stretch of 2, a point at 0.5 in a shape ending at 1 moves to 1.0 in one
// ending at 2. Levels are not touched.
Value shape(Points p, double end, bool exponential, const char* who) {
    for (auto& [t, l] : p)
        t *= g_transform.stretch;
    dsp::Span s = spanOf(end * g_transform.stretch, who);
    return wrap(dsp::breakpoints(s, std::move(p), exponential));
}

// (pwl t1 l1 t2 l2 ... tn): from 0 at time 0 through the points to 0 at tn.
// pwe is the same with geometric segments, from 1 at time 0 to ln (0.001
// by default: 60 dB down); its levels must be above 0.
Value breakpointShape(Args& a, bool exponential) {
    Points p{{0.0, exponential ? 1.0 : 0.0}};
    // Arguments are taken in pairs, and an odd count leaves a last time without a level, which
    // gets the closing default. (pwl 1 1 2) gives the points (0, 0), (1, 1), (2, 0). With an even
    // count the shape ends at the level given.
    for (size_t i = 0; i < a.size(); i += 2) {
        double t = a.number(i);
        double l = i + 1 < a.size() ? a.number(i + 1) : exponential ? 0.001 : 0.0;
        // Equal times pass and put two levels at one instant. The starting point at time 0 is
        // already in p, so a negative first time fails here as well.
        if (t < p.back().first)
            fail(a.who() + ": times must not decrease, got " + shortText(a[i]));
        if (exponential && !(l > 0))
            fail(a.who() + ": levels must be above 0, got " + formatReal(l));
        p.emplace_back(t, l);
    }
    // p is copied rather than moved because the same call reads p.back(), and the order in which
    // arguments are evaluated is not fixed.
    return shape(p, p.back().first, exponential, a.name());
}

// (env attack decay release [peak 1] [decay-level 0.75] [sustain-level
// decay-level] [duration 1]): up to peak, down to decay-level, on to
// sustain-level, and to 0 over the last `release` seconds.
Value env(Args& a) {
    double at = a.number(0), dt = a.number(1), rt = a.number(2);
    double peakLevel = a.size() > 3 ? a.number(3) : 1;
    double decayLevel = a.size() > 4 ? a.number(4) : 0.75;
    double sustainLevel = a.size() > 5 ? a.number(5) : decayLevel;
    double dur = a.size() > 6 ? a.number(6) : 1;
    // The check uses the unstretched times. It keeps the points below in order, since at + dt <=
    // dur - rt follows from it.
    if (at < 0 || dt < 0 || rt < 0 || at + dt + rt > dur)
        fail("env: attack, decay and release must be 0 or more and fit in the duration " +
             formatReal(dur));
    // With 0.1, 0.2 and 0.3 and the defaults, the points are (0, 0), (0.1, 1), (0.3, 0.75), (0.7,
    // 0.75) and (1, 0).
    Points p{{0, 0}, {at, peakLevel}, {at + dt, decayLevel}, {dur - rt, sustainLevel}, {dur, 0}};
    return shape(p, dur, false, "env");
}

Value ramp(Args& a) {
    double d = durationArg(a, 0);
    dsp::Span s = spanOf(d, "ramp");
    s.frames += 1; // the last sample reaches 1
    // Calls breakpoints() directly because d is stretched already. At a rate of 44100 and d = 1
    // the span has 44101 frames, and frame 44100 falls exactly on time 1.
    return wrap(dsp::breakpoints(s, {{0.0, 0.0}, {d, 1.0}}, false));
}

// (exp-dec hold halflife length): 1 for hold seconds, then halving every
// halflife until length.
Value expDec(Args& a) {
    double hold = a.number(0), half = a.number(1), len = a.number(2);
    if (!(half > 0))
        a.bad(1, "a positive half-life");
    hold = std::clamp(hold, 0.0, len);
    // Two points are enough because a geometric segment halves at equal intervals. With hold 1,
    // half-life 0.5 and length 2 the end level is 0.5 to the power 2, or 0.25, and the segment
    // passes 0.5 at 1.5 seconds. The level comes from unstretched times, so stretching lengthens
    // the half-life too.
    return shape({{hold, 1.0}, {len, std::pow(0.5, (len - hold) / half)}}, len, true, "exp-dec");
}

double positive(Args& a, size_t i, const char* what) {
    double x = a.number(i);
    if (!(x > 0))
        a.bad(i, what);
    return x;
}

// Delay lines hold at most 100 seconds.
double delayArg(Args& a, size_t i) {
    double d = a.number(i);
    if (!(d > 0 && d <= 100))
        a.bad(i, "a delay above 0, at most 100 seconds");
    // The delay is in plain seconds and is not stretched.
    return d;
}

// The frequency of a delay loop: a number, or a sound that steers it.
dsp::Param loopHz(Args& a, size_t i) {
    if (isSoundArg(a[i]))
        return paramOf(a, i);
    double hz = a.number(i);
    // The lower limit matches that of delayArg(): a loop at 0.01 Hz has a period of 100 seconds. A
    // steering sound is not checked here.
    if (!(hz >= 0.01))
        a.bad(i, "a frequency of at least 0.01 Hz or a sound");
    return dsp::Param{hz, nullptr};
}

Value filter(Args& a, dsp::Design d) {
    auto in = signalOf(a, 0);
    dsp::Param hz = paramOf(a, 1);
    // These values are passed on for designs that take no further argument; each case below
    // replaces only what its design uses.
    double q = 1, gain = 0;
    switch (d) {
    case dsp::Design::Bandpass:
    case dsp::Design::Notch:
        q = positive(a, 2, "a positive bandwidth");
        break;
    case dsp::Design::Peak:
        gain = a.number(2);
        q = a.size() > 3 ? positive(a, 3, "a positive width in octaves") : 1;
        break;
    case dsp::Design::LowShelf:
    case dsp::Design::HighShelf:
        gain = a.number(2);
        break;
    default:
        break;
    }
    // This can judge a fixed number only; the values of a sound are not known until it is read.
    if (!hz.signal && !(hz.value > 0))
        a.bad(1, "a positive frequency or a sound");
    return wrap(dsp::filter(in, d, hz, q, gain));
}

Value biquad(Args& a) {
    auto in = signalOf(a, 0);
    double a0 = a.number(4);
    // Tested before the divisions below, which scale the coefficients so that a0 becomes 1 and
    // need not be stored. With a0 = 2, a b0 of 1 becomes 0.5.
    if (a0 == 0)
        a.bad(4, "a0 other than 0");
    dsp::Biquad c;
    c.b0 = a.number(1) / a0;
    c.b1 = a.number(2) / a0;
    c.b2 = a.number(3) / a0;
    c.a1 = a.number(5) / a0;
    c.a2 = a.number(6) / a0;
    return wrap(dsp::biquad(in, c));
}

// Wraps a statement as a function of the common built-in form, so one helper can serve several
// names with a fixed extra argument such as the wave or the design.
#define FN(...) []([[maybe_unused]] Args& a) -> Value { __VA_ARGS__ }

} // namespace

// The two numbers are the least and the most arguments. The functions above index required
// arguments without checking a.size(), so a minimum must not be lowered without adding such
// checks.
void initSoundSources() {
    const int many = -1;
    using D = dsp::Design;
    defineBuiltin("OSC", osc, 1, 3);
    defineBuiltin("OSC-SAW", FN(return bandLimited(a, dsp::Wave::Saw);), 1, 2);
    defineBuiltin("OSC-TRI", FN(return bandLimited(a, dsp::Wave::Triangle);), 1, 2);
    defineBuiltin("OSC-PULSE", FN(return bandLimited(a, dsp::Wave::Pulse);), 1, 3);
    defineBuiltin("FMOSC", fmosc, 2, 3);
    defineBuiltin("HZOSC", hzosc, 1, 3);
    defineBuiltin("BUZZ", buzz, 3, 3);
    defineBuiltin("PLUCK", pluck, 1, 4);
    defineBuiltin("NOISE", noise, 0, 2);
    defineBuiltin("CONST", constant, 1, 2);
    defineBuiltin("PWL", FN(return breakpointShape(a, false);), 1, many);
    defineBuiltin("PWE", FN(return breakpointShape(a, true);), 1, many);
    defineBuiltin("ENV", env, 3, 7);
    defineBuiltin("RAMP", ramp, 0, 1);
    defineBuiltin("EXP-DEC", expDec, 3, 3);
    defineBuiltin("LP", FN(return filter(a, D::Lowpass1);), 2, 2);
    defineBuiltin("HP", FN(return filter(a, D::Highpass1);), 2, 2);
    defineBuiltin("LOWPASS2", FN(return filter(a, D::Lowpass2);), 2, 2);
    defineBuiltin("HIGHPASS2", FN(return filter(a, D::Highpass2);), 2, 2);
    defineBuiltin("LOWPASS4", FN(return filter(a, D::Lowpass4);), 2, 2);
    defineBuiltin("HIGHPASS4", FN(return filter(a, D::Highpass4);), 2, 2);
    defineBuiltin("RESON", FN(return filter(a, D::Bandpass);), 3, 3);
    defineBuiltin("ARESON", FN(return filter(a, D::Notch);), 3, 3);
    defineBuiltin("EQ-BAND", FN(return filter(a, D::Peak);), 3, 4);
    defineBuiltin("EQ-LOWSHELF", FN(return filter(a, D::LowShelf);), 3, 3);
    defineBuiltin("EQ-HIGHSHELF", FN(return filter(a, D::HighShelf);), 3, 3);
    defineBuiltin("BIQUAD", biquad, 7, 7);
    defineBuiltin("COMB", FN(return wrap(dsp::comb(signalOf(a, 0), loopHz(a, 1), a.number(2)));), 3,
                  3);
    // The Lisp order differs from COMB: the number comes second and the loop frequency third,
    // while both dsp functions take the frequency first.
    defineBuiltin("ALPASS",
                  FN(return wrap(dsp::allpass(signalOf(a, 0), loopHz(a, 2), a.number(1)));), 3, 3);
    defineBuiltin("FEEDBACK-DELAY",
                  FN(return wrap(dsp::feedbackDelay(signalOf(a, 0), delayArg(a, 1), a.number(2)));),
                  3, 3);
    // The sign of the limit is dropped, so -0.5 clips like 0.5.
    defineBuiltin("CLIP", FN(return wrap(dsp::clip(signalOf(a, 0), std::abs(a.number(1))));), 2, 2);
    defineBuiltin("PAN", FN(return wrap(dsp::pan(signalOf(a, 0), paramOf(a, 1)));), 2, 2);
}

} // namespace sorvane
