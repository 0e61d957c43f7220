// Rate conversion through libsamplerate, block by block.
#include "signal.h"

#include <algorithm>
#include <cmath>
#include <samplerate.h>
#include <stdexcept>

namespace sorvane::dsp {

namespace {

// A signal converted to the rate of its own span. Each reader owns both a converter and a reader
// of the source, because the converter carries filter state from one block to the next and can
// serve only one pass through the sound.
class ResampledSignal : public Signal {
public:
    ResampledSignal(const Span& s, SignalPtr in) : Signal(s), in_(std::move(in)) {}
    std::unique_ptr<Reader> open() const override {
        struct R : Reader {
            const ResampledSignal* s;
            std::unique_ptr<Reader> in;
            SRC_STATE* src;
            int channels;
            // Output frames per input frame: 2 when a source at 22050 is read at 44100.
            double ratio;
            int64_t left; // input frames not yet read
            float inBuf[blockFrames * maxChannels];
            // Frames inAt to inLen of inBuf are still to be converted; the converter may take only
            // part of what it is offered.
            long inLen = 0, inAt = 0;
            float outBuf[blockFrames * maxChannels];
            Block b;
            explicit R(const ResampledSignal* r)
                : s(r), in(r->in_->open()), channels(r->span.channels),
                  ratio(r->span.rate / r->in_->span.rate), left(r->in_->span.frames) {
                int error = 0;
                src = src_new(SRC_SINC_MEDIUM_QUALITY, channels, &error);
                if (!src)
                    throw std::runtime_error(src_strerror(error));
            }
            ~R() override { src_delete(src); }
            R(const R&) = delete;
            R& operator=(const R&) = delete;
            // n may be at most blockFrames, the room in outBuf. The converter can give fewer
            // frames than asked, so the loop goes on until n are there.
            void read(float* const* out, int64_t n) override {
                int64_t done = 0;
                while (done < n) {
                    if (inAt == inLen && left > 0) {
                        int64_t m = std::min(blockFrames, left);
                        in->read(b.out(), m);
                        // libsamplerate wants interleaved frames: in stereo, frame 3 lies at
                        // inBuf[6] and inBuf[7].
                        for (int64_t i = 0; i < m; ++i)
                            for (int c = 0; c < channels; ++c)
                                inBuf[i * channels + c] = b.data[c][i];
                        left -= m;
                        inLen = static_cast<long>(m);
                        inAt = 0;
                    }
                    SRC_DATA d{};
                    d.data_in = inBuf + inAt * channels;
                    d.input_frames = inLen - inAt;
                    d.data_out = outBuf;
                    d.output_frames = static_cast<long>(n - done);
                    // Set as soon as the last input is in inBuf, so that the converter also gives
                    // out the tail its filter holds back.
                    d.end_of_input = left == 0 ? 1 : 0;
                    d.src_ratio = ratio;
                    if (src_process(src, &d) != 0)
                        throw std::runtime_error("rate conversion failed");
                    inAt += d.input_frames_used;
                    for (long i = 0; i < d.output_frames_gen; ++i)
                        for (int c = 0; c < channels; ++c)
                            out[c][done + i] = outBuf[i * channels + c];
                    done += d.output_frames_gen;
                    // Without this way out the loop would never end when the rounded length asks
                    // for more than the converter yields.
                    if (d.output_frames_gen == 0 && d.input_frames_used == 0 && left == 0) {
                        // The converter is drained: the rest is silence.
                        for (int c = 0; c < channels; ++c)
                            std::fill(out[c] + done, out[c] + n, 0.0f);
                        done = n;
                    }
                }
            }
        };
        return std::make_unique<R>(this);
    }

private:
    SignalPtr in_;
};

} // namespace

SignalPtr resampled(const SignalPtr& s, double rate) {
    Span span = s->span;
    span.rate = rate;
    // 441 frames at 44100 become 480 at 48000; start time and channels stay as they were.
    span.frames = std::llround(static_cast<double>(s->span.frames) * rate / s->span.rate);
    return std::make_shared<ResampledSignal>(span, s);
}

} // namespace sorvane::dsp
