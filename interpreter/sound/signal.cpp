/*
 * Builds sounds as trees of signals, where a node knows its span and opens readers that deliver
 * its frames in order. The factory functions settle the span first, bringing parts that are
 * combined to one rate, and no sound is computed until a reader is asked for it; each request then
 * passes down the tree a block at a time. The position lives in the reader, so one signal can be
 * read several times over. Callers must keep within span.frames and ask for no more than a Block
 * holds. Aligned places a source on another time grid and fills in what lies outside it.
 */
#include "signal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace sorvane::dsp {

// Rounds to the nearest frame and turns a negative duration into none: 0.5 s at 44100 gives 22050
// frames.
int64_t framesOf(double seconds, double rate) {
    return std::max<int64_t>(0, std::llround(seconds * rate));
}

namespace {

class SamplesSignal : public Signal {
public:
    SamplesSignal(const Span& s, std::vector<std::vector<float>> d)
        : Signal(s), data_(std::move(d)) {}
    std::unique_ptr<Reader> open() const override {
        struct R : Reader {
            const SamplesSignal* s;
            int64_t pos = 0;
            explicit R(const SamplesSignal* p) : s(p) {}
            // Copies without checking the length: a caller that reads past span.frames runs off
            // the vectors, and so does a channel shorter than the first, from which samples()
            // takes the length. The reader points into the signal, which must outlive it.
            void read(float* const* out, int64_t n) override {
                for (int c = 0; c < s->span.channels; ++c)
                    std::memcpy(out[c], s->data_[static_cast<size_t>(c)].data() + pos,
                                static_cast<size_t>(n) * sizeof(float));
                pos += n;
            }
        };
        return std::make_unique<R>(this);
    }

private:
    std::vector<std::vector<float>> data_;
};

class ConstantSignal : public Signal {
public:
    ConstantSignal(const Span& s, float v) : Signal(s), v_(v) {}
    std::unique_ptr<Reader> open() const override {
        struct R : Reader {
            float v;
            explicit R(float x) : v(x) {}
            // Only out[0] is written, which is enough because constant() gives the span one
            // channel.
            void read(float* const* out, int64_t n) override { std::fill(out[0], out[0] + n, v); }
        };
        return std::make_unique<R>(v_);
    }

private:
    float v_;
};

// Readers count frames and know nothing of time, so moving a sound changes only the span and the
// source's own reader serves unchanged.
class ShiftedSignal : public Signal {
public:
    ShiftedSignal(const Span& s, SignalPtr in) : Signal(s), in_(std::move(in)) {}
    std::unique_ptr<Reader> open() const override { return in_->open(); }
    const SignalPtr& inner() const { return in_; }

private:
    SignalPtr in_;
};

// The source's reader would run on past the cut. Only the shorter span ends the sound, so whoever
// reads must go by this span and not by the source's.
class TruncatedSignal : public Signal {
public:
    TruncatedSignal(const Span& s, SignalPtr in) : Signal(s), in_(std::move(in)) {}
    std::unique_ptr<Reader> open() const override { return in_->open(); }

private:
    SignalPtr in_;
};

class ScaledSignal : public Signal {
public:
    // The base class is initialised before the members, so in->span is read before in is moved
    // away.
    ScaledSignal(SignalPtr in, double k)
        : Signal(in->span), in_(std::move(in)), k_(static_cast<float>(k)) {}
    std::unique_ptr<Reader> open() const override {
        struct R : Reader {
            std::unique_ptr<Reader> in;
            float k;
            int channels;
            void read(float* const* out, int64_t n) override {
                in->read(out, n);
                for (int c = 0; c < channels; ++c)
                    for (int64_t i = 0; i < n; ++i)
                        out[c][i] *= k;
            }
        };
        auto r = std::make_unique<R>();
        r->in = in_->open();
        r->k = k_;
        r->channels = span.channels;
        return r;
    }

private:
    SignalPtr in_;
    float k_;
};

class StereoSignal : public Signal {
public:
    StereoSignal(const Span& s, SignalPtr l, SignalPtr r)
        : Signal(s), l_(std::move(l)), r_(std::move(r)) {}
    std::unique_ptr<Reader> open() const override {
        struct R : Reader {
            Aligned l, r;
            // Without hold, a side is silent before it starts and after it ends, so the two may
            // differ in start and length.
            R(const StereoSignal* s) : l(s->l_, s->span.t0, false), r(s->r_, s->span.t0, false) {}
            void read(float* const* out, int64_t n) override {
                l.read(out, 1, n);
                r.read(out + 1, 1, n);
            }
        };
        return std::make_unique<R>(this);
    }

private:
    SignalPtr l_, r_;
};

class ChannelSignal : public Signal {
public:
    ChannelSignal(const Span& s, SignalPtr in, int c) : Signal(s), in_(std::move(in)), c_(c) {}
    std::unique_ptr<Reader> open() const override {
        struct R : Reader {
            std::unique_ptr<Reader> in;
            int c;
            Block b;
            void read(float* const* out, int64_t n) override {
                // All channels are read, through a block of its own, since the source's reader
                // writes every channel it has; c must be one of them.
                in->read(b.out(), n);
                std::memcpy(out[0], b.data[c], static_cast<size_t>(n) * sizeof(float));
            }
        };
        auto r = std::make_unique<R>();
        r->in = in_->open();
        r->c = c_;
        return r;
    }

private:
    SignalPtr in_;
    int c_;
};

// The common frame grid of several parts: the highest rate, and the parts
// converted to it.
double commonRate(std::vector<SignalPtr>& parts) {
    // Changes the caller's list: parts at 22050 and 44100 both come out at 44100. The frame
    // arithmetic of stereo, mix and product relies on that.
    double rate = 0;
    for (auto& p : parts)
        rate = std::max(rate, p->span.rate);
    for (auto& p : parts)
        p = atRate(p, rate);
    return rate;
}

int64_t offsetOf(const Span& part, double t0, double rate) {
    // Whole frames from t0 to the start of the part: a part at 1.5 s in a mix from 1 s has offset
    // 22050 at 44100.
    return std::llround((part.t0 - t0) * rate);
}

// The sum of its parts plus a constant. A part's reader is opened when the mix reaches it and
// dropped when it ends, so a long piece with many notes keeps open only those sounding in the
// current block.
class MixSignal : public Signal {
public:
    MixSignal(const Span& s, std::vector<SignalPtr> parts, float add, int depth)
        : Signal(s), parts_(std::move(parts)), add_(add), depth_(depth) {
        auto earlier = [](const SignalPtr& a, const SignalPtr& b) {
            return a->span.t0 < b->span.t0;
        };
        // The order by start time is what lets read() stop at the first part that has not begun.
        // The sort is stable, so parts that start together keep their order.
        if (!std::is_sorted(parts_.begin(), parts_.end(), earlier))
            std::stable_sort(parts_.begin(), parts_.end(), earlier);
    }
    const std::vector<SignalPtr>& parts() const { return parts_; }
    float added() const { return add_; }
    std::unique_ptr<Reader> open() const override {
        struct Active {
            std::unique_ptr<Reader> r;
            int64_t from, to;
            int channels;
        };
        struct R : Reader {
            const MixSignal* s;
            size_t next = 0; // the next part to open
            std::vector<Active> active;
            int64_t pos = 0;
            Block b;
            explicit R(const MixSignal* p) : s(p) {}
            void read(float* const* out, int64_t n) override {
                int channels = s->span.channels;
                // The constant fills the whole block, gaps between parts included; the parts are
                // added on top.
                for (int c = 0; c < channels; ++c)
                    std::fill(out[c], out[c] + n, s->add_);
                int64_t end = pos + n;
                while (next < s->parts_.size()) {
                    const Span& p = s->parts_[next]->span;
                    int64_t from = offsetOf(p, s->span.t0, s->span.rate);
                    // Later parts start no earlier, so none of them can fall in this block either.
                    if (from >= end)
                        break;
                    // A part is opened in the very block its first frame falls in, so its reader
                    // starts at frame 0 and needs no skipping. An empty part is passed over.
                    if (p.frames > 0)
                        active.push_back(
                            {s->parts_[next]->open(), from, from + p.frames, p.channels});
                    ++next;
                }
                for (auto& a : active) {
                    // The stretch of this block the part covers. With blocks of 64, a part from
                    // 100 to 150 gives 28 frames at place 36 of the block at 64, then 22 at the
                    // start of the block at 128, after which it is dropped.
                    int64_t lo = std::max(pos, a.from), hi = std::min(end, a.to);
                    if (hi <= lo)
                        continue;
                    a.r->read(b.out(), hi - lo);
                    for (int c = 0; c < channels; ++c) {
                        // A mono part goes to both channels of a stereo mix.
                        const float* in = b.data[std::min(c, a.channels - 1)];
                        float* o = out[c] + (lo - pos);
                        for (int64_t i = 0; i < hi - lo; ++i)
                            o[i] += in[i];
                    }
                }
                std::erase_if(active, [&](const Active& a) { return a.to <= end; });
                pos = end;
            }
        };
        return std::make_unique<R>(this);
    }

