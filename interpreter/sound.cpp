/*
 * Gives Lisp its built-ins for transforming, combining, storing, playing and plotting sounds. A
 * typical built-in gets a dsp signal from its arguments through signalOf, derives a new signal
 * from it and returns that through wrap. The shared state is g_transform: stretch, loud and
 * transpose change one of its fields while a body runs, whereas at and seq let the body finish and
 * then move the sound it gave. Macros delay those bodies by turning them into functions without
 * parameters. Saving, measuring, fetching and plotting read samples block by block and poll the
 * keyboard between blocks. initSound registers the built-ins first and evaluates the macros last.
 */
#include "sound.h"

#include "output.h"
#include "printer.h"
#include "reader.h"
#include "sound/files.h"
#include "sound/playback.h"
#include "sound_bind.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace sorvane {

// The environment in force for whatever is being evaluated now. Code that changes stretch, loud or
// transpose goes through transformed, so that the old values come back even after an error.
Transform g_transform;

// Frees the SignalRef that wrap allocated; the sound owns it from the moment makeSound returns.
Sound::~Sound() {
    delete signal;
}

namespace {

// Set by playSound before playback starts, so R can repeat a sound whose playback was stopped or
// failed. It is nil until the first PLAY.
Value g_lastPlayed;
// Number of the latest plot file. It only grows, so a process does not reuse a plot name.
int g_plotCounter = 0;
constexpr int plotFilesKept = 8;
// A plot shows at most this many points unless asked for more.
constexpr int64_t defaultPlotPoints = 100000;

// The process id keeps the files of interpreters running at the same time apart.
std::string plotPath(int k) {
    return temporaryDirectory() + "/sorvane-" + std::to_string(::getpid()) + "-plot-" +
           std::to_string(k) + ".dat";
}

// Does no type check: the caller must know that v is a Sound.
const dsp::Signal& sig(const Value& v) {
    return *v.as<Sound>()->signal->p;
}

// Runs body with one field of the transformation changed, then restores it.
template <class F> Value transformed(double Transform::*field, double value, bool add, F body) {
    // The whole struct is saved, not just the one field, so a rate set by SET-SOUND-SRATE inside
    // the body is also put back afterwards.
    Transform saved = g_transform;
    // Nested changes accumulate: stretch 2 inside stretch 3 gives 6, and loud -6 inside loud -6
    // gives -12. The caller picks multiplying or adding to suit the field.
    g_transform.*field = add ? saved.*field + value : saved.*field * value;
    try {
        Value v = body();
        g_transform = saved;
        return v;
    } catch (...) {
        // An error or a key that leaves the body by an exception must not leave the changed
        // environment behind for the next evaluation.
        g_transform = saved;
        throw;
    }
}

// The macros turn (at 1 x) into (%at 1 (lambda nil x)). The body is therefore evaluated here,
// under the environment the built-in has set up, and not while the arguments are being evaluated.
Value callThunk(Value& thunk) {
    return apply(thunk, nullptr, 0);
}

// The result of an expression inside at, seq or timed-seq, as a signal.
dsp::SignalPtr resultSignal(const Value& v, const char* who) {
    // Args points at this copy, which must live as long as it does. Going through signalOf gives
    // the same checks as for a direct argument, with errors reported under the name in who.
    Value copy = v;
    Args one(&copy, 1, who);
    return signalOf(one, 0);
}

// dsp::shifted takes the new start time rather than an offset, hence the sum with the present one.
Value shiftBy(const dsp::SignalPtr& s, double dt) {
    return wrap(dsp::shifted(s, s->span.t0 + dt));
}

// The body runs in an unchanged environment and its sound is moved afterwards, so nested times add
// up: at 1 around at 2 starts a sound made at 0 at time 3.
Value at(Args& a) {
    // Times are stretched along with the sounds: under stretch 2, at 1 means 2 seconds.
    double t = a.number(0) * g_transform.stretch;
    Value v = callThunk(a[1]);
    // A body may be evaluated for something other than a sound; that value passes through unmoved.
    if (!isSoundArg(v))
        return v;
    return shiftBy(resultSignal(v, "AT"), t);
}

Value shiftTime(Args& a) {
    auto s = signalOf(a, 0);
    return shiftBy(s, a.number(1) * g_transform.stretch);
}

// Each expression after the one before: its sound moved so that the time it
// was made at (0) falls at the end of the previous one.
Value seq(Args& a) {
    // The expressions run strictly in order, one per thunk, each in the environment seq was called
    // in.
    std::vector<dsp::SignalPtr> parts;
    double end = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        auto s = resultSignal(callThunk(a[i]), "SEQ");
        // If the first sound ends at 2 and the next was made to span 0.5 to 1.5, the next is moved
        // to 2.5 to 3.5 and end becomes 3.5. A start offset thus survives as a gap. The first
        // sound keeps its own start time.
        if (i > 0)
            s = dsp::shifted(s, s->span.t0 + end);
        end = s->span.end();
        parts.push_back(std::move(s));
    }
    if (parts.empty())
        fail("seq: at least one sound expected");
    return wrap(dsp::mix(std::move(parts)));
}

