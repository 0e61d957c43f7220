// sorvane: the Sorvane interpreter. Reads forms from standard input, prints
// with CR LF line ends, and takes Break and Top keys from the key channel.
#include "eval.h"
#include "repl.h"
#include "sound/playback.h"
#include "sound/player.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

int g_wakePipe[2] = {-1, -1};
int g_status = 0;

void onInterrupt(int) {
    int none = 0;
    sorvane::g_pendingKey.compare_exchange_strong(none, 7);
    char wake = 'i';
    [[maybe_unused]] ssize_t w = ::write(g_wakePipe[1], &wake, 1);
}

void* evaluatorThread(void* size) {
    sorvane::g_stackBase = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    // Keep a margin for the frames between two depth checks.
    sorvane::g_stackSize = *static_cast<size_t*>(size) - (size_t{8} << 20);
    g_status = sorvane::runSession(g_wakePipe[0]);
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--player") == 0)
        return sorvane::dsp::runPlayer();
    // Before any other thread: the player is forked from this one.
    sorvane::dsp::startPlayer();
    std::signal(SIGPIPE, SIG_IGN);
    if (::pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_wakePipe[0] = g_wakePipe[1] = -1;
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sorvane::startKeyChannel(g_wakePipe[1]);

    // Deep recursion needs a deep stack: the evaluator runs on a thread of its
    // own with a large one, reserved but committed only as it is used.
    for (size_t size : {size_t{1} << 30, size_t{256} << 20, size_t{64} << 20}) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, size);
        pthread_t thread;
        bool started = pthread_create(&thread, &attr, evaluatorThread, &size) == 0;
        pthread_attr_destroy(&attr);
        if (started) {
            if (size < (size_t{1} << 30))
                sorvane::g_maxDepth = static_cast<int>(size >> 14);
            pthread_join(thread, nullptr);
            std::_Exit(g_status);
        }
    }
    return sorvane::runSession(g_wakePipe[0]);
}