    int depth() const { return depth_; }

private:
    std::vector<SignalPtr> parts_;
    float add_;
    int depth_; // of mixes nested in this one, itself included
};

class ProductSignal : public Signal {
public:
    ProductSignal(const Span& s, std::vector<SignalPtr> parts, float k)
        : Signal(s), parts_(std::move(parts)), k_(k) {}
    std::unique_ptr<Reader> open() const override {
        struct R : Reader {
            std::vector<Aligned> parts;
            int channels;
            float k;
            Block b;
            void read(float* const* out, int64_t n) override {
                // Starting from k applies the factor once, whatever the number of parts.
                for (int c = 0; c < channels; ++c)
                    std::fill(out[c], out[c] + n, k);
                for (auto& p : parts) {
                    p.read(b.out(), channels, n);
                    for (int c = 0; c < channels; ++c)
                        for (int64_t i = 0; i < n; ++i)
                            out[c][i] *= b.data[c][i];
                }
            }
        };
        auto r = std::make_unique<R>();
        // The offsets are counted from the start of the product, so a part that began earlier has
        // its opening frames skipped.
        for (const auto& p : parts_)
            r->parts.emplace_back(p, span.t0, false);
        r->channels = span.channels;
        r->k = k_;
        return r;
    }

private:
    std::vector<SignalPtr> parts_;
    float k_;
};

} // namespace

