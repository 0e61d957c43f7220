#include "playback.h"

#include "player.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace sorvane::dsp {

namespace {

using Clock = std::chrono::steady_clock;

// Whether this program starts players (startPlayer was called).
bool g_playerWanted = false;
pid_t g_pid = -1;
int g_socket = -1;
SharedRing* g_ring = nullptr;
// Replies to requests whose answer was not waited for (a play stopped while
// the player was busy); they are read before the next request.
int g_owed = 0;

// The player has gone (its end of the socket is closed): it is reaped.
void forget() {
    if (g_socket >= 0)
        ::close(g_socket);
    if (g_ring)
        ::munmap(g_ring, sizeof(SharedRing));
    if (g_pid > 0)
        ::waitpid(g_pid, nullptr, 0);
    g_socket = -1;
    g_ring = nullptr;
    g_pid = -1;
    g_owed = 0;
}

bool spawn() {
    if (!g_playerWanted)
        return false;
    int ring = ::memfd_create("sorvane-ring", MFD_CLOEXEC);
    if (ring < 0)
        return false;
    void* at = MAP_FAILED;
    if (::ftruncate(ring, sizeof(SharedRing)) == 0)
        at = ::mmap(nullptr, sizeof(SharedRing), PROT_READ | PROT_WRITE, MAP_SHARED, ring, 0);
    int pair[2];
    if (at == MAP_FAILED || ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        if (at != MAP_FAILED)
            ::munmap(at, sizeof(SharedRing));
        ::close(ring);
        return false;
    }
    g_ring = new (at) SharedRing;
    // This program's own file, which runs as the player with --player.
    const char* argv[] = {"sorvane", "--player", nullptr};
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe after fork until exec. The two descriptors
        // move out of the way first, in case either already sits on 3 or 4.
        int socket = ::fcntl(pair[1], F_DUPFD, 10), memory = ::fcntl(ring, F_DUPFD, 10);
        int null = ::open("/dev/null", O_RDWR);
        if (socket < 0 || memory < 0 || null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 ||
            ::dup2(null, 2) < 0 || ::dup2(socket, playerSocketFd) < 0 ||
            ::dup2(memory, playerRingFd) < 0)
            ::_exit(127);
        if (::syscall(SYS_close_range, playerRingFd + 1, UINT_MAX, 0) != 0)
            for (int fd = playerRingFd + 1; fd < 1024; ++fd)
                ::close(fd);
        // A Ctrl+C meant for the interpreter must not end the player in the
        // middle of its device search, which could leave a sound server's
        // shared lock taken.
        ::sigaction(SIGINT, &ignore, nullptr);
        ::execv("/proc/self/exe", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(pair[1]);
    ::close(ring);
    if (pid < 0) {
        ::close(pair[0]);
        ::munmap(at, sizeof(SharedRing));
        g_ring = nullptr;
        return false;
    }
    g_pid = pid;
    g_socket = pair[0];
    return true;
}

enum class Outcome { Answered, Stopped, Gone };

// Waits for the next reply; stop (when given) is polled every 2 ms.
Outcome waitReply(PlayerReply& r, const std::function<bool()>* stop,
                  std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        pollfd p{g_socket, POLLIN, 0};
        int ready = ::poll(&p, 1, 2);
        if (ready > 0)
            return ::recv(g_socket, &r, sizeof r, 0) == static_cast<ssize_t>(sizeof r)
                       ? Outcome::Answered
                       : Outcome::Gone;
        if (ready < 0 && errno != EINTR)
            return Outcome::Gone;
        if ((stop && (*stop)()) || Clock::now() >= deadline)
            return Outcome::Stopped;
    }
}

// Reads the answers owed; the last one read is left in r. A player that
// has gone is forgotten.
Outcome drain(PlayerReply& r, const std::function<bool()>* stop,
              std::chrono::milliseconds timeout) {
    while (g_owed > 0) {
        Outcome o = waitReply(r, stop, timeout);
        if (o == Outcome::Gone)
            forget();
        if (o != Outcome::Answered)
            return o;
        --g_owed;
    }
    return Outcome::Answered;
}

bool post(PlayerRequest::Op op, int channels = 1, double rate = 44100) {
    PlayerRequest q;
    q.op = op;
    q.channels = channels;
    q.rate = rate;
    if (::send(g_socket, &q, sizeof q, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof q)) {
        forget();
        return false;
    }
    ++g_owed;
    return true;
}

constexpr auto forever = std::chrono::hours(24);

// Sends a request and waits for its answer, after the answers still owed.
Outcome ask(PlayerRequest::Op op, PlayerReply& r, const std::function<bool()>& stop,
            int channels = 1, double rate = 44100) {
    if (g_socket < 0)
        return Outcome::Gone;
    Outcome o = drain(r, &stop, forever);
    if (o != Outcome::Answered)
        return o;
    if (!post(op, channels, rate))
        return Outcome::Gone;
    return drain(r, &stop, forever);
}

// Silences the stream now; its answer is waited for briefly, else owed.
void abortStream() {
    PlayerReply r;
    if (g_socket >= 0 && post(PlayerRequest::Abort))
        drain(r, nullptr, std::chrono::milliseconds(100));
}

std::runtime_error noPlayer() {
    return std::runtime_error("the audio player could not be started");
}

// Whether a play goes on after the answer to a request: Break stops it, and a
// player that has gone is an error.
bool goesOn(Outcome outcome) {
    if (outcome == Outcome::Gone)
        throw noPlayer();
    return outcome == Outcome::Answered;
}

} // namespace

