#include "player.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <portaudio.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::dsp {

namespace {

int callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
             PaStreamCallbackFlags, void* user) {
    auto* ring = static_cast<SharedRing*>(user);
    auto* out = static_cast<float*>(output);
    const auto ch = static_cast<size_t>(ring->channels);
    size_t have = std::min<size_t>(frames, ring->filled());
    uint64_t from = ring->played.load();
    for (size_t i = 0; i < have; ++i) {
        size_t at = static_cast<size_t>((from + i) % SharedRing::capacity) * ch;
        for (size_t c = 0; c < ch; ++c)
            out[i * ch + c] = ring->data[at + c];
    }
    std::fill(out + have * ch, out + frames * ch, 0.0f);
    ring->played.fetch_add(have);
    return paContinue;
}

// The library stays initialised once it has found a device; while there is
// none it is started afresh at each request, so a sound server that appears
// later is found.
class Output {
public:
    explicit Output(SharedRing* ring) : ring_(ring) { ready(); }
    ~Output() {
        close();
        if (ready_)
            Pa_Terminate();
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    PlayerReply handle(const PlayerRequest& q) {
        switch (q.op) {
        case PlayerRequest::Open:
            return open(q);
        case PlayerRequest::Start: {
            PaError e = stream_ ? Pa_StartStream(stream_) : paBadStreamPtr;
            return e == paNoError ? success() : failure("the audio device cannot start: ", e);
        }
        case PlayerRequest::Abort:
            close();
            return success();
        }
        return failure("an unknown request", paNoError);
    }

private:
    bool ready() {
        if (ready_)
            return true;
        if (Pa_Initialize() != paNoError)
            return false;
        if (Pa_GetDefaultOutputDevice() == paNoDevice) {
            Pa_Terminate();
            return false;
        }
        return ready_ = true;
    }

    PlayerReply open(const PlayerRequest& q) {
        close();
        if (!ready())
            return failure("there is no audio output device (is a sound server running?)",
                           paNoError);
        PaStreamParameters p{};
        p.device = Pa_GetDefaultOutputDevice();
        p.channelCount = q.channels;
        p.sampleFormat = paFloat32;
        p.suggestedLatency = std::max(0.02, Pa_GetDeviceInfo(p.device)->defaultLowOutputLatency);
        PaError e = Pa_OpenStream(&stream_, nullptr, &p, q.rate, 256, paClipOff, callback, ring_);
        if (e != paNoError) {
            stream_ = nullptr;
            return failure("the audio device cannot be opened: ", e);
        }
        PlayerReply r = success();
        r.latency = Pa_GetStreamInfo(stream_)->outputLatency;
        return r;
    }

    void close() {
        if (!stream_)
            return;
        Pa_AbortStream(stream_);
        Pa_CloseStream(stream_);
        stream_ = nullptr;
    }

    static PlayerReply success() {
        PlayerReply r;
        r.ok = 1;
        return r;
    }

    static PlayerReply failure(const char* what, PaError e) {
        PlayerReply r;
        std::snprintf(r.text, sizeof r.text, "%s%s", what,
                      e == paNoError ? "" : Pa_GetErrorText(e));
        return r;
    }

    SharedRing* ring_;
    PaStream* stream_ = nullptr;
    bool ready_ = false;
};

} // namespace

int runPlayer() {
    struct stat st {};
    if (::fstat(playerSocketFd, &st) != 0 || !S_ISSOCK(st.st_mode) ||
        ::fstat(playerRingFd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(SharedRing)))
        return 2;
    void* at =
        ::mmap(nullptr, sizeof(SharedRing), PROT_READ | PROT_WRITE, MAP_SHARED, playerRingFd, 0);
    if (at == MAP_FAILED)
        return 2;
    Output output(static_cast<SharedRing*>(at));
    PlayerRequest q;
    while (::recv(playerSocketFd, &q, sizeof q, 0) == static_cast<ssize_t>(sizeof q)) {
        PlayerReply r = output.handle(q);
        if (::send(playerSocketFd, &r, sizeof r, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof r))
            break;
    }
    return 0;
}

} // namespace sorvane::dsp
