// Filters and effects. Each works on every channel of its input and keeps
// its span.
#pragma once

#include "signal.h"

namespace sorvane::dsp {

// A number, or a signal read on the input's grid (holding its first and last
// values outside its span).
struct Param {
    double value = 0;
    SignalPtr signal;
};

enum class Design {
    Lowpass1,
    Highpass1,
    Lowpass2, // maximally flat, second order
    Highpass2,
    Lowpass4, // maximally flat, fourth order
    Highpass4,
    Bandpass,  // 0 dB at the centre; q is the bandwidth in hz
    Notch,     // the complement of Bandpass
    Peak,      // gain dB at the centre, q from the width in octaves
    LowShelf,  // gain dB below hz, half of it at hz
    HighShelf, // gain dB above hz, half of it at hz
};

struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// The sections of a design at hz (prewarped, so the response at hz is
// exact); returns how many (1 or 2).
int design(Design d, double hz, double rate, double q, double gainDb, Biquad out[2]);

// q is the bandwidth in hz for Bandpass and Notch, the width in octaves for Peak.
SignalPtr filter(const SignalPtr& in, Design d, const Param& hz, double q, double gainDb);
SignalPtr biquad(const SignalPtr& in, const Biquad& c);
// Feedback through a delay of 1/hz seconds that decays by 60 dB in decay
// seconds. A frequency signal steers the delay (down to 1 Hz).
SignalPtr comb(const SignalPtr& in, const Param& hz, double decay);
SignalPtr allpass(const SignalPtr& in, const Param& hz, double decay);
// y = x + feedback * y delayed by `delay` seconds.
SignalPtr feedbackDelay(const SignalPtr& in, double delay, double feedback);
SignalPtr clip(const SignalPtr& in, double peak);
// A stereo signal from a mono one: 0 is left, 1 right, at equal power.
SignalPtr pan(const SignalPtr& in, const Param& where);

} // namespace sorvane::dsp
