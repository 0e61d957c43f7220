#include "playback.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <portaudio.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace sorvane::dsp {

namespace {

// Interleaved frames from the computing thread to the audio callback.
struct Ring {
    std::vector<float> data;
    size_t capacity; // frames
    int channels;
    std::atomic<size_t> written{0}, played{0};
    Ring(size_t frames, int ch)
        : data(frames * static_cast<size_t>(ch)), capacity(frames), channels(ch) {}
    size_t space() const { return capacity - (written.load() - played.load()); }
    size_t filled() const { return written.load() - played.load(); }
};

int callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
             PaStreamCallbackFlags, void* user) {
    auto* ring = static_cast<Ring*>(user);
    auto* out = static_cast<float*>(output);
    const auto ch = static_cast<size_t>(ring->channels);
    size_t have = std::min<size_t>(frames, ring->filled());
    size_t from = ring->played.load();
    for (size_t i = 0; i < have; ++i) {
        size_t at = ((from + i) % ring->capacity) * ch;
        for (size_t c = 0; c < ch; ++c)
            out[i * ch + c] = ring->data[at + c];
    }
    std::fill(out + have * ch, out + frames * ch, 0.0f);
    ring->played.fetch_add(have);
    return paContinue;
}

std::string reason(PaError e) {
    return Pa_GetErrorText(e);
}

// The audio libraries below PortAudio report every device they probe on
// the standard error; while probing, it goes to /dev/null.
struct QuietErrors {
    int saved = ::dup(2);
    QuietErrors() {
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 2);
            ::close(null);
        }
    }
    ~QuietErrors() {
        if (saved >= 0) {
            ::dup2(saved, 2);
            ::close(saved);
        }
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
};

// The library stays initialised once it has found a device; while there is
// none it is started afresh at each attempt, so a sound server that appears
// later is found.
std::mutex g_initMutex;
bool g_ready = false;

bool tryInit() {
    std::lock_guard<std::mutex> lock(g_initMutex);
    if (g_ready)
        return true;
    QuietErrors quiet;
    if (Pa_Initialize() != paNoError)
        return false;
    if (Pa_GetDefaultOutputDevice() == paNoDevice) {
        Pa_Terminate();
        return false;
    }
    g_ready = true;
    return true;
}

void ensureDevice() {
    if (!tryInit())
        throw std::runtime_error("there is no audio output device (is a sound server running?)");
}

} // namespace

void prepareOutput() {
    std::thread([] { tryInit(); }).detach();
}

bool play(const SignalPtr& s, const std::function<bool()>& stop) {
    ensureDevice();
    const int channels = s->span.channels;
    Ring ring(16384, channels);
    PaStreamParameters p{};
    p.device = Pa_GetDefaultOutputDevice();
    p.channelCount = channels;
    p.sampleFormat = paFloat32;
    p.suggestedLatency = std::max(0.02, Pa_GetDeviceInfo(p.device)->defaultLowOutputLatency);
    PaStream* stream = nullptr;
    PaError e;
    {
        QuietErrors quiet;
        e = Pa_OpenStream(&stream, nullptr, &p, s->span.rate, 256, paClipOff, callback, &ring);
    }
    if (e != paNoError)
        throw std::runtime_error("the audio device cannot be opened: " + reason(e));
    struct Closer {
        PaStream* s;
        ~Closer() { Pa_CloseStream(s); }
    } closer{stream};

    auto reader = s->open();
    Block b;
    int64_t left = s->span.frames;
    auto push = [&] {
        int64_t n = std::min(blockFrames, left);
        reader->read(b.out(), n);
        size_t at = ring.written.load();
        for (int64_t i = 0; i < n; ++i) {
            size_t k =
                ((at + static_cast<size_t>(i)) % ring.capacity) * static_cast<size_t>(channels);
            for (int c = 0; c < channels; ++c)
                ring.data[k + static_cast<size_t>(c)] = b.data[c][i];
        }
        ring.written.fetch_add(static_cast<size_t>(n));
        left -= n;
    };
    // A short head start, then the stream runs while the rest is computed.
    for (int k = 0; k < 4 && left > 0; ++k)
        push();
    if ((e = Pa_StartStream(stream)) != paNoError)
        throw std::runtime_error("the audio device cannot start: " + reason(e));
    // Stopping a stream waits for buffers deep in the sound server, which
    // can take half a second: the end is instead the last frame handed over
    // plus the output latency, and then the stream is cut.
    const auto latency = std::chrono::duration<double>(
        std::min(0.5, Pa_GetStreamInfo(stream)->outputLatency) + 0.01);
    std::chrono::steady_clock::time_point drained{};
    for (;;) {
        if (stop()) {
            Pa_AbortStream(stream);
            return false;
        }
        if (left > 0 && ring.space() >= static_cast<size_t>(blockFrames)) {
            push();
            continue;
        }
        if (left == 0 && ring.filled() == 0) {
            auto now = std::chrono::steady_clock::now();
            if (drained == std::chrono::steady_clock::time_point{})
                drained = now;
            else if (now - drained >= latency)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Pa_AbortStream(stream);
    return true;
}

} // namespace sorvane::dsp