// Unlike seq, the events carry their own start times, so they may overlap or come in any order.
// The expressions arrive as data in the list and are evaluated here one by one.
Value timedSeq(Args& a) {
    std::vector<dsp::SignalPtr> parts;
    for (Value p = a[0]; isCons(p); p = cdr(p)) {
        const Value& event = car(p);
        const Value &t = car(event), &d = car(cdr(event)), &expr = car(cdr(cdr(event)));
        if (!isCons(event) || !isCons(cdr(cdr(event))))
            fail("timed-seq: an event (time duration expression) expected, got " +
                 shortText(event));
        double time = toNumber(t, "timed-seq"), dur = toNumber(d, "timed-seq");
        // The duration acts as a stretch factor on top of the one in force: with stretch 2
        // outside, a duration of 0.5 evaluates the expression under stretch 1.
        Value v = transformed(&Transform::stretch, dur, false, [&] { return eval(expr, Value()); });
        auto s = resultSignal(v, "TIMED-SEQ");
        // By now transformed has restored the outer stretch, so the start time is scaled by that
        // alone and not by the event's own duration.
        parts.push_back(dsp::shifted(s, s->span.t0 + time * g_transform.stretch));
    }
    // An empty score is accepted and still gives a sound at the current rate, where seq raises an
    // error.
    if (parts.empty())
        return wrap(dsp::constant(0, g_transform.rate, 0, 0));
    return wrap(dsp::mix(std::move(parts)));
}

// Sum over the union of the sounds' spans, or product over their overlap;
// numbers add a constant or scale.
Value combine(Args& a, bool isProduct) {
    // Starts from the value that changes nothing, so a call without numbers leaves the sounds as
    // they are.
    double numbers = isProduct ? 1.0 : 0.0;
    std::vector<dsp::SignalPtr> parts;
    for (size_t i = 0; i < a.size(); ++i) {
        if (isSoundArg(a[i])) {
            parts.push_back(signalOf(a, i));
            continue;
        }
        // Numbers are folded into one whatever their position: (mult s 2 3) passes 6 to
        // dsp::product, and (sum s 2 3) passes 5 to dsp::mix.
        double x = a.number(i);
        numbers = isProduct ? numbers * x : numbers + x;
    }
    // With numbers alone the result is a plain number: (sum 1 2 3) gives 6.0, not a constant
    // sound.
    if (parts.empty())
        return makeReal(numbers);
    return wrap(isProduct ? dsp::product(std::move(parts), numbers)
                          : dsp::mix(std::move(parts), numbers));
}

Value scale(Args& a) {
    double k = a.number(0);
    return wrap(dsp::scaled(signalOf(a, 1), k));
}

double positiveRate(Args& a, size_t i) {
    double r = a.number(i);
    // Written as a negated range so that NaN, which fails every comparison, is rejected too.
    if (!(r >= 1 && r <= 1e6))
        a.bad(i, "a sample rate from 1 to 1000000");
    return r;
}

