/*
 * Gathers output text in one string buffer, widening '\n' to CR LF, and hands it to descriptor 1
 * in batches. outText takes the text in and notes whether it ended a line, which outFreshLine uses
 * to avoid a blank line. Text stays in the buffer until outText finds a size or time limit passed,
 * or outFlush is called.
 */
#include "output.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <unistd.h>

namespace sorvane {

namespace {

std::string g_buffer;
bool g_lineStart = true;
std::chrono::steady_clock::time_point g_lastFlush;

void writeAll(const char* p, size_t n) {
    while (n > 0) {
        // A write may take only part of the bytes, so p and n move on by what was accepted.
        ssize_t k = ::write(1, p, n);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            std::_Exit(0); // nobody is reading any more
        p += k;
        n -= static_cast<size_t>(k);
    }
}

} // namespace

void outFlush() {
    if (!g_buffer.empty())
        writeAll(g_buffer.data(), g_buffer.size());
    g_buffer.clear();
    g_lastFlush = std::chrono::steady_clock::now();
}

void outText(const std::string& text) {
    bool lineEnded = false;
    for (char c : text) {
        if (c == '\n') {
            g_buffer += "\r\n";
            lineEnded = true;
        } else {
            g_buffer += c;
        }
    }
    // Empty text leaves the flag as it was.
    if (!text.empty())
        g_lineStart = text.back() == '\n';
    // Progress output of a long computation shows up while it runs.
    if (g_buffer.size() > 65536 || (lineEnded && std::chrono::steady_clock::now() - g_lastFlush >
                                                     std::chrono::milliseconds(20)))
        outFlush();
}

void outFreshLine() {
    if (!g_lineStart)
        outText("\n");
}

void outError(const std::string& message) {
    outFreshLine();
    outText("error: " + message + "\n");
}

void outAtLineStart() {
    g_lineStart = true;
}
bool outIsAtLineStart() {
    return g_lineStart;
}

} // namespace sorvane
