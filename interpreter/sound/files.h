// Sound files through libsndfile, and the blockwise pass that writes,
// measures or plays a signal.
#pragma once

#include "signal.h"

#include <functional>
#include <string>

namespace sorvane::dsp {

enum class Encoding { Pcm16, Pcm24, Float };

// Reads a whole file; throws std::runtime_error with the reason on failure.
// reserve(bytes) runs before the samples are allocated (it may throw to
// refuse), poll between blocks.
SignalPtr readFile(const std::string& path, double t0, const std::function<void(size_t)>& reserve,
                   const std::function<void()>& poll);

// Calls each(block, frames) for consecutive blocks of s; poll runs between
// blocks (it may throw to stop the pass).
void forEachBlock(const SignalPtr& s, const std::function<void(Block&, int64_t)>& each,
                  const std::function<void()>& poll);

// The largest absolute sample.
double peakOf(const SignalPtr& s, const std::function<void()>& poll);

struct WriteResult {
    double peak = 0; // of the samples before any clipping or scaling
    bool clipped = false;
};

// Writes s; the container follows the name's extension (.wav, .aif, .aiff,
// .flac). Integer samples beyond full scale are clipped (floating-point
// ones are kept), or, with normalize, the whole sound is scaled so its peak
// is full scale.
WriteResult writeFile(const SignalPtr& s, const std::string& path, Encoding e, bool normalize,
                      const std::function<void()>& poll);

} // namespace sorvane::dsp