// Keyword arguments after the positional ones: (:name value ...).
Value keywordArg(Args& a, size_t from, const char* name) {
    // Returns the value of the first match, so with a repeated keyword the earlier one wins. A
    // missing keyword gives nil, the same as one passed as nil.
    Value key = intern(name);
    for (size_t i = from; i < a.size(); i += 2) {
        if (!a[i].is(Type::Symbol) || !a[i].as<Symbol>()->keyword)
            a.bad(i, "a keyword");
        // Checked before the comparison, since a matching keyword at the very end has no value to
        // return.
        if (i + 1 >= a.size())
            fail(a.who() + ": a value expected after " + shortText(a[i]));
        if (a[i].eq(key))
            return a[i + 1];
    }
    return Value();
}

// Looks at every second argument only, the places where keywords stand. It is separate from
// keywordArg, which stops at its match and knows just the one name it seeks.
void checkKeywords(Args& a, size_t from, std::initializer_list<const char*> known) {
    for (size_t i = from; i < a.size(); i += 2) {
        bool ok = false;
        for (const char* k : known)
            ok = ok || a[i].eq(intern(k));
        if (!ok)
            fail(a.who() + ": unknown keyword " + shortText(a[i]));
    }
}

std::string shortNumber(double d);

Value sSave(Args& a) {
    auto s = signalOf(a, 0);
    const std::string& path = a.string(1);
    checkKeywords(a, 2, {":BITS", ":FLOAT", ":NORMALIZE"});
    Value bits = keywordArg(a, 2, ":BITS");
    bool isFloat = keywordArg(a, 2, ":FLOAT").truthy();
    bool normalize = keywordArg(a, 2, ":NORMALIZE").truthy();
    // Without :bits, the choice is between float and 16-bit integers; an explicit :bits overrides
    // it below.
    dsp::Encoding e = isFloat ? dsp::Encoding::Float : dsp::Encoding::Pcm16;
    if (!bits.isNil()) {
        if (!bits.isFix() || (bits.fixVal() != 16 && bits.fixVal() != 24))
            fail("s-save: :bits 16 or 24 expected, got " + shortText(bits));
        // An explicit :float nil does not count as a conflict, because only the truth of the value
        // is tested.
        if (isFloat)
            fail("s-save: :bits and :float exclude each other");
        e = bits.fixVal() == 16 ? dsp::Encoding::Pcm16 : dsp::Encoding::Pcm24;
    }
    dsp::WriteResult r;
    try {
        // pollKeys runs between blocks. Only runtime errors are turned into an s-save message;
        // other exceptions go on to the caller unchanged.
        r = dsp::writeFile(s, path, e, normalize, pollKeys);
    } catch (const std::runtime_error& err) {
        fail("s-save: cannot write " + path + ": " + err.what());
    }
    if (r.clipped) {
        outFreshLine();
        // A peak of 1.5 is shown as 3.52 dB: 20 * log10(1.5) is 3.5218, rounded to two decimals by
        // scaling with 100 and back.
        outText("s-save: warning: " + path + " clips: its peak is " + shortNumber(r.peak) + " (" +
                shortNumber(std::round(20 * std::log10(r.peak) * 100) / 100) +
                " dB), samples beyond full scale were clipped; :normalize t scales instead\n");
    }
    // This is the peak before any normalizing, so the caller can see how far the sound was from
    // full scale.
    return makeReal(r.peak);
}

Value sRead(Args& a) {
    const std::string& path = a.string(0);
    dsp::SignalPtr s;
    // Stays 0 until the charge has succeeded, so the handlers below give back exactly what was
    // taken, and nothing if charge itself threw.
    size_t bytes = 0;
    auto reserve = [&](size_t n) {
        charge(n); // raises "out of memory" before the allocation
        bytes = n;
    };
    try {
        s = dsp::readFile(path, 0, reserve, pollKeys);
    } catch (const std::runtime_error& err) {
        refund(bytes);
        fail("s-read: cannot read " + path + ": " + err.what());
    } catch (...) {
        refund(bytes);
        throw;
    }
    // The charged size goes along with the sound to makeSound, so from here on no refund is made
    // in this function.
    return wrap(s, bytes);
}

