// The interpreter's life: its end made visible, restarts, and what is left
// behind (processes, descriptors, threads).
#include "CommandChannel.h"
#include "InterpreterLink.h"
#include "InterpreterSession.h"
#include "LinkFixture.h"
#include "OutputView.h"
#include "OutputWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <csignal>

using namespace sorvide::link;

namespace {

// What the pane shows, as it copies it.
QString paneText(OutputView& pane) {
    pane.selectAll();
    return pane.selectedText();
}

// A zombie counts as gone here, unlike in processReaped. This suits a grandchild, which is
// collected by whichever process adopts it, at a time this program cannot set.
bool processGone(pid_t pid) {
    if (kill(pid, 0) != 0)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    QByteArray text = stat.readAll();
    // The state letter stands two characters after the last ')'. Counting blanks from the start
    // would fail for a command name with blanks in it.
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

// True when the process is gone without a trace: not even a zombie.
bool processReaped(pid_t pid) {
    // The error number matters: kill still succeeds on a zombie, and a refusal for lack of
    // permission means that the process exists.
    return kill(pid, 0) != 0 && errno == ESRCH;
}

qsizetype entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
}

// The interpreter's process id, as the stand-in reports it.
pid_t interpreterPid(LinkFixture& link) {
    // Needs an interpreter at its prompt, since it sends a command of its own. A 0 means that no
    // new prompt came in time.
    if (!link.command(QStringLiteral("info")))
        return 0;
    QStringList lines = link.paneLines();
    // The answer stands before the new prompt; from "pid=41 sid=41 ..." this takes 41.
    return lines.at(lines.size() - 2).section(u'=', 1, 1).section(u' ', 0, 0).toInt();
}

// Not the opposite of controlsDisabled: each of the two asks for the same state in all nine
// controls, so a mixture fails both.
bool controlsEnabled(LinkFixture& link) {
    bool all = true;
    for (const char* name :
         {"ProcessBreakItem", "ProcessContinueItem", "ProcessTopItem", "ProcessUpItem",
          "ProcessReplayItem", "ProcessInfoItem", "ProcessSPlotItem", "KeysF2Item", "KeysF12Item"})
        all = all && link.main->action(QString::fromLatin1(name))->isEnabled();
    return all;
}

bool controlsDisabled(LinkFixture& link) {
    bool none = true;
    for (const char* name :
         {"ProcessBreakItem", "ProcessContinueItem", "ProcessTopItem", "ProcessUpItem",
          "ProcessReplayItem", "ProcessInfoItem", "ProcessSPlotItem", "KeysF2Item", "KeysF12Item"})
        none = none && !link.main->action(QString::fromLatin1(name))->isEnabled();
    return none;
}

// Whatever is at the path goes first, because opening a symbolic link would write into its target.
// The file is closed on return, which matters since Linux refuses to run a program that is still
// open for writing.
void writeScript(const QString& path, const QByteArray& body) {
    QFile::remove(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body);
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// The tests end the interpreter by a signal, by its own exit or by a restart, then look at the
// pane, the controls and the processes left. A restart keeps the fixture, its session and its
// pane, so one pane can hold the lines of several interpreters, and a spy set up early goes on
// counting across them.
class LifecycleTests : public QObject {
    Q_OBJECT
private slots:
    void killedInterpreterIsShownThenRestarted();
    void endIsSeenWhileOthersHoldTheOutput_data();
    void endIsSeenWhileOthersHoldTheOutput();
    void restartDuringAnEvaluationKillsTheGroup();
    void restartLooksAgainForAMissingInterpreter();
    void fiftyRestartsLeaveNothingBehind();
};

void LifecycleTests::killedInterpreterIsShownThenRestarted() {
    LinkFixture link;
    QVERIFY(link.waitForPrompt());
    QVERIFY(controlsEnabled(link));
    const pid_t first = interpreterPid(link);
    // The spies must be connected before the kill, since they record only what is emitted
    // afterwards.
    QSignalSpy ended(&link.session(), &InterpreterSession::interpreterEnded);
    QSignalSpy notices(&link.session(), &InterpreterSession::statusNotice);
    QCOMPARE(kill(first, SIGKILL), 0);

    QVERIFY(QTest::qWaitFor([&] { return ended.count() == 1; }, 10000));
    QCOMPARE(link.paneLines().constLast(), QStringLiteral("[interpreter killed by signal 9]"));
    QCOMPARE(paneText(*link.output->pane()), link.paneLines().join(u'\n'));
    QVERIFY(notices.last().at(0).toString().contains(QStringLiteral("killed by signal 9")));
    // By the time the end is announced, the IDE has already collected its child, so not even a
    // zombie is left.
    QVERIFY(processReaped(first));
    QVERIFY(controlsDisabled(link));
    QVERIFY(!link.session().interpreterReady());
    QVERIFY(link.boxes.texts().isEmpty());

    link.main->action(QStringLiteral("ProcessRestartItem"))->trigger();
    QVERIFY(link.waitForPrompt());
    QVERIFY(controlsEnabled(link));
    const QStringList lines = link.paneLines();
    // The old interpreter's lines stay in the pane. The separator comes after its notice and
    // before the new prompt.
    QCOMPARE(lines.mid(lines.size() - 3), (QStringList{"[interpreter killed by signal 9]",
                                                       InterpreterSession::separatorLine(), "> "}));
    const pid_t second = interpreterPid(link);
    QVERIFY(second > 0 && second != first);
    QVERIFY(link.command(QStringLiteral("(+ 1 2)")));
    QVERIFY(link.boxes.texts().isEmpty());
}

void LifecycleTests::endIsSeenWhileOthersHoldTheOutput_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("notice");
    // A child left in the interpreter's group goes with it; one that left the
    // group keeps the pipe open for as long as it likes.
    QTest::newRow("child in the group")
        << QByteArray("printf '> '\nsleep 60 &\nexit 3\n") << "[interpreter ended: exit status 3]";
    // setsid gives the sleep a session and group of its own, and the pause of 0.2 seconds gives it
    // time to get there. $$ is the script's own process id, so the shell then ends itself with
    // SIGTERM, which is signal 15.
    QTest::newRow("child outside the group")
        << QByteArray("printf '> '\nsetsid sleep 60 &\nsleep 0.2\nkill -TERM $$\n")
        << "[interpreter killed by signal 15]";
}

void LifecycleTests::endIsSeenWhileOthersHoldTheOutput() {
    QFETCH(QByteArray, script);
    QFETCH(QString, notice);
    LinkFixture link(LinkFixture::Interpreter::Missing);
    QVERIFY(QTest::qWaitFor([&] { return link.boxes.texts().size() == 1; }, 5000));
    writeScript(link.interpreterPath(), script);
    QSignalSpy ended(&link.session(), &InterpreterSession::interpreterEnded);
    link.interpreterLink->restartInterpreter();
    // The sleep inherits the output pipe and may hold it open for 60 seconds. An end noticed only
    // at the end of the output could come too late for this wait of 10.
    QVERIFY(QTest::qWaitFor([&] { return ended.count() == 1; }, 10000));
    QCOMPARE(link.paneLines().constLast(), notice);
    QCOMPARE(link.boxes.texts().size(), 1); // only the first start's
}

void LifecycleTests::restartDuringAnEvaluationKillsTheGroup() {
    LinkFixture link;
    QVERIFY(link.waitForPrompt());
    QVERIFY(link.command(QStringLiteral("spawn")));
    QStringList lines = link.paneLines();
    const pid_t grandchild = lines.at(lines.size() - 2).toInt();
    const pid_t first = interpreterPid(link);
    // Busy: an expression still open, no prompt.
    link.channel->sendCommand(QStringLiteral("(loop"));
    // Makes sure that the restart below really meets a busy interpreter and not one waiting at its
    // prompt.
    QVERIFY(!link.session().interpreterReady());

    link.main->action(QStringLiteral("ProcessRestartItem"))->trigger();
    QVERIFY(link.waitForPrompt());
    // The restart must collect the old interpreter itself, while the grandchild only has to be
    // dead, even if its entry still lingers.
    QVERIFY(processReaped(first));
    QVERIFY(QTest::qWaitFor([&] { return processGone(grandchild); }, 5000));
    // The open "(loop" went away with the old interpreter; were it still pending, this expression
    // would not be complete and no prompt would follow.
    QVERIFY(link.command(QStringLiteral("(+ 1 2)")));
    QVERIFY(link.boxes.texts().isEmpty());
}

void LifecycleTests::restartLooksAgainForAMissingInterpreter() {
    LinkFixture link(LinkFixture::Interpreter::Missing);
    QVERIFY(QTest::qWaitFor([&] { return link.boxes.texts().size() == 1; }, 5000));
    link.main->action(QStringLiteral("ProcessRestartItem"))->trigger();
    // A second box shows that the restart has searched again and failed again, rather than doing
    // nothing.
    QVERIFY(QTest::qWaitFor([&] { return link.boxes.texts().size() == 2; }, 5000));
    QVERIFY(link.boxes.texts()[1].startsWith(QStringLiteral("Could not find file ")));

    // The program appears only now, so the next restart succeeds only if the earlier failure has
    // not been remembered.
    QVERIFY(QFile::link(QStringLiteral(SORVIDE_STANDIN), link.interpreterPath()));
    link.main->action(QStringLiteral("ProcessRestartItem"))->trigger();
    QVERIFY(link.waitForPrompt());
    QVERIFY(controlsEnabled(link));
}

void LifecycleTests::fiftyRestartsLeaveNothingBehind() {
    LinkFixture link;
    QVERIFY(link.waitForPrompt());
    // One restart first, so that everything made once and then kept exists.
    link.interpreterLink->restartInterpreter();
    QVERIFY(link.waitForPrompt());
    const qsizetype fds = entries(QStringLiteral("/proc/self/fd"));
    const qsizetype threads = entries(QStringLiteral("/proc/self/task"));
    QList<pid_t> interpreters;
    for (int i = 0; i < 50; ++i) {
        // Asked at the start of each round, while the interpreter is at its prompt and can answer.
        interpreters.append(interpreterPid(link));
        // Every other one is busy when it goes.
        if (i % 2 == 1)
            link.channel->sendCommand(QStringLiteral("(loop"));
        link.interpreterLink->restartInterpreter();
        QVERIFY(link.waitForPrompt());
    }
    QCOMPARE(entries(QStringLiteral("/proc/self/fd")), fds);
    // Must be equal, not merely close: a single reader thread left by each restart would make 50
    // more.
    QCOMPARE(entries(QStringLiteral("/proc/self/task")), threads);
    // Checked after the loop for every round, so it covers the interpreters that were busy as well
    // as the idle ones.
    for (pid_t pid : interpreters)
        QVERIFY(processReaped(pid));
    // One separator for each restart: the one before the counting and the 50 of the loop make 51.
    QCOMPARE(link.paneLines().count(InterpreterSession::separatorLine()), 51);
    QVERIFY(link.boxes.texts().isEmpty());
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("SorvIDE"));
    // Switched on before any fixture exists, so that standard paths asked for during the tests
    // lead away from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    LifecycleTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_lifecycle.moc"
