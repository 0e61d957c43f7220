// The player: a process of its own (this program started again with
// --player) that holds the audio library. It looks for the output device as
// soon as it starts, so the first play finds it ready, and the library's
// memory, threads and probing stay out of the interpreter. The interpreter
// sends it requests on a socket and hands it the samples through a ring in
// memory both processes map.
#pragma once

#include "signal.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace sorvane::dsp {

// Interleaved frames from the interpreter to the audio callback.
struct SharedRing {
    static constexpr size_t capacity = 16384; // frames
    std::atomic<uint64_t> written{0}, played{0};
    int32_t channels = 1;
    float data[capacity * maxChannels];
    size_t filled() const { return written.load() - played.load(); }
    size_t space() const { return capacity - filled(); }
};
static_assert(std::atomic<uint64_t>::is_always_lock_free);

struct PlayerRequest {
    enum Op : int32_t { Open, Start, Abort } op = Open;
    int32_t channels = 1;
    double rate = 44100;
};

struct PlayerReply {
    int32_t ok = 0;
    double latency = 0; // seconds, of an opened stream
    char text[240] = {};
};

// The file descriptors the player finds its socket and its ring on.
constexpr int playerSocketFd = 3;
constexpr int playerRingFd = 4;

// The player's whole life: answers requests until the socket closes.
// Returns the process's exit status.
int runPlayer();

} // namespace sorvane::dsp