Value peak(Args& a) {
    auto s = signalOf(a, 0);
    if (a.size() > 1) {
        int64_t n = a.integer(1);
        if (n < 0)
            a.bad(1, "a count of samples");
        // n counts frames, so a stereo sound is cut at the same moment in both channels.
        s = dsp::truncated(s, n);
    }
    return makeReal(dsp::peakOf(s, pollKeys));
}

Value fetchArray(Args& a) {
    auto s = signalOf(a, 0);
    int64_t from = a.size() > 1 ? a.integer(1) : 0;
    int64_t count = a.size() > 2 ? a.integer(2) : s->span.frames - from;
    // An index equal to the length is allowed and gives an empty vector.
    if (from < 0 || from > s->span.frames)
        a.bad(1, "a sample index within the sound");
    // A count past the end is cut, and a negative one becomes 0: in a sound of 100 frames, asking
    // for 50 from frame 90 gives 10.
    count = std::clamp<int64_t>(count, 0, s->span.frames - from);
    const int channels = s->span.channels;
    size_t bytes = static_cast<size_t>(count) * channels * (sizeof(Value) + sizeof(Real));
    charge(bytes); // raises "out of memory" before anything is allocated
    // The pair only tests whether the numbers would fit; the charge is not held while the vectors
    // are built.
    refund(bytes);
    std::vector<std::vector<Value>> out(static_cast<size_t>(channels));
    for (auto& v : out)
        v.reserve(static_cast<size_t>(count));
    int64_t at = 0;
    dsp::forEachBlock(
        dsp::truncated(s, from + count),
        [&](dsp::Block& b, int64_t n) {
            // Blocks come from the start of the sound, so frames before from are read and skipped.
            // With from = 10 and blocks of 8, the first block adds nothing and the second starts
            // at i = 2.
            for (int64_t i = std::max<int64_t>(0, from - at); i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    out[static_cast<size_t>(c)].push_back(makeReal(b.data[c][i]));
            at += n;
        },
        pollKeys);
    // Mono gives one flat vector and stereo a vector of two, the shape SND-FROM-ARRAY accepts
    // back.
    if (channels == 1)
        return makeVector(std::move(out[0]));
    std::vector<Value> both;
    for (auto& v : out)
        both.push_back(makeVector(std::move(v)));
    return makeVector(std::move(both));
}

// Takes a vector or a list; nil gives no samples. Values are narrowed to float without limiting
// them to -1..1.
std::vector<float> floatsOf(const Value& v, const char* who) {
    std::vector<float> out;
    if (v.is(Type::Vector)) {
        for (const auto& x : v.as<Vector>()->items)
            out.push_back(static_cast<float>(toNumber(x, who)));
    } else {
        for (Value p = v; isCons(p); p = cdr(p))
            out.push_back(static_cast<float>(toNumber(car(p), who)));
    }
    return out;
}

Value fromArray(Args& a) {
    double t0 = a.number(0);
    double rate = positiveRate(a, 1);
    if (!a[2].is(Type::Vector) && !a[2].isNil() && !isCons(a[2]))
        a.bad(2, "a vector or a list of numbers");
    std::vector<std::vector<float>> data;
    // Only a vector of exactly two items whose first is itself a vector means stereo. A vector of
    // two numbers is a mono sound of two samples.
    if (a[2].is(Type::Vector) && a[2].as<Vector>()->items.size() == 2 &&
        a[2].as<Vector>()->items[0].is(Type::Vector)) {
        for (const auto& ch : a[2].as<Vector>()->items)
            data.push_back(floatsOf(ch, "snd-from-array"));
        // Both channels share one frame count, so unequal lengths cannot be represented.
        if (data[0].size() != data[1].size())
            fail("snd-from-array: the two channels differ in length");
    } else {
        data.push_back(floatsOf(a[2], "snd-from-array"));
    }
    // data holds at least one channel here, so data[0] exists even when the input is nil.
    size_t bytes = data.size() * data[0].size() * sizeof(float);
    charge(bytes);
    return wrap(dsp::samples(t0, rate, std::move(data)), bytes);
}

// Expects an actual Sound; PLAY therefore wraps its argument first, which also joins a vector of
// two mono sounds into one.
Value playSound(const Value& sound) {
    g_lastPlayed = sound;
    // Pending output must appear before playback holds up the interpreter.
    outFlush();
    bool finished;
    try {
        // The callback only looks at the pending key without consuming it, so that checkKeys can
        // act on it after playback has stopped.
        finished = dsp::play(sound.as<Sound>()->signal->p,
                             [] { return g_pendingKey.load(std::memory_order_relaxed) != 0; });
    } catch (const std::runtime_error& err) {
        outFreshLine();
        outText(std::string("play: cannot play: ") + err.what() + "\n");
        return Value();
    }
    // If checkKeys returns normally, an interrupted sound is still returned like a finished one.
    if (!finished)
        checkKeys();
    return sound;
}

Value play(Args& a) {
    return playSound(wrap(signalOf(a, 0)));
}

Value replay(Args&) {
    if (g_lastPlayed.isNil()) {
        outFreshLine();
        outText("r: no sound has been played yet\n");
        return Value();
    }
    return playSound(g_lastPlayed);
}

// to_chars ignores the locale, so plot files have a decimal point everywhere. If the conversion
// fails, nothing is appended.
void appendNumber(std::string& out, double d, int precision) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, precision);
    out.append(buf, ec == std::errc() ? end : buf);
}

