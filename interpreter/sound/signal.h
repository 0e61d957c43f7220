// Signals: sampled sounds described by the graph of operations that make
// them and computed block by block when they are read. Nothing here knows the
// Lisp values that hold them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace sorvane::dsp {

// The most frames one read() hands out.
constexpr int64_t blockFrames = 512;
constexpr int maxChannels = 2;

// Where a signal lies: frame i sounds at t0 + i / rate.
struct Span {
    double t0 = 0;
    double rate = 44100;
    int channels = 1;
    int64_t frames = 0;
    double end() const { return t0 + static_cast<double>(frames) / rate; }
};

// One pass over a signal, front to back.
class Reader {
public:
    virtual ~Reader() = default;
    // Writes the next n frames (0 < n <= blockFrames) into out[c][0..n) for
    // every channel c of the signal.
    virtual void read(float* const* out, int64_t n) = 0;
};

class Signal {
public:
    explicit Signal(const Span& s) : span(s) {}
    virtual ~Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    // A fresh pass from the first frame. Passes are independent: reading a
    // signal twice computes it twice and gives the same samples.
    virtual std::unique_ptr<Reader> open() const = 0;
    const Span span;
};
using SignalPtr = std::shared_ptr<const Signal>;

// A signal held by a value of the interpreter.
struct SignalRef {
    SignalPtr p;
};

// A block of planar samples for up to two channels.
struct Block {
    float data[maxChannels][blockFrames];
    float* ptrs[maxChannels];
    // The channel pointers, set afresh: a block may have been moved.
    float* const* out() {
        ptrs[0] = data[0];
        ptrs[1] = data[1];
        return ptrs;
    }
};

// The number of frames of a duration at a rate.
int64_t framesOf(double seconds, double rate);

// Samples held in memory, one vector per channel.
SignalPtr samples(double t0, double rate, std::vector<std::vector<float>> channels);
SignalPtr constant(double t0, double rate, int64_t frames, float value);
// The same samples at another start time.
SignalPtr shifted(const SignalPtr& s, double t0);
SignalPtr scaled(const SignalPtr& s, double k);
// Two mono signals as the left and right channel of one.
SignalPtr stereo(const SignalPtr& left, const SignalPtr& right);
// One channel of a signal.
SignalPtr channel(const SignalPtr& s, int c);
// The sum over the union of the spans (silence where a part is absent), plus
// a constant over that union. Parts of a lower rate are converted first.
SignalPtr mix(std::vector<SignalPtr> parts, double add = 0);
// The product over the intersection of the spans, times k.
SignalPtr product(std::vector<SignalPtr> parts, double k = 1);
// The first `frames` frames (or fewer).
SignalPtr truncated(const SignalPtr& s, int64_t frames);
// Conversion to another rate (defined in resample.cpp).
SignalPtr resampled(const SignalPtr& s, double rate);
// s at the given rate, converted only when it differs.
SignalPtr atRate(const SignalPtr& s, double rate);

// Reads a signal on the frame grid of another one (same rate): frame 0 is at
// time t0. Outside the signal's span it gives silence, or holds the first and
// last value when `hold` is set (for control signals).
class Aligned {
public:
    Aligned(const SignalPtr& s, double t0, bool hold);
    // The next n frames (n <= blockFrames) of channel min(c, channels - 1).
    void read(float* const* out, int channels, int64_t n);

private:
    void fill(float* const* out, int channels, int64_t at, int64_t n, bool before);
    SignalPtr s_;
    std::unique_ptr<Reader> r_;
    int64_t offset_;  // target frame of the signal's frame 0
    int64_t pos_ = 0; // next target frame
    int64_t skipped_ = 0;
    bool hold_;
    bool peeked_ = false;
    Block first_; // the first block, read early when holding before the start
    Block spare_; // frames read and not wanted
    int64_t firstLen_ = 0, firstUsed_ = 0;
    float last_[maxChannels] = {0, 0};
};

} // namespace sorvane::dsp