SignalPtr samples(double t0, double rate, std::vector<std::vector<float>> channels) {
    Span s{t0, rate, static_cast<int>(channels.size()),
           static_cast<int64_t>(channels.empty() ? 0 : channels[0].size())};
    return std::make_shared<SamplesSignal>(s, std::move(channels));
}

SignalPtr constant(double t0, double rate, int64_t frames, float value) {
    return std::make_shared<ConstantSignal>(Span{t0, rate, 1, frames}, value);
}

SignalPtr shifted(const SignalPtr& s, double t0) {
    // t0 is the new start and not a distance, so an earlier shift can be discarded. There is thus
    // never a shift directly inside a shift, and mixIn() need look through only one.
    if (auto* sh = dynamic_cast<const ShiftedSignal*>(s.get()))
        return shifted(sh->inner(), t0);
    Span span = s->span;
    span.t0 = t0;
    return std::make_shared<ShiftedSignal>(span, s);
}

SignalPtr truncated(const SignalPtr& s, int64_t frames) {
    // Never lengthens: a count at or beyond the end returns the signal itself, and a negative one
    // gives an empty signal.
    if (frames >= s->span.frames)
        return s;
    Span span = s->span;
    span.frames = std::max<int64_t>(0, frames);
    return std::make_shared<TruncatedSignal>(span, s);
}

SignalPtr scaled(const SignalPtr& s, double k) {
    return std::make_shared<ScaledSignal>(s, k);
}

SignalPtr stereo(const SignalPtr& left, const SignalPtr& right) {
    std::vector<SignalPtr> parts{left, right};
    double rate = commonRate(parts);
    // From the earlier start to the later end; StereoSignal pads the side that is missing with
    // silence.
    double t0 = std::min(left->span.t0, right->span.t0);
    double end = std::max(parts[0]->span.end(), parts[1]->span.end());
    Span s{t0, rate, 2, framesOf(end - t0, rate)};
    return std::make_shared<StereoSignal>(s, parts[0], parts[1]);
}