std::string shortNumber(double d) {
    std::string s;
    appendNumber(s, d, 9);
    return s;
}

// The points of a sound: every sample of a mono sound when they are few
// enough; otherwise the frames are cut into stretches and each gives its
// lowest and highest sample, of either channel, in the order they occur, so
// the shape survives. A plot holds one line, so a stereo sound shows the
// envelope of both channels (a stretch of one frame gives its two samples).
std::vector<std::pair<double, double>> soundPoints(const dsp::SignalPtr& s, double limit,
                                                   int64_t wanted) {
    // A negative limit means no limit; otherwise only the frames within that many seconds of the
    // start count.
    int64_t count = s->span.frames;
    if (limit >= 0)
        count = std::min(count, dsp::framesOf(limit, s->span.rate));
    const int channels = s->span.channels;
    const bool everySample = channels == 1 && wanted >= count;
    std::vector<std::pair<double, double>> points;
    const double rate = s->span.rate, t0 = s->span.t0;
    // Two points per stretch, so half as many stretches as points wanted, but at least one and not
    // more than there are frames. That upper bound keeps each stretch non-empty.
    int64_t stretches =
        everySample ? count : std::clamp<int64_t>(wanted / 2, 1, std::max<int64_t>(count, 1));
    // Tests that the worst case of two points per stretch would fit, before reserving room.
    charge(static_cast<size_t>(stretches) * 2 * sizeof(points[0]));
    refund(static_cast<size_t>(stretches) * 2 * sizeof(points[0]));
    points.reserve(static_cast<size_t>(stretches) * (everySample ? 1 : 2));
    int64_t at = 0, k = 0;
    int64_t lo = 0, hi = 0, stretchEnd = 0;
    float loV = 0, hiV = 0;
    auto flush = [&] {
        auto timeOf = [&](int64_t frame) { return t0 + static_cast<double>(frame) / rate; };
        // Points come out in time order. When both extremes fall in one frame, as they can in
        // stereo, the low one goes first; when they are equal too, a single point is enough.
        if (lo < hi || (lo == hi && loV != hiV)) {
            points.emplace_back(timeOf(lo), loV);
            points.emplace_back(timeOf(hi), hiV);
        } else if (lo == hi) {
            points.emplace_back(timeOf(lo), loV);
        } else {
            points.emplace_back(timeOf(hi), hiV);
            points.emplace_back(timeOf(lo), loV);
        }
    };
    dsp::forEachBlock(
        dsp::truncated(s, count),
        [&](dsp::Block& b, int64_t n) {
            for (int64_t i = 0; i < n; ++i, ++at) {
                if (everySample) {
                    points.emplace_back(t0 + static_cast<double>(at) / rate, b.data[0][i]);
                    continue;
                }
                if (at == stretchEnd) {
                    // A stretch is flushed when the next one begins, so the last is left for the
                    // call after the loop.
                    if (at > 0)
                        flush();
                    ++k;
                    // Integer division spreads the remainder: 10 frames in 3 stretches end at 3, 6
                    // and 10. The last end equals count exactly, so no extra stretch is begun.
                    stretchEnd = k * count / stretches;
                    lo = hi = at;
                    loV = hiV = b.data[0][i];
                }
                for (int c = 0; c < channels; ++c) {
                    float v = b.data[c][i];
                    // The strict comparisons keep the first frame at which an extreme value
                    // occurs.
                    if (v < loV)
                        loV = v, lo = at;
                    if (v > hiV)
                        hiV = v, hi = at;
                }
            }
        },
        pollKeys);
    // An empty sound never began a stretch, so flushing would add a point that does not exist.
    if (!everySample && count > 0)
        flush();
    return points;
}

