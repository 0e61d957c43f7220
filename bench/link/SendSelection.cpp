// Sending a 1 MB selection (as Load Selected Text does) while the interpreter
// does not read its input: the text goes through sendCommand while the
// stand-in interpreter is stalled, so the input pipe fills at once. Measured:
// how long sendCommand holds the user interface, the worst lateness of a
// 10 ms timer until every byte has arrived, and whether the bytes arrived
// whole and in order; the delivery time is set beside plain blocking writes
// of the same bytes into the stand-in itself, which reads and logs them the
// same way, in the same run. The waits run a plain event loop.
#include "CommandChannel.h"
#include "FakeMain.h"
#include "InterpreterLink.h"
#include "InterpreterSession.h"
#include "OutputWindow.h"
#include "StringList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorvide::link;
using namespace sorvide::shell;

namespace {

QString makeSelection(qsizetype bytes) {
    QString text;
    for (int i = 0; text.size() < bytes; ++i)
        text += QStringLiteral("(setq note-%1 (list %1 \"a string\" 60.5)) ; a comment\n").arg(i);
    return text;
}

// Runs the event loop as the IDE's own does, without sleeping between
// turns, until `done` holds or the time is up; a 1 ms timer wakes it to look.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(1);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The baseline: the same bytes written with blocking writes straight into
// the stand-in interpreter, which reads and logs them as it does for the IDE;
// the time until its log holds them all.
double plainPipeMs(const QByteArray& bytes) {
    QTemporaryDir dir;
    int in[2];
    if (pipe(in) != 0)
        return -1;
    const QByteArray logDir = dir.path().toLocal8Bit();
    pid_t child = fork();
    if (child == 0) {
        dup2(in[0], STDIN_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(in[1]);
        setenv("SORVANE_STANDIN_LOG", logDir.constData(), 1);
        execl(SORVIDE_STANDIN, SORVIDE_STANDIN, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    const QString log = dir.filePath(QStringLiteral("stdin.bin"));
    QElapsedTimer clock;
    clock.start();
    qsizetype done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(in[1], bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    while (QFileInfo(log).size() < bytes.size() && clock.elapsed() < 30000)
        usleep(200);
    const double ms = clock.nsecsElapsed() / 1e6;
    close(in[1]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QFile::link(QStringLiteral(SORVIDE_STANDIN), dir.filePath(QStringLiteral("sorvane")));
    qputenv("SORVANE_STANDIN_LOG", dir.path().toLocal8Bit());
    FakeMain main(dir.path());
    auto* link = new InterpreterLink(main, &main);
    auto* output = new OutputWindow(main, link->session().lines(), &main);
    QObject::connect(link, &InterpreterLink::linesChanged, output, &OutputWindow::refreshPane);
    auto* channel = new CommandChannel(main, link->session(), &main);
    InterpreterSession& session = link->session();
    if (!waitFor([&] { return session.interpreterReady(); }, 10000)) {
        std::fprintf(stderr, "the stand-in interpreter did not start\n");
        return 1;
    }
    channel->sendCommand(QStringLiteral("stall"));
    waitFor([] { return false; }, 200);
    QFile log(dir.filePath(QStringLiteral("stdin.bin")));
    qint64 before = QFileInfo(log).size();

    QString selection = makeSelection(1 << 20);
    QByteArray expected = StringList::join(StringList::split(selection)).toUtf8();

    double worstMs = 0;
    QElapsedTimer tick;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        worstMs = std::max(worstMs, tick.nsecsElapsed() / 1e6 - 10);
        tick.restart();
    });
    tick.start();
    timer.start();

    QElapsedTimer clock;
    clock.start();
    channel->sendCommand(selection);
    double sendMs = clock.nsecsElapsed() / 1e6;
    // The interpreter reads again half a second later.
    QTimer::singleShot(500, [&] { session.postKeyToInterpreter(1); });
    bool arrived =
        waitFor([&] { return QFileInfo(log).size() >= before + expected.size(); }, 30000);
    double deliveredMs = clock.nsecsElapsed() / 1e6 - 500;
    timer.stop();

    log.open(QIODevice::ReadOnly);
    QByteArray received = log.readAll().mid(before, expected.size());
    bool exact = arrived && received == expected;
    double plainMs = plainPipeMs(expected);

    std::printf("1 MB selection sent to a stalled interpreter (%lld bytes)\n",
                static_cast<long long>(expected.size()));
    std::printf("  SendCommand returned after:     %8.2f ms\n", sendMs);
    std::printf("  worst lateness of a 10 ms timer: %8.2f ms (goal: under 50 ms)\n", worstMs);
    std::printf(
        "  delivered after reading resumed: %8.2f ms; plain blocking writes to the stand-in: "
        "%.2f ms; ratio %.2f\n",
        deliveredMs, plainMs, deliveredMs / plainMs);
    std::printf("  every byte arrived in order:     %s\n", exact ? "yes" : "NO");
    return exact ? 0 : 1;
}
