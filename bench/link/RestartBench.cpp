// Restart Interpreter until the new interpreter's first prompt shows, against
// the interpreter's own start-up (started the same way and read until its
// first prompt, with nothing else around) plus one turn of the event loop, in
// the same run.
#include "FakeMain.h"
#include "InterpreterLink.h"
#include "InterpreterLocator.h"
#include "InterpreterProcess.h"
#include "InterpreterSession.h"
#include "OutputWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <poll.h>
#include <unistd.h>
#include <vector>

using namespace sorvide::link;

namespace {

// Taking the vector by value lets the sort leave the caller's samples in order. The list must not
// be empty; 31 samples give index 15, the sixteenth smallest, and an even count gives the upper of
// the two middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double elapsedMs(const QElapsedTimer& clock) {
    return clock.nsecsElapsed() / 1e6;
}

// Starts the interpreter and reads its output until the first prompt.
double ownStartUp(const QString& interpreter) {
    QElapsedTimer clock;
    // Started before the process object exists, so launching the interpreter counts as well as its
    // output up to the prompt.
    clock.start();
    InterpreterProcess process;
    process.start(interpreter);
    QByteArray output;
    char buffer[4096];
    // Output accumulates across reads because the two prompt characters may arrive in separate
    // chunks.
    while (!output.endsWith("> ")) {
        pollfd fd{process.outputFd(), POLLIN, 0};
        poll(&fd, 1, -1);
        ssize_t count = read(process.outputFd(), buffer, sizeof buffer);
        // Zero means the output ended and a negative count means an error; either way no prompt
        // came, so there is no time to return.
        if (count <= 0)
            std::abort();
        output.append(buffer, count);
    }
    // Read before terminate, which keeps the shutdown out of the figure.
    const double ms = elapsedMs(clock);
    process.terminate();
    return ms;
}

// A posted call coming back through the event loop.
double eventLoopTurn() {
    QElapsedTimer clock;
    bool done = false;
    clock.start();
    // A zero timer fires only from the event loop, so the flag cannot turn true before the loop
    // below runs.
    QTimer::singleShot(0, [&] { done = true; });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return elapsedMs(clock);
}

double restart(InterpreterLink& link) {
    InterpreterSession& session = link.session();
    QElapsedTimer clock;
    clock.start();
    link.restartInterpreter();
    // Both must hold: a last line with anything besides the prompt keeps the wait going.
    while (!(session.interpreterReady() && session.lines().lastLine() == QStringLiteral("> ")))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return elapsedMs(clock);
}

} // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform plugin when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const QString interpreter = dir + QStringLiteral("/sorvane");
    FakeMain main(dir);
    // Declared after its parent, so it is destroyed first and the parent never deletes a stack
    // object.
    InterpreterLink link(main, InterpreterSearch{dir, {}, {}}, &main);
    OutputWindow output(main, link.session().lines(), &main);
    QObject::connect(&link, &InterpreterLink::linesChanged, &output, &OutputWindow::refreshPane);
    main.show();

    std::vector<double> restarts, startUps, turns;
    // Taking the three samples in turn spreads changes in machine load over all of them.
    for (int run = 0; run < 31; ++run) {
        restarts.push_back(restart(link));
        startUps.push_back(ownStartUp(interpreter));
        turns.push_back(eventLoopTurn());
    }
    const double restartMs = median(restarts);
    // For example, a 15 ms restart against 9.9 ms plus 0.1 ms gives 1.5, just within the goal.
    const double baseline = median(startUps) + median(turns);
    std::printf("restart to the first prompt: %.2f ms; the interpreter's own start-up %.2f ms plus "
                "one event-loop turn %.3f ms; ratio %.2f (goal <= 1.5)\n",
                restartMs, median(startUps), median(turns), restartMs / baseline);
    return 0;
}