Value sPlot(Args& a) {
    std::vector<std::pair<double, double>> points;
    double start = 0, end = 0;
    // Stands for no limit when the argument is missing or nil.
    double limit = a.size() > 1 && !a[1].isNil() ? a.number(1) : -1;
    int64_t wanted = -1;
    if (a.size() > 2) {
        wanted = a.integer(2);
        if (wanted <= 0)
            a.bad(2, "a positive number of points");
    }
    if (isSoundArg(a[0])) {
        auto s = signalOf(a, 0);
        points = soundPoints(s, limit, wanted > 0 ? wanted : defaultPlotPoints);
        start = s->span.t0;
        end = limit >= 0 ? std::min(s->span.end(), start + limit) : s->span.end();
    } else if (a[0].isNil() || isCons(a[0])) {
        double index = 0;
        // An item is either an (x y) pair or a bare number, which takes its position in the list
        // as x. The index also advances over pairs.
        for (Value p = a[0]; isCons(p); p = cdr(p), index += 1) {
            const Value& item = car(p);
            if (isCons(item))
                points.emplace_back(toNumber(car(item), "s-plot"),
                                    toNumber(car(cdr(item)), "s-plot"));
            else
                points.emplace_back(index, toNumber(item, "s-plot"));
            // The limit is measured from the first x, and reading stops at the first point beyond
            // it, even if later ones would fall within.
            if (limit >= 0 && points.back().first > points.front().first + limit) {
                points.pop_back();
                break;
            }
        }
        if (wanted > 0 && static_cast<size_t>(wanted) < points.size()) {
            std::vector<std::pair<double, double>> picked;
            // Takes evenly spaced points without averaging: 4 out of 10 picks indices 0, 2, 5 and
            // 7.
            for (size_t i = 0; i < static_cast<size_t>(wanted); ++i)
                picked.push_back(points[i * points.size() / static_cast<size_t>(wanted)]);
            points = std::move(picked);
        }
        if (!points.empty()) {
            start = points.front().first;
            end = points.back().first;
        }
    } else {
        a.bad(0, "a sound or a list");
    }

    int k = ++g_plotCounter;
    // Plot 9 removes plot 1, which leaves 2 to 9. removeTemporaryFiles relies on this same window.
    if (k > plotFilesKept)
        std::remove(plotPath(k - plotFilesKept).c_str());
    std::string path = plotPath(k);
    outFreshLine();
    outText("s-plot: writing " + path + " ...\n");
    std::string text;
    text.reserve(points.size() * 24);
    for (const auto& [x, y] : points) {
        appendNumber(text, x, 9);
        text += ' ';
        appendNumber(text, y, 7);
        text += '\n';
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    int error = errno;
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok)
        fail("s-plot: cannot write " + path + ": " + std::strerror(error));
    outText(std::to_string(points.size()) + " points from " + shortNumber(start) + " to " +
            shortNumber(end) + "\n");
    return Value();
}

Value boolean(bool b) {
    return b ? S.t : Value();
}

// The forms that change the environment of what they evaluate. They wrap
// their body in a function for the built-ins above.
const char* const prelude = R"(
(defmacro at (time &rest body) (list '%at time (cons 'lambda (cons nil body))))
(defmacro stretch (k &rest body) (list '%stretch k (cons 'lambda (cons nil body))))
(defmacro loud (db &rest body) (list '%loud db (cons 'lambda (cons nil body))))
(defmacro transpose (steps &rest body) (list '%transpose steps (cons 'lambda (cons nil body))))
(defmacro seq (&rest exprs) (cons '%seq (mapcar (lambda (e) (list 'lambda nil e)) exprs)))
(defmacro sim (&rest exprs) (cons 'sum exprs))
)";

// Variadic so that commas in a body do not split it into several macro arguments. The function
// captures nothing, so a body can use only a and globals.
#define FN(...) []([[maybe_unused]] Args& a) -> Value { __VA_ARGS__ }

} // namespace