SignalPtr channel(const SignalPtr& s, int c) {
    // A mono signal is returned whatever c is, so it can stand for either side.
    if (s->span.channels == 1)
        return s;
    Span span = s->span;
    span.channels = 1;
    return std::make_shared<ChannelSignal>(span, s, c);
}

namespace {

// Mixes nested deeper than this are taken apart, so that reading a piece
// built a note at a time recurses little, while building it copies the
// list of parts only once every so many notes.
constexpr int mostNestedMixes = 32;

// The mix a part is, perhaps moved in time by dt.
const MixSignal* mixIn(const SignalPtr& p, double& dt) {
    // Null when p is no mix. A truncated or scaled mix counts as none, since taking its parts out
    // would lose the cut or the factor. For a mix from 2 s shifted to 5 s, dt is 3.
    const Signal* s = p.get();
    dt = 0;
    if (auto* sh = dynamic_cast<const ShiftedSignal*>(s)) {
        dt = sh->span.t0 - sh->inner()->span.t0;
        s = sh->inner().get();
    }
    return dynamic_cast<const MixSignal*>(s);
}

int depthOf(const std::vector<SignalPtr>& parts) {
    // 1 when no part is a mix; a part that is a mix of depth 3 makes it 4. The depth stored in
    // each mix spares a walk down the tree.
    int depth = 1;
    double dt;
    for (const auto& p : parts)
        if (auto* m = mixIn(p, dt))
            depth = std::max(depth, m->depth() + 1);
    return depth;
}

// The parts moved by dt, with every mix among them (at any depth) that adds
// no constant replaced by its own parts.
void splice(const std::vector<SignalPtr>& parts, double dt, std::vector<SignalPtr>& out) {
    for (const auto& p : parts) {
        double inner;
        auto* m = mixIn(p, inner);
        // A mix with a constant stays whole, because the constant belongs to its span and none of
        // its parts carries it. The moves add up on the way down: in a mix moved by 3 s, a part at
        // 2.5 s comes out at 5.5 s.
        if (m && m->added() == 0 && m->span.rate == p->span.rate)
            splice(m->parts(), dt + inner, out);
        else
            out.push_back(dt == 0 ? p : shifted(p, p->span.t0 + dt));
    }
}

void flatten(std::vector<SignalPtr>& parts) {
    std::vector<SignalPtr> flat;
    splice(parts, 0, flat);
    parts = std::move(flat);
}

} // namespace

SignalPtr mix(std::vector<SignalPtr> parts, double add) {
    // The list must not be empty. The depth is measured again after flattening, as mixes that add
    // a constant remain nested.
    int depth = depthOf(parts);
    if (depth > mostNestedMixes) {
        flatten(parts);
        depth = depthOf(parts);
    }
    double rate = commonRate(parts);
    double t0 = parts[0]->span.t0;
    int channels = 1;
    for (const auto& p : parts) {
        t0 = std::min(t0, p->span.t0);
        channels = std::max(channels, p->span.channels);
    }
    int64_t frames = 0;
    // Uses the same rounding as MixSignal's reader, so the last frame of the longest-lasting part
    // falls exactly on the end. At 44100, 100 frames starting 0.001 s in end at 44 + 100 = 144.
    for (const auto& p : parts)
        frames = std::max(frames, offsetOf(p->span, t0, rate) + p->span.frames);
    Span s{t0, rate, channels, frames};
    return std::make_shared<MixSignal>(s, std::move(parts), static_cast<float>(add), depth);
}

SignalPtr product(std::vector<SignalPtr> parts, double k) {
    double rate = commonRate(parts);
    double t0 = parts[0]->span.t0, end = parts[0]->span.end();
    int channels = 1;
    // Only the time common to all parts counts, as silence would make the product zero. Parts over
    // 0 to 2 s and 1.5 to 3 s give 0.5 s from 1.5 s; parts that do not overlap give no frames.
    for (const auto& p : parts) {
        t0 = std::max(t0, p->span.t0);
        end = std::min(end, p->span.end());
        channels = std::max(channels, p->span.channels);
    }
    Span s{t0, rate, channels, end > t0 ? framesOf(end - t0, rate) : 0};
    return std::make_shared<ProductSignal>(s, std::move(parts), static_cast<float>(k));
}

