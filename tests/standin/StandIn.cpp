// A stand-in for the Sorvane interpreter, for tests and benchmarks. It speaks
// the interpreter's protocol (prompt "> ", input lines ended by CR LF, keys on
// the descriptor named in SORVANE_KEY_FD) and does what its input asks:
//
//   print TEXT        writes TEXT (with \r \n \\ \xHH escapes), no prompt
//   flood LEN TOTAL   writes TOTAL bytes of LEN-character lines ended by LF,
//                     the last one "end", then the prompt
//   repeat N TEXT     writes TEXT (escapes as for print) N times, each "#" in
//                     it replaced by the count so far, then the prompt
//   exitwith TEXT     writes TEXT, then exits
//   crash             dies of SIGKILL
//   stall             stops reading its input until key 1 arrives
//   fds               lists its open descriptors
//   info              its process, session and group ids, key descriptor and
//                     where its standard error goes
//   spawn             starts a sleeping child in its group, prints its id
//   plot N T1         writes N points of a sine from 0 to T1 seconds to a new
//                     data file in its folder and announces it as s-plot does
//   (s-plot EXPR)     the same with 200 points, up to the last number in EXPR
//                     when EXPR holds two or more numbers, else up to 1
//   anything else     read as Lisp input: the prompt again once every
//                     parenthesis opened is closed
//
// Key 2 makes it exit. With SORVANE_STANDIN_LOG set to a directory it records
// every byte of its input in stdin.bin and every key in keys.bin there, and
// its process id in standin.pid.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <numbers>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int inputLog = -1;
int keyLog = -1;

void WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            std::_Exit(3);
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void Out(const std::string& text) {
    WriteAll(STDOUT_FILENO, text.data(), text.size());
}

void Prompt() {
    Out("> ");
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        if (c == 'r') {
            out += '\r';
        } else if (c == 'n') {
            out += '\n';
        } else if (c == 'x' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

void Flood(size_t lineLength, size_t total) {
    std::string line(lineLength, 'x');
    for (size_t i = 0; i < lineLength; ++i)
        line[i] = static_cast<char>('a' + i % 26);
    line += '\n';
    size_t lines = total / line.size();
    std::string block;
    size_t perBlock = (1u << 20) / line.size() + 1;
    for (size_t i = 0; i < perBlock; ++i)
        block += line;
    size_t written = 0;
    while (lines - written > perBlock) {
        WriteAll(STDOUT_FILENO, block.data(), block.size());
        written += perBlock;
    }
    for (; written + 1 < lines; ++written)
        WriteAll(STDOUT_FILENO, line.data(), line.size());
    Out("end\n");
    Prompt();
}

void Repeat(size_t count, const std::string& text) {
    std::string block;
    for (size_t i = 0; i < count; ++i) {
        for (char c : text)
            block += c == '#' ? std::to_string(i) : std::string(1, c);
        if (block.size() >= (1u << 16)) {
            Out(block);
            block.clear();
        }
    }
    Out(block);
    Prompt();
}

std::string OpenFds() {
    std::string list;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return "?";
    int own = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd == own || fd == inputLog || fd == keyLog)
            continue;
        list += std::string(list.empty() ? "" : " ") + entry->d_name;
    }
    closedir(dir);
    return list;
}

std::string StderrTarget() {
    char target[256] = {};
    ssize_t size = readlink("/proc/self/fd/2", target, sizeof target - 1);
    return size > 0 ? std::string(target, static_cast<size_t>(size)) : std::string("none");
}

// Writes a data file of X Y pairs and the two lines that announce it.
void Plot(int points, double end) {
    static int plots = 0;
    char folder[4096] = {};
    if (getcwd(folder, sizeof folder - 1) == nullptr)
        std::_Exit(3);
    std::string path = std::string(folder) + "/plot" + std::to_string(++plots) + ".dat";
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        std::_Exit(3);
    for (int i = 0; i < points; ++i) {
        double x = points > 1 ? end * i / (points - 1) : 0.0;
        std::fprintf(file, "%.9g %.9g\n", x, std::sin(2 * std::numbers::pi * 5 * x / end));
    }
    std::fclose(file);
    char count[128];
    std::snprintf(count, sizeof count, "%d points from 0 to %g\r\n", points, end);
    Out("s-plot: writing " + path + " ...\r\n" + count);
}