std::string describeSound(const Sound& s) {
    const dsp::Span& sp = s.signal->p->span;
    return "#<Sound: " + std::to_string(sp.frames) + " samples" +
           (sp.channels == 2 ? " x 2 channels" : "") + " at " + formatReal(sp.rate) + " Hz from " +
           formatReal(sp.t0) + " s>";
}

// Sounds are accepted in two forms: a Sound, or a vector of exactly two mono Sounds standing for
// the two channels.
bool isSoundArg(const Value& v) {
    if (v.is(Type::Sound))
        return true;
    if (!v.is(Type::Vector))
        return false;
    const auto& items = v.as<Vector>()->items;
    return items.size() == 2 && items[0].is(Type::Sound) && items[1].is(Type::Sound) &&
           sig(items[0]).span.channels == 1 && sig(items[1]).span.channels == 1;
}

// The common way from an argument to a signal. The lines after the check rely on bad not
// returning, since they read the argument as a vector.
dsp::SignalPtr signalOf(Args& a, size_t i) {
    if (a[i].is(Type::Sound))
        return a[i].as<Sound>()->signal->p;
    if (!isSoundArg(a[i]))
        a.bad(i, "a sound");
    const auto& items = a[i].as<Vector>()->items;
    return dsp::stereo(items[0].as<Sound>()->signal->p, items[1].as<Sound>()->signal->p);
}

// The ref belongs to this function until makeSound succeeds, hence the delete on failure. bytes is
// the sample memory already charged for the signal.
Value wrap(dsp::SignalPtr s, size_t bytes) {
    auto* ref = new dsp::SignalRef{std::move(s)};
    try {
        return makeSound(ref, bytes);
    } catch (...) {
        delete ref;
        throw;
    }
}

dsp::Span spanOf(double seconds, const char* who) {
    // The negated comparison also catches NaN, and the upper bound keeps the frame count within
    // reason.
    if (!(seconds >= 0) || seconds > 1e7)
        fail(std::string(who) + ": a duration from 0 to 10000000 seconds expected, got " +
             formatReal(seconds));
    // The span starts at 0, is mono and uses the current rate. Stretch is not applied here, so
    // seconds must already include it.
    return dsp::Span{0, g_transform.rate, 1, dsp::framesOf(seconds, g_transform.rate)};
}

// Equal temperament with step 69 at 440 Hz: 12 steps up double the frequency, so 81 gives 880 and
// 57 gives 220.
double stepToHz(double step) {
    return 440.0 * std::pow(2.0, (step - 69.0) / 12.0);
}

// Amplitude ratio, not power: 0 gives 1, 20 gives 10 and -20 gives 0.1.
double dbToLinear(double db) {
    return std::pow(10.0, db / 20.0);
}

// A parameter is either a signal or a constant. Of a stereo sound only the first channel is used.
dsp::Param paramOf(Args& a, size_t i) {
    dsp::Param p;
    if (isSoundArg(a[i]))
        p.signal = dsp::channel(signalOf(a, i), 0);
    else
        p.value = a.number(i);
    return p;
}

double soundSampleRate() {
    return g_transform.rate;
}

// Handed to the sound code as its poll callback, so long loops answer keys; whatever checkKeys
// throws ends the loop.
void pollKeys() {
    checkKeys();
}

std::string temporaryDirectory() {
    const char* dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return dir && *dir ? dir : "/tmp";
}

void removeTemporaryFiles() {
    // Covers the files sPlot has not already removed: after 9 plots these are 2 to 9. With no
    // plots the loop does not run.
    for (int k = std::max(1, g_plotCounter - plotFilesKept + 1); k <= g_plotCounter; ++k)
        std::remove(plotPath(k).c_str());
}

