// Output flood: the stand-in interpreter prints a flood of lines into the
// output window, docked in a main window that is shown; measured is the time
// until the pane has painted with the last line and the prompt in it, against
// a plain read loop draining the same output in the same run, with the worst
// lateness of a 10 ms timer over the whole run and the resident bytes for
// each character the pane keeps, against the two bytes of its UTF-16. The
// processor time this process spends on each megabyte (all its threads) is
// printed for both sides as well: unlike the rates, it does not depend on how
// busy the machine is.
//
//   bench_link_flood [LINE_LENGTH [MEGABYTES]]   (default: 80 and 20000, 200 MB)
#include "EventCounter.h"
#include "FakeMain.h"
#include "InterpreterLink.h"
#include "InterpreterProcess.h"
#include "InterpreterSession.h"
#include "OutputView.h"
#include "OutputWindow.h"
#include "PlotMessages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace sorvide::link;

namespace {

QByteArray floodCommand(int lineLength, qint64 bytes) {
    return "flood " + QByteArray::number(lineLength) + ' ' + QByteArray::number(bytes) + "\r\n";
}

double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

// Processor time of this process so far, all threads, in ms.
double processorMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Rate {
    double megabytesPerSecond;
    double processorMsPerMegabyte;
};

// Drains the stand-in's output with nothing but reads, as cat would.
Rate plainReadLoop(const QString& interpreter, int lineLength, qint64 bytes) {
    InterpreterProcess process;
    process.start(interpreter);
    QByteArray command = floodCommand(lineLength, bytes);
    std::vector<char> buffer(65537);
    qint64 total = 0;
    QByteArray tail;
    QElapsedTimer clock;
    double processor = 0;
    bool started = false;
    for (;;) {
        if (!started && tail.endsWith("> ")) {
            // The first prompt: start the flood.
            [[maybe_unused]] ssize_t written =
                write(process.inputFd(), command.constData(), static_cast<size_t>(command.size()));
            clock.start();
            processor = processorMs();
            started = true;
            total = 0;
            tail.clear();
        }
        pollfd fd{process.outputFd(), POLLIN, 0};
        poll(&fd, 1, -1);
        ssize_t count = read(process.outputFd(), buffer.data(), buffer.size());
        if (count <= 0)
            break;
        total += count;
        // Only the last bytes are kept, to see the end.
        const qsizetype last = std::min<qsizetype>(count, 8);
        tail = tail.append(buffer.data() + count - last, last).right(8);
        if (started && tail.endsWith("end\n> "))
            break;
    }
    double seconds = clock.nsecsElapsed() / 1e9;
    return {total / 1e6 / seconds, (processorMs() - processor) / (total / 1e6)};
}

struct IdeResult {
    double megabytesPerSecond;
    double processorMsPerMegabyte;
    double worstTimerDelayMs;
    double bytesPerKeptCharacter;
};

IdeResult throughTheOutputWindow(const QString& startDir, int lineLength, qint64 bytes) {
    FakeMain main(startDir);
    main.resize(1000, 700);
    auto* link = new InterpreterLink(main, &main);
    auto* output = new OutputWindow(main, link->session().lines(), &main);
    QObject::connect(link, &InterpreterLink::linesChanged, output, &OutputWindow::refreshPane);
    main.addDockWidget(Qt::LeftDockWidgetArea, output);
    main.show();
    auto* painted = new EventCounter(output->pane()->viewport(), QEvent::Paint);
    InterpreterSession& session = link->session();
    // Every stored line passes the plot-message scanner, as in the IDE.
    sorvide::plot::PlotScanner plotScanner;
    qint64 stored = 0;
    session.setLineStoredHook([&](QStringView line, qsizetype seen) {
        plotScanner.scan(line, seen);
        ++stored;
    });
    while (!session.interpreterReady())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    const double before = residentMegabytes();

    QElapsedTimer sinceTick;
    qint64 worst = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        worst = std::max(worst, sinceTick.nsecsElapsed() - 10'000'000);
        sinceTick.start();
    });
    probe.start(10);
    sinceTick.start();

    QElapsedTimer clock;
    clock.start();
    const double processor = processorMs();
    session.writeToInterpreter({QString::fromLatin1(floodCommand(lineLength, bytes).chopped(2))});
    const auto allStored = [&] {
        const OutputLines& lines = session.lines();
        return session.interpreterReady() && lines.count() >= 2 &&
               lines.lastLine() == QStringLiteral("> ") &&
               lines.line(lines.count() - 2) == QStringLiteral("end");
    };
    while (!allStored())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The pane holds the last line once it has painted after the last store.
    const int paintsAtStore = painted->count;
    output->pane()->viewport()->update();
    while (painted->count == paintsAtStore)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    double seconds = clock.nsecsElapsed() / 1e9;
    if (stored < bytes / (lineLength + 1))
        std::printf("  (lost lines: %lld stored)\n", stored);
    qint64 kept = 0;
    for (qsizetype i = 0; i < session.lines().count(); ++i)
        kept += session.lines().lineView(i).size();
    IdeResult result{bytes / 1e6 / seconds, (processorMs() - processor) / (bytes / 1e6),
                     worst / 1e6, (residentMegabytes() - before) * 1024 * 1024 / double(kept)};
    delete output;
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> lengths{80, 20000};
    if (argc > 1)
        lengths = {QByteArray(argv[1]).toInt()};
    qint64 bytes = (argc > 2 ? QByteArray(argv[2]).toLongLong() : 200) * 1000 * 1000;

    QTemporaryDir dir;
    QString interpreter = dir.path() + QStringLiteral("/sorvane");
    QFile::link(QStringLiteral(SORVIDE_STANDIN), interpreter);

    for (int length : lengths) {
        const Rate plain = plainReadLoop(interpreter, length, bytes);
        const IdeResult ide = throughTheOutputWindow(dir.path(), length, bytes);
        std::printf("flood of %lld MB in %d-character lines\n", bytes / 1000000, length);
        std::printf("  plain read loop        %8.1f MB/s   %6.3f ms processor a MB\n",
                    plain.megabytesPerSecond, plain.processorMsPerMegabyte);
        std::printf("  output window          %8.1f MB/s   %6.3f ms processor a MB  (ratio %.2f, "
                    "processor %.2fx)\n",
                    ide.megabytesPerSecond, ide.processorMsPerMegabyte,
                    ide.megabytesPerSecond / plain.megabytesPerSecond,
                    ide.processorMsPerMegabyte / plain.processorMsPerMegabyte);
        std::printf("  worst 10 ms timer delay %7.1f ms over the whole run (%.2fx the 10 ms)\n",
                    ide.worstTimerDelayMs, ide.worstTimerDelayMs / 10.0);
        std::printf("  resident growth        %8.2f bytes a kept character (%.2fx the 2 bytes "
                    "of its UTF-16)\n",
                    ide.bytesPerKeptCharacter, ide.bytesPerKeptCharacter / 2.0);
    }
    return 0;
}