// The numbers in an expression such as (osc 60 0.01), in order.
std::vector<double> Numbers(const std::string& text) {
    std::vector<double> numbers;
    for (size_t i = 0; i < text.size(); ++i) {
        bool starts = std::isdigit(static_cast<unsigned char>(text[i])) &&
                      (i == 0 || std::strchr(" (\t", text[i - 1]) != nullptr);
        if (!starts)
            continue;
        char* end = nullptr;
        numbers.push_back(std::strtod(text.c_str() + i, &end));
        i = static_cast<size_t>(end - text.c_str());
    }
    return numbers;
}

int depth = 0;

// Returns false when reading stdin should pause.
bool Run(const std::string& line, int keyFd) {
    if (depth == 0 && line.rfind("(s-plot ", 0) == 0) {
        std::vector<double> numbers = Numbers(line);
        Plot(200, numbers.size() >= 2 ? numbers.back() : 1.0);
        Prompt();
        return true;
    }
    if (depth > 0 || (!line.empty() && line[0] == '(')) {
        for (char c : line)
            depth += c == '(' ? 1 : (c == ')' ? -1 : 0);
        if (depth <= 0) {
            depth = 0;
            Prompt();
        }
        return true;
    }
    std::string word = line.substr(0, line.find(' '));
    std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : std::string();
    if (word == "print") {
        Out(Unescape(rest));
    } else if (word == "flood") {
        size_t length = std::strtoul(rest.c_str(), nullptr, 10);
        size_t total = std::strtoul(rest.substr(rest.find(' ') + 1).c_str(), nullptr, 10);
        Flood(length, total);
    } else if (word == "repeat") {
        Repeat(std::strtoul(rest.c_str(), nullptr, 10), Unescape(rest.substr(rest.find(' ') + 1)));
    } else if (word == "exitwith") {
        Out(Unescape(rest));
        std::_Exit(0);
    } else if (word == "plot") {
        int points = std::atoi(rest.c_str());
        Plot(points, std::strtod(rest.substr(rest.find(' ') + 1).c_str(), nullptr));
        Prompt();
    } else if (word == "crash") {
        kill(getpid(), SIGKILL);
    } else if (word == "stall") {
        Out("stalled\n");
        Prompt();
        return false;
    } else if (word == "fds") {
        Out(OpenFds() + "\n");
        Prompt();
    } else if (word == "info") {
        Out("pid=" + std::to_string(getpid()) + " sid=" + std::to_string(getsid(0)) +
            " pgid=" + std::to_string(getpgrp()) + " key=" + std::to_string(keyFd) +
            " stderr=" + StderrTarget() + "\n");
        Prompt();
    } else if (word == "spawn") {
        pid_t child = fork();
        if (child == 0) {
            for (int fd = 0; fd < 4; ++fd)
                close(fd);
            for (;;)
                pause();
        }
        Out(std::to_string(child) + "\n");
        Prompt();
    } else {
        Prompt();
    }
    return true;
}

} // namespace

int main() {
    if (const char* dir = std::getenv("SORVANE_STANDIN_LOG")) {
        inputLog = open((std::string(dir) + "/stdin.bin").c_str(),
                        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        keyLog = open((std::string(dir) + "/keys.bin").c_str(),
                      O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        std::string pid = std::to_string(getpid()) + "\n";
        int pidFile = open((std::string(dir) + "/standin.pid").c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (pidFile >= 0) {
            WriteAll(pidFile, pid.data(), pid.size());
            close(pidFile);
        }
    }
    const char* keyVariable = std::getenv("SORVANE_KEY_FD");
    int keyFd = keyVariable != nullptr ? std::atoi(keyVariable) : -1;
    Prompt();
    std::string pending;
    bool reading = true;
    char buffer[65536];
    for (;;) {
        pollfd fds[2] = {{reading ? STDIN_FILENO : -1, POLLIN, 0}, {keyFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 2;
        }
        if (fds[1].revents != 0) {
            ssize_t count = read(keyFd, buffer, sizeof buffer);
            if (count <= 0) {
                keyFd = -1;
            } else {
                if (keyLog >= 0)
                    WriteAll(keyLog, buffer, static_cast<size_t>(count));
                for (ssize_t i = 0; i < count; ++i) {
                    if (buffer[i] == 1)
                        reading = true;
                    if (buffer[i] == 2)
                        return 0;
                }
            }
        }
        if (fds[0].revents != 0) {
            ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
            if (count <= 0)
                return 0;
            if (inputLog >= 0)
                WriteAll(inputLog, buffer, static_cast<size_t>(count));
            pending.append(buffer, static_cast<size_t>(count));
        }
        size_t end;
        while (reading && (end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            reading = Run(line, keyFd);
        }
    }
}
