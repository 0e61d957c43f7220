#include "player.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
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
            if (stream_)
                Pa_AbortStream(stream_);
            aborted_ = stream_ != nullptr;
            return success();
        }
        return failure("an unknown request", paNoError);
    }

    // After the answer: a stream silenced by Abort is closed once the
    // interpreter knows it is silent, which is what it waits for.
    void tidy() {
        if (aborted_)
            close();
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
        aborted_ = false;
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
    bool aborted_ = false;
    bool ready_ = false;
};

// A PulseAudio server (or one that speaks its protocol) is there to play to.
bool pulseServerPresent() {
    const char* server = std::getenv("PULSE_SERVER");
    if (server && *server)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string socket =
        runtime && *runtime ? std::string(runtime) : "/run/user/" + std::to_string(::getuid());
    struct stat st {};
    return ::stat((socket + "/pulse/native").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

} // namespace

} // namespace sorvane::dsp

// The audio library opens a JACK client while it looks for devices, both for
// its own JACK interface and through the ALSA plugin for JACK. That takes a
// shared lock of JACK's, which stays taken if the process is killed
// meanwhile, and then every later search waits on it. Where a PulseAudio
// server is there to play to, the player does without JACK: this definition
// comes before the library's, and answers that no JACK server runs.
// Elsewhere it hands the call on to the library.
extern "C" void* jack_client_open(const char* name, int options, int* status, ...) {
    constexpr int failure = 0x01, serverFailed = 0x10;
    if (sorvane::dsp::pulseServerPresent()) {
        if (status)
            *status = failure | serverFailed;
        return nullptr;
    }
    // The options that take a further string, in the order they are read.
    constexpr int withString[] = {0x04, 0x08, 0x10, 0x20};
    const char* extra[4] = {};
    va_list ap;
    va_start(ap, status);
    for (int k = 0, i = 0; k < 4; ++k)
        if (options & withString[k])
            extra[i++] = va_arg(ap, const char*);
    va_end(ap);
    using Open = void* (*)(const char*, int, int*, ...);
    static const auto next = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "jack_client_open"));
    if (!next) {
        if (status)
            *status = failure;
        return nullptr;
    }
    return next(name, options, status, extra[0], extra[1], extra[2], extra[3]);
}

namespace sorvane::dsp {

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
        output.tidy();
    }
    return 0;
}

} // namespace sorvane::dsp
