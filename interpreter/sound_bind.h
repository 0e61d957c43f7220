// What the sound built-ins share: arguments as signals and the
// transformation environment that stretch, loud and transpose set.
#pragma once

#include "eval.h"
#include "sound/filters.h"

namespace sorvane {

// Durations made inside are multiplied by stretch, sources are made loud dB
// louder and transpose steps higher, at the given sample rate.
struct Transform {
    double stretch = 1;
    double loud = 0;
    double transpose = 0;
    double rate = 44100;
};
extern Transform g_transform;

// A sound, or a vector of two sounds (left and right), as one signal.
dsp::SignalPtr signalOf(Args& a, size_t i);
bool isSoundArg(const Value& v);
Value wrap(dsp::SignalPtr s, size_t bytes = 0);
// The span of a source of `seconds` (already stretched) at time 0.
dsp::Span spanOf(double seconds, const char* who);
double stepToHz(double step);
double dbToLinear(double db);
// A number, or a sound read as a time-varying value.
dsp::Param paramOf(Args& a, size_t i);
// Polls the key channel between blocks of a sound operation.
void pollKeys();

void initSoundSources();

} // namespace sorvane
