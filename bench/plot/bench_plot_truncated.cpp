// A plot file another program shortens while the plot reads it: the read runs
// in a child process, so that a signal would show as the child's end instead
// of ending the benchmark. Measured beside the read of the same file left
// whole: whether a signal came, the points read and the time taken.
//
//   bench_plot_truncated [POINTS [DELAY_MS]]   (default: 10000000 and 150)
#include "AppError.h"
#include "PlotData.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

void WriteFile(const std::string& path, int points) {
    FILE* file = std::fopen(path.c_str(), "w");
    for (int i = 0; i < points; ++i)
        std::fprintf(file, "%d.5 %d.25\n", i, i % 1000);
    std::fclose(file);
}

struct ReadResult {
    int signal = 0; // the signal that ended the read, 0 for none
    long long points = -1;
    double seconds = 0;
};

// Reads the file in a child; with truncateAfterMs >= 0 a thread of the child
// cuts the file to a tenth of its size that long after the read began.
ReadResult ReadInChild(const std::string& path, int points, int truncateAfterMs) {
    int result[2];
    if (pipe(result) != 0)
        return {};
    QElapsedTimer clock;
    clock.start();
    const pid_t child = fork();
    if (child == 0) {
        close(result[0]);
        std::thread cutter;
        if (truncateAfterMs >= 0) {
            cutter = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(truncateAfterMs));
                struct stat file {};
                stat(path.c_str(), &file);
                [[maybe_unused]] int cut = truncate(path.c_str(), file.st_size / 10);
            });
        }
        long long read = -2;
        try {
            read = static_cast<long long>(
                sorvide::plot::readPlotFile(QString::fromStdString(path), points).x.size());
        } catch (const sorvide::shell::AppError&) {
        }
        if (cutter.joinable())
            cutter.join();
        [[maybe_unused]] ssize_t written = write(result[1], &read, sizeof read);
        _exit(0);
    }
    close(result[1]);
    ReadResult out;
    int status = 0;
    waitpid(child, &status, 0);
    out.seconds = clock.nsecsElapsed() / 1e9;
    if (WIFSIGNALED(status))
        out.signal = WTERMSIG(status);
    else if (::read(result[0], &out.points, sizeof out.points) != sizeof out.points)
        out.points = -1;
    close(result[0]);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const int points = argc > 1 ? std::atoi(argv[1]) : 10'000'000;
    const int delayMs = argc > 2 ? std::atoi(argv[2]) : 150;
    QTemporaryDir dir;
    const std::string path = (dir.path() + QStringLiteral("/points.dat")).toStdString();

    WriteFile(path, points);
    const ReadResult whole = ReadInChild(path, points, -1);
    const ReadResult cut = ReadInChild(path, points, delayMs);

    std::printf("plot read of %d points, the file cut to a tenth %d ms into the read\n", points,
                delayMs);
    std::printf("  signal                 %8s       whole %8s\n",
                cut.signal ? strsignal(cut.signal) : "none",
                whole.signal ? strsignal(whole.signal) : "none");
    std::printf("  points read            %8lld       whole %8lld  ratio %6.2f  (partial plot)\n",
                cut.points, whole.points,
                whole.points > 0 ? static_cast<double>(cut.points) / whole.points : 0.0);
    std::printf("  time                   %8.2f s     whole %8.2f s  ratio %6.2f\n", cut.seconds,
                whole.seconds, cut.seconds / whole.seconds);
    return cut.signal == 0 && whole.signal == 0 ? 0 : 1;
}