void startPlayer() {
    g_playerWanted = true;
    spawn();
}

bool play(const SignalPtr& s, const std::function<bool()>& stop) {
    const int channels = s->span.channels;
    PlayerReply r;
    // The ring is written only while no stream of the player reads it: the
    // answers owed (the abort of a stopped play among them) come first. A
    // player that has gone is started again.
    if (g_socket >= 0 && drain(r, &stop, forever) == Outcome::Stopped)
        return false;
    // A player found gone (it died) is started once more.
    Outcome opened = Outcome::Gone;
    for (int attempt = 0; attempt < 2 && opened == Outcome::Gone; ++attempt) {
        if (g_socket < 0 && !spawn())
            throw noPlayer();
        g_ring->written = 0;
        g_ring->played = 0;
        g_ring->channels = channels;
        opened = ask(PlayerRequest::Open, r, stop, channels, s->span.rate);
    }
    if (!goesOn(opened)) {
        abortStream();
        return false;
    }
    if (!r.ok)
        throw std::runtime_error(r.text);
    struct Silencer {
        ~Silencer() { abortStream(); }
    } silencer;
    SharedRing& ring = *g_ring;

    auto reader = s->open();
    Block b;
    int64_t left = s->span.frames;
    auto push = [&] {
        int64_t n = std::min(blockFrames, left);
        reader->read(b.out(), n);
        uint64_t at = ring.written.load();
        for (int64_t i = 0; i < n; ++i) {
            size_t k = static_cast<size_t>((at + static_cast<uint64_t>(i)) % SharedRing::capacity) *
                       static_cast<size_t>(channels);
            for (int c = 0; c < channels; ++c)
                ring.data[k + static_cast<size_t>(c)] = b.data[c][i];
        }
        ring.written.fetch_add(static_cast<uint64_t>(n));
        left -= n;
    };
    // A short head start, then the stream runs while the rest is computed.
    for (int k = 0; k < 4 && left > 0; ++k)
        push();
    const double latency = r.latency;
    if (!goesOn(ask(PlayerRequest::Start, r, stop)))
        return false;
    if (!r.ok)
        throw std::runtime_error(r.text);
    // Stopping a stream waits for buffers deep in the sound server, which
    // can take half a second: the end is instead the last frame handed over
    // plus the output latency, and then the stream is cut.
    const auto tail = std::chrono::duration<double>(std::min(0.5, latency) + 0.01);
    Clock::time_point drained{};
    for (;;) {
        if (stop())
            return false;
        if (left > 0 && ring.space() >= static_cast<size_t>(blockFrames)) {
            push();
            continue;
        }
        if (left == 0 && ring.filled() == 0) {
            auto now = Clock::now();
            if (drained == Clock::time_point{})
                drained = now;
            else if (now - drained >= tail)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace sorvane::dsp
