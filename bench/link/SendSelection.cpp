// Sending a 1 MB selection (as Load Selected Text does) while the interpreter
// does not read its input: the text goes through sendCommand while the
// stand-in interpreter is stalled, so the input pipe fills at once. Measured:
// how long sendCommand holds the user interface, the worst lateness of a
// 10 ms timer until every byte has arrived, and whether the bytes arrived
// whole and in order; the delivery time is set beside a plain blocking write
// of the same bytes into a pipe drained by cat, in the same run.
#include "CommandChannel.h"
#include "FakeMain.h"
#include "InterpreterSession.h"
#include "OutputWindow.h"
#include "StringList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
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

double plainPipeMs(const QByteArray& bytes) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t reader = fork();
    if (reader == 0) {
        dup2(fds[0], STDIN_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(fds[1]);
        execlp("cat", "cat", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    QElapsedTimer clock;
    clock.start();
    qsizetype done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fds[1], bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    close(fds[1]);
    waitpid(reader, nullptr, 0);
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QFile::link(QStringLiteral(SORVIDE_STANDIN), dir.filePath(QStringLiteral("sorvane")));
    qputenv("SORVANE_STANDIN_LOG", dir.path().toLocal8Bit());
    FakeMain main(dir.path());
    auto* output = new OutputWindow(main, &main);
    auto* channel = new CommandChannel(main, *output, &main);
    InterpreterSession& session = output->session();
    if (!QTest::qWaitFor([&] { return session.interpreterReady(); }, 10000)) {
        std::fprintf(stderr, "the stand-in interpreter did not start\n");
        return 1;
    }
    channel->sendCommand(QStringLiteral("stall"));
    QTest::qWait(200);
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
        QTest::qWaitFor([&] { return QFileInfo(log).size() >= before + expected.size(); }, 30000);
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
    std::printf("  delivered after reading resumed: %8.2f ms; plain blocking write to cat: "
                "%.2f ms; ratio %.2f\n",
                deliveredMs, plainMs, deliveredMs / plainMs);
    std::printf("  every byte arrived in order:     %s\n", exact ? "yes" : "NO");
    return exact ? 0 : 1;
}
