// Sources and shapes: oscillators, plucked string, noise and breakpoint
// envelopes.
#pragma once

#include "signal.h"

#include <utility>
#include <vector>

namespace sorvane::dsp {

using Table = std::shared_ptr<const std::vector<float>>; // one period

enum class Wave { Saw, Triangle, Pulse };

// An oscillator at hz plus the optional modulation (in hz, zero outside its
// span). Without a table it is a sine.
SignalPtr oscillator(const Span& span, double hz, const SignalPtr& modulation, const Table& table,
                     double amplitude, double phase = 0);
// A waveform with no partials at or above half the sample rate.
SignalPtr bandLimited(const Span& span, Wave wave, double hz, double width, double amplitude);
// n cosine partials of equal level (fewer when they would pass half the
// sample rate), the frequency modulated as by oscillator().
SignalPtr buzz(const Span& span, int n, double hz, const SignalPtr& modulation, double amplitude);
// A plucked string: a loop of delay that starts as noise and is smoothed at
// each turn, decaying to finalLevel at the end of the span.
SignalPtr pluck(const Span& span, double hz, double finalLevel, double amplitude, uint64_t seed);
// Uniform noise from -amplitude to amplitude; the same seed, the same noise.
SignalPtr noise(const Span& span, uint64_t seed, double amplitude);
// Straight (or, when exponential, geometric) segments between points of
// (time after t0, level). Before the first point the level is the first
// level; after the last, the last.
SignalPtr breakpoints(const Span& span, std::vector<std::pair<double, double>> points,
                      bool exponential);

} // namespace sorvane::dsp
