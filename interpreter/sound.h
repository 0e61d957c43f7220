// Sounds: sampled signals, their generators and their output to files,
// players and plots.
#pragma once

#include "value.h"

#include <string>

namespace sorvane {

constexpr double defaultSampleRate = 44100;

// Writes s as 16-bit PCM mono; returns false with errno set on failure.
bool writeWav(const Sound& s, const std::string& path);
// Removes the plot and play files this process left in the temporary directory.
void removeTemporaryFiles();
std::string temporaryDirectory();

} // namespace sorvane
