// A hostile interpreter against the output window, each figure beside a
// baseline measured in the same run:
//
//   flood     the stand-in writes 80-character lines without end for SECONDS:
//             peak resident size against the idle window's, worst lateness of
//             a 10 ms timer against the same timer's while idle, and the time
//             closing the window takes against closing an idle one.
//   progress  UPDATES progress lines each ended by a lone carriage return (so
//             all continue one pane line) against as many ended by a line
//             feed: time until the pane has painted the prompt and the worst
//             timer lateness, with the pane shown in a main window of
//             WIDTHxHEIGHT pixels.
//
// The limits the figures must keep are printed beside them.
//
//   bench_link_hostile [SECONDS [UPDATES [WIDTHxHEIGHT]]]
//   (default: 60, 400000 and 1000x700)
#include "EventCounter.h"
#include "FakeMain.h"
#include "InterpreterLink.h"
#include "InterpreterSession.h"
#include "OutputLines.h"
#include "OutputView.h"
#include "OutputWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace sorvide::link;

namespace {

double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

// A 10 ms timer that records how late it fires and the peak resident size,
// while the event loop runs until `until` holds.
struct Probe {
    double worstLateMs = 0;
    double peakResidentMb = 0;

    void run(const std::function<bool()>& until) {
        QElapsedTimer sinceTick;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            worstLateMs = std::max(worstLateMs, sinceTick.nsecsElapsed() / 1e6 - 10.0);
            peakResidentMb = std::max(peakResidentMb, residentMegabytes());
            sinceTick.start();
        });
        timer.start(10);
        sinceTick.start();
        while (!until())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    void runFor(qint64 ms) {
        QElapsedTimer clock;
        clock.start();
        run([&] { return clock.elapsed() >= ms; });
    }
};

QSize windowSize(1000, 700);

struct Window {
    explicit Window(const QString& startDir) : main(startDir) {
        // The pane is docked in a main window that is shown, so that it paints
        // what arrives as in the IDE.
        main.resize(windowSize);
        link = new InterpreterLink(main, &main);
        output = new OutputWindow(main, link->session().lines(), &main);
        QObject::connect(link, &InterpreterLink::linesChanged, output, &OutputWindow::refreshPane);
        main.addDockWidget(Qt::LeftDockWidgetArea, output);
        main.show();
        while (!link->session().interpreterReady())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    ~Window() { close(); }
    // Closing the window and the link ends the interpreter and its reader;
    // returns the ms.
    double close() {
        QElapsedTimer clock;
        clock.start();
        delete output;
        output = nullptr;
        delete link;
        link = nullptr;
        return clock.nsecsElapsed() / 1e6;
    }
    InterpreterSession& session() { return link->session(); }
    // The pane paints the lines themselves: what it shows last is their last.
    QStringView shownLastLine() const { return link->session().lines().lastLine(); }

    FakeMain main;
    InterpreterLink* link = nullptr;
    OutputWindow* output = nullptr;
};

void flood(const QString& startDir, int seconds) {
    double idleClose = Window(startDir).close();

    Window window(startDir);
    Probe idle;
    idle.runFor(1000);
    window.session().writeToInterpreter({QStringLiteral("flood 80 100000000000000")});
    Probe flooded;
    flooded.runFor(seconds * 1000LL);
    const double megabytes = window.session().lines().linesAdded() * 81 / 1e6;
    const double floodClose = window.close();

    std::printf("flood of 80-character lines for %d s (%.0f MB shown, %.1f MB/s)\n", seconds,
                megabytes, megabytes / seconds);
    std::printf("  peak resident          %8.1f MB  idle %6.1f MB  ratio %6.2f  (limit 300 MB)\n",
                flooded.peakResidentMb, idle.peakResidentMb,
                flooded.peakResidentMb / idle.peakResidentMb);
    std::printf("  worst 10 ms timer late %8.1f ms  idle %6.1f ms  ratio %6.2f  (limit 50 ms)\n",
                flooded.worstLateMs, idle.worstLateMs,
                flooded.worstLateMs / std::max(idle.worstLateMs, 0.1));
    std::printf("  close during the flood %8.1f ms  idle %6.1f ms  ratio %6.2f  (limit 500 ms)\n",
                floodClose, idleClose, floodClose / std::max(idleClose, 0.1));
}

struct ProgressRun {
    double seconds;
    double worstLateMs;
};

ProgressRun progress(const QString& startDir, int updates, const QString& end) {
    Window window(startDir);
    QElapsedTimer clock;
    clock.start();
    window.session().writeToInterpreter(
        {QStringLiteral("repeat %1 progress #%2").arg(updates).arg(end)});
    // Done once the pane has painted after the prompt was stored.
    EventCounter painted(window.output->pane()->viewport(), QEvent::Paint);
    int paintsAtStore = -1;
    Probe probe;
    probe.run([&] {
        if (paintsAtStore >= 0)
            return painted.count > paintsAtStore;
        if (window.session().interpreterReady() && window.shownLastLine().endsWith(u"> ")) {
            paintsAtStore = painted.count;
            window.output->pane()->viewport()->update();
        }
        return false;
    });
    return {clock.nsecsElapsed() / 1e9, probe.worstLateMs};
}

void progress(const QString& startDir, int updates) {
    const ProgressRun lines = progress(startDir, updates, QStringLiteral("\\n"));
    const ProgressRun overwritten = progress(startDir, updates, QStringLiteral("\\r"));
    std::printf("%d progress updates\n", updates);
    std::printf(
        "  lone carriage returns  %8.2f s   line feeds %6.2f s   ratio %6.2f  (limit 1 s)\n",
        overwritten.seconds, lines.seconds, overwritten.seconds / lines.seconds);
    std::printf(
        "  worst 10 ms timer late %8.1f ms  line feeds %6.1f ms  ratio %6.2f  (limit 50 ms)\n",
        overwritten.worstLateMs, lines.worstLateMs,
        overwritten.worstLateMs / std::max(lines.worstLateMs, 0.1));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 60;
    const int updates = argc > 2 ? QByteArray(argv[2]).toInt() : 400000;
    if (argc > 3) {
        const QList<QByteArray> size = QByteArray(argv[3]).split('x');
        windowSize = QSize(size.front().toInt(), size.back().toInt());
    }

    QTemporaryDir dir;
    QFile::link(QStringLiteral(SORVIDE_STANDIN), dir.path() + QStringLiteral("/sorvane"));
    progress(dir.path(), updates);
    flood(dir.path(), seconds);
    return 0;
}