SignalPtr atRate(const SignalPtr& s, double rate) {
    // The rates are compared exactly; commonRate() takes its rate from one of the parts, so that
    // part at least passes through unconverted.
    return s->span.rate == rate ? s : resampled(s, rate);
}

// The offset is in the source's own frames, so the grid read must have the source's rate. It is
// positive when the source starts after t0 and negative when it starts before.
Aligned::Aligned(const SignalPtr& s, double t0, bool hold)
    : s_(s), r_(s->open()), offset_(std::llround((s->span.t0 - t0) * s->span.rate)), hold_(hold) {}

// Fills n frames outside the source, from place at on: silence without hold, otherwise the
// source's first level before it or its last level after it.
void Aligned::fill(float* const* out, int channels, int64_t at, int64_t n, bool before) {
    int src = s_->span.channels;
    for (int c = 0; c < channels; ++c) {
        float v = 0;
        if (hold_ && before) {
            // The first level is known only by reading it, and a reader cannot go back. The block
            // read for it is therefore kept in first_, and read() hands it out when the source's
            // turn comes. This happens once.
            if (!peeked_ && s_->span.frames > 0) {
                firstLen_ = std::min(blockFrames, s_->span.frames);
                r_->read(first_.out(), firstLen_);
                peeked_ = true;
            }
            v = firstLen_ > 0 ? first_.data[std::min(c, src - 1)][0] : 0.0f;
        } else if (hold_) {
            v = last_[std::min(c, src - 1)];
        }
        std::fill(out[c] + at, out[c] + at + n, v);
    }
}

// Delivers the next n frames of the grid in up to three kinds of stretch: before the source,
// inside it and after it.
void Aligned::read(float* const* out, int channels, int64_t n) {
    const int64_t frames = s_->span.frames;
    const int src = s_->span.channels;
    // A source that starts before frame 0: its first frames are passed over.
    while (offset_ < 0 && skipped_ < std::min(-offset_, frames)) {
        int64_t m = std::min({blockFrames, -offset_ - skipped_, frames - skipped_});
        r_->read(spare_.out(), m);
        skipped_ += m;
    }
    int64_t at = 0;
    while (at < n) {
        // With offset 100 and pos_ 64, a block of 64 starts at k = -36: 36 frames are filled, then
        // k is 0 and 28 come from the source.
        int64_t k = pos_ + at - offset_; // source frame
        if (k < 0) {
            int64_t m = std::min(n - at, -k);
            fill(out, channels, at, m, true);
            at += m;
        } else if (k >= frames) {
            fill(out, channels, at, n - at, false);
            at = n;
        } else {
            int64_t m = std::min(n - at, frames - k);
            float* dst[maxChannels];
            for (int c = 0; c < src; ++c)
                dst[c] = out[std::min(c, channels - 1)] + at;
            if (src > channels) // a stereo source read for one channel
                dst[1] = spare_.data[1];
            // Frames already taken to learn the first level come before anything more from the
            // reader; otherwise they would be lost and the sound would start too late.
            if (firstUsed_ < firstLen_) {
                m = std::min(m, firstLen_ - firstUsed_);
                for (int c = 0; c < src; ++c)
                    std::memcpy(dst[c], first_.data[c] + firstUsed_,
                                static_cast<size_t>(m) * sizeof(float));
                firstUsed_ += m;
            } else {
                r_->read(dst, m);
            }
            if (src < channels)
                for (int c = src; c < channels; ++c)
                    std::memcpy(out[c] + at, out[src - 1] + at,
                                static_cast<size_t>(m) * sizeof(float));
            // Kept for fill(), which holds this level after the end. m is at least 1 here, so the
            // index is valid.
            for (int c = 0; c < src; ++c)
                last_[c] = dst[c][m - 1];
            at += m;
        }
    }
    // Counts grid frames, filled ones too, so the next call goes on where this one ended.
    pos_ += n;
}

} // namespace sorvane::dsp
