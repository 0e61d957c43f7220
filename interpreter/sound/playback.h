// Playing a signal through the desktop's sound system, by way of the player
// process (player.h).
#pragma once

#include "signal.h"

#include <functional>

namespace sorvane::dsp {

// Starts the player, which begins its search for the output device at once.
// The program calls it once at start-up, before it starts any thread; a
// program that never does (a test linking the interpreter) has no player, and
// play says so.
void startPlayer();

// Plays s to the end, or until stop() (polled every few milliseconds)
// returns true, which silences the output at once. Returns false when
// stopped. Throws std::runtime_error naming the reason when there is no
// output device or it cannot be opened.
bool play(const SignalPtr& s, const std::function<bool()>& stop);

} // namespace sorvane::dsp