void initSound() {
    // As the upper argument count, -1 means no limit; the two numbers in each definition are the
    // least and the most arguments.
    const int many = -1;
    defineBuiltin("%AT", at, 2, 2);
    defineBuiltin("%STRETCH",
                  FN(return transformed(&Transform::stretch, a.number(0), false,
                                        [&] { return callThunk(a[1]); });),
                  2, 2);
    defineBuiltin("%LOUD",
                  FN(return transformed(&Transform::loud, a.number(0), true,
                                        [&] { return callThunk(a[1]); });),
                  2, 2);
    defineBuiltin("%TRANSPOSE",
                  FN(return transformed(&Transform::transpose, a.number(0), true,
                                        [&] { return callThunk(a[1]); });),
                  2, 2);
    defineBuiltin("%SEQ", seq, 0, many);
    defineBuiltin("SHIFT-TIME", shiftTime, 2, 2);
    defineBuiltin("TIMED-SEQ", timedSeq, 1, 1);
    defineBuiltin("SUM", FN(return combine(a, false);), 1, many);
    defineBuiltin("MULT", FN(return combine(a, true);), 1, many);
    defineBuiltin("SCALE", scale, 2, 2);
    defineBuiltin("STEP-TO-HZ", FN(return makeReal(stepToHz(a.number(0)));), 1, 1);
    // Inverse of STEP-TO-HZ: 880 gives 81. Zero, negative numbers and NaN have no usable logarithm
    // and are refused.
    defineBuiltin("HZ-TO-STEP",
                  FN(double f = a.number(0); if (!(f > 0)) a.bad(0, "a positive frequency");
                     return makeReal(69 + 12 * std::log2(f / 440));),
                  1, 1);
    defineBuiltin("DB-TO-LINEAR", FN(return makeReal(dbToLinear(a.number(0)));), 1, 1);
    defineBuiltin("LINEAR-TO-DB",
                  FN(double x = a.number(0); if (!(x > 0)) a.bad(0, "a positive level");
                     return makeReal(20 * std::log10(x));),
                  1, 1);
    // Affects sounds made later; existing ones keep the rate in their span.
    defineBuiltin("SET-SOUND-SRATE", FN(g_transform.rate = positiveRate(a, 0); return a[0];), 1, 1);
    defineBuiltin("FORCE-SRATE",
                  FN(double r = positiveRate(a, 0); return wrap(dsp::atRate(signalOf(a, 1), r));),
                  2, 2);
    // The same operation as FORCE-SRATE with the arguments the other way round.
    defineBuiltin("RESAMPLE",
                  FN(double r = positiveRate(a, 1); return wrap(dsp::atRate(signalOf(a, 0), r));),
                  2, 2);
    defineBuiltin("S-SAVE", sSave, 2, many);
    defineBuiltin("S-READ", sRead, 1, 1);
    defineBuiltin("PEAK", peak, 1, 2);
    defineBuiltin("SND-FETCH-ARRAY", fetchArray, 1, 3);
    defineBuiltin("SND-FROM-ARRAY", fromArray, 3, 3);
    defineBuiltin("PLAY", play, 1, 1);
    defineBuiltin("R", replay, 0, 0, true);
    defineBuiltin("S-PLOT", sPlot, 1, 3);
    defineBuiltin("SOUNDP", FN(return boolean(isSoundArg(a[0]));), 1, 1);
    defineBuiltin("SND-SRATE", FN(return makeReal(signalOf(a, 0)->span.rate);), 1, 1);
    defineBuiltin("SND-T0", FN(return makeReal(signalOf(a, 0)->span.t0);), 1, 1);
    defineBuiltin("SND-LENGTH", FN(return Value::fix(signalOf(a, 0)->span.frames);), 1, 1);
    defineBuiltin("SND-CHANNELS", FN(return Value::fix(signalOf(a, 0)->span.channels);), 1, 1);
    initSoundSources();
    // The macros expand to calls of the built-ins defined above, and their own definitions are
    // evaluated form by form at startup.
    StringSource src(prelude);
    Reader reader(src);
    for (Value form; reader.read(form);)
        eval(form, Value());
}

} // namespace sorvane
