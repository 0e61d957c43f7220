// Sounds in the interpreter: the Lisp side of sound/ (arguments, the
// transformation environment, files, playback and plots).
#pragma once

#include "value.h"

#include <string>

namespace sorvane {

// "#<Sound: ...>", as the printer shows a sound.
std::string describeSound(const Sound& s);
// Removes the plot files this process left in the temporary directory.
void removeTemporaryFiles();
std::string temporaryDirectory();
// The rate new sounds are made at (set-sound-srate changes it).
double soundSampleRate();

} // namespace sorvane
