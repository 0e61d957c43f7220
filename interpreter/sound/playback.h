// Playing a signal through the desktop's sound system (PortAudio).
#pragma once

#include "signal.h"

#include <functional>

namespace sorvane::dsp {

// Plays s to the end, or until stop() (polled every few milliseconds)
// returns true, which silences the output at once. Returns false when
// stopped. Throws std::runtime_error naming the reason when there is no
// output device or it cannot be opened.
bool play(const SignalPtr& s, const std::function<bool()>& stop);

// Looks for the output device on a thread of its own, so that the first
// play starts at once rather than after the audio library's probing.
void prepareOutput();

} // namespace sorvane::dsp
