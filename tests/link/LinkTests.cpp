/*
 * Checks the link against a real child process, from its start through commands, keys and full
 * pipes to its end. A test builds a LinkFixture, waits for the first prompt if an interpreter is
 * expected, sends something, and then compares the pane's lines with the bytes and keys that the
 * interpreter logged. The waits run the event loop, through which output reaches the session; the
 * flood tests hold that loop up on purpose. What waitForInput returns counts from the
 * interpreter's start, so expected bytes are added up over a test.
 */
#include "LinkTests.h"

#include "AppError.h"
#include "CommandChannel.h"
#include "EventCounter.h"
#include "InterpreterSession.h"
#include "LinkFixture.h"
#include "OutputView.h"
#include "OutputWindow.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <csignal>
#include <memory>

using namespace sorvide::link;
using namespace sorvide::shell;

namespace {

// Signal 0 delivers nothing and only asks whether the process can be reached. A dead process keeps
// its id until its parent collects it, so the zombie state Z counts as gone too.
bool processGone(pid_t pid) {
    if (kill(pid, 0) != 0)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    QByteArray text = stat.readAll();
    // The state letter follows the command name, which stands in parentheses and may itself hold
    // blanks or a ')'. Hence the search from the end: in "12 (a) b) Z 1" the last ')' is the one
    // before " Z", and two characters further is the state.
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

// What the pane shows, as it copies it.
QString paneText(OutputView& pane) {
    pane.selectAll();
    return pane.selectedText();
}

} // namespace

void LinkTests::startsInItsOwnSessionWithTheKeyChannel() {
    LinkFixture link;
    QVERIFY(link.waitForPrompt());
    QCOMPARE(paneText(*link.output->pane()), QStringLiteral("> "));
    QVERIFY(link.boxes.texts().isEmpty());

    QVERIFY(link.command(QStringLiteral("fds")));
    QStringList lines = link.paneLines();
    // The last line is the new prompt, so a command's answer is the line before it. Exactly 0 to 3
    // must be open: the three standard descriptors and the key channel, which info below reports
    // as 3.
    QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("0 1 2 3"));

    QVERIFY(link.command(QStringLiteral("info")));
    lines = link.paneLines();
    QRegularExpression ids(QStringLiteral("^pid=(\\d+) sid=(\\d+) pgid=(\\d+) key=3 "
                                          "stderr=/dev/null$"));
    auto match = ids.match(lines.at(lines.size() - 2));
    QVERIFY2(match.hasMatch(), qPrintable(lines.at(lines.size() - 2)));
    // With sid and pgid equal to its pid, the interpreter leads a session and a group of its own,
    // so a signal to that group does not reach the IDE.
    QCOMPARE(match.captured(2), match.captured(1));
    QCOMPARE(match.captured(3), match.captured(1));
}

void LinkTests::commandsAreEchoedAndWritten() {
    LinkFixture link;
    QVERIFY(link.waitForPrompt());
    int updates = link.main->loadUpdates;
    // The doubled backslashes send a backslash and a letter, not a line end. The command therefore
    // stays one line in the echo and in the input, while its answer comes back as the lines one,
    // two and three, the lone \r leaving no trace.
    link.channel->sendCommand(QStringLiteral("print one\\ntwo\\r\\nthr\\ree\\n"));
    // The send itself must end the ready state; otherwise a wait for the prompt could succeed at
    // once on the old one.
    QVERIFY(!link.session().interpreterReady());
    QVERIFY(link.main->loadUpdates > updates);
    QVERIFY(QTest::qWaitFor([&] { return link.paneLines().contains(QStringLiteral("three")); }));
    // No prompt at the end: the echo starts a line of its own.
    QVERIFY(link.command(QStringLiteral("(a\r\nb)")));
    QCOMPARE(link.paneLines(), (QStringList{"> print one\\ntwo\\r\\nthr\\ree\\n", "one", "two",
                                            "three", "(a", "b)", "> "}));
    QCOMPARE(paneText(*link.output->pane()), link.paneLines().join(u'\n'));
    // One \r\n is added to each command, and a break inside a command goes out as \r\n as well.
    QByteArray expected = "print one\\ntwo\\r\\nthr\\ree\\n\r\n(a\r\nb)\r\n";
    QCOMPARE(link.waitForInput(expected.size()), expected);
}

void LinkTests::processControlsSendTheirTextsAndKeys() {
    LinkFixture link;
    QVERIFY(link.waitForPrompt());
    link.main->action(QStringLiteral("KeysF5Item"))->setShortcut(QKeySequence(Qt::Key_F5));
    link.main->action(QStringLiteral("KeysF12Item"))->setShortcut(QKeySequence(Qt::Key_F12));
    // Grows through the whole test and is never reset, like the log it is compared with.
    QByteArray expected;
    const std::pair<const char*, const char*> controls[] = {
        {"ProcessReplayItem", "(r)"},
        {"ProcessInfoItem", "(info)"},
        {"KeysF5Item", "(F5)"},
        {"KeysF12Item", "(F12)"},
        {"ProcessContinueItem", "(continue)"},
        {"ProcessUpItem", "(up)"},
    };
    for (const auto& [item, text] : controls) {
        link.main->action(QString::fromLatin1(item))->trigger();
        expected += QByteArray(text) + "\r\n";
        QVERIFY(link.waitForPrompt());
    }
    QCOMPARE(link.waitForInput(expected.size()), expected);
    QCOMPARE(link.paneLines().at(1), QStringLiteral("> (info)"));

    // Break: one empty line, then key 7; the prompt line looks unchanged.
    link.main->action(QStringLiteral("ProcessBreakItem"))->trigger();
    expected += "\r\n";
    QCOMPARE(link.waitForInput(expected.size()), expected);
    // The key does not travel with the input, so its arrival needs a wait of its own even after
    // the empty line is there.
    QVERIFY(QTest::qWaitFor([&] { return link.keys() == "\x07"; }, 5000));
    QVERIFY(link.waitForPrompt());
    link.main->action(QStringLiteral("ProcessTopItem"))->trigger();
    expected += "\r\n";
    QCOMPARE(link.waitForInput(expected.size()), expected);
    QVERIFY(QTest::qWaitFor([&] { return link.keys() == "\x07\x03"; }, 5000));
    QVERIFY(link.waitForPrompt());
    QStringList lines = link.paneLines();
    // Three bare prompts follow the last control: the one that answered (up), and one each for the
    // empty lines of Break and Top.
    QCOMPARE(lines.mid(lines.size() - 4), (QStringList{"> (up)", "> ", "> ", "> "}));
    QVERIFY(link.boxes.texts().isEmpty());

    // A directory already announced sends nothing; a new one is announced once.
    link.channel->changeDirectory(link.channel->reportedDir());
    link.channel->changeDirectory(QStringLiteral(R"(C:\music)"));
    link.channel->changeDirectory(QStringLiteral(R"(C:\music)"));
    // The path goes out as a quoted string with its backslash doubled: C:\music is written as
    // "C:\\music". It appears once although the call was made twice.
    expected += "(setdir \"C:\\\\music\")\r\n";
    QVERIFY(link.waitForPrompt());
    QCOMPARE(link.waitForInput(expected.size()), expected);
}

// Nothing at the path, a file without the execute bit and a folder must all lead to the same
// message.
void LinkTests::missingInterpreter_data() {
    QTest::addColumn<int>("interpreter");
    QTest::newRow("missing") << int(LinkFixture::Interpreter::Missing);
    QTest::newRow("not executable") << int(LinkFixture::Interpreter::NotExecutable);
    QTest::newRow("a directory") << int(LinkFixture::Interpreter::Directory);
}

void LinkTests::missingInterpreter() {
    QFETCH(int, interpreter);
    LinkFixture link(static_cast<LinkFixture::Interpreter>(interpreter));
    QVERIFY(QTest::qWaitFor([&] { return !link.boxes.texts().isEmpty(); }, 5000));
    // Comparing the whole list also shows that there is one box and no second one.
    QCOMPARE(link.boxes.texts(),
             QStringList{QStringLiteral("Could not find file ") + link.interpreterPath() +
                         QStringLiteral("; SORVIDE_INTERPRETER is not set.")});
    QVERIFY(link.output->pane() != nullptr);
    QVERIFY(!link.session().interpreterReady());
    QVERIFY(!link.session().running());

    // No command gets through, none is echoed, and the status bar says why;
    // the controls that only talk to the interpreter are off.
    QSignalSpy notices(&link.session(), &InterpreterSession::statusNotice);
    QVERIFY_THROWS_EXCEPTION(SilentAbort, link.channel->sendCommand(QStringLiteral("(info)")));
    QVERIFY(link.paneLines().isEmpty());
    QCOMPARE(notices.count(), 1);
    QVERIFY(notices.at(0).at(0).toString().contains(QStringLiteral("Restart Interpreter")));
    // A key without an interpreter is reported by a returned error number, whereas sendCommand
    // throws.
    QCOMPARE(link.session().postKeyToInterpreter(7), EBADF);
    for (const char* name : {"ProcessBreakItem", "ProcessInfoItem", "KeysF5Item"})
        QVERIFY2(!link.main->action(QString::fromLatin1(name))->isEnabled(), name);
    QVERIFY(link.main->action(QStringLiteral("ProcessRestartItem"))->isEnabled());
    // Still the box from the start: neither the refused command nor the refused key opened
    // another.
    QCOMPARE(link.boxes.texts().size(), 1);
}

// The tail is what the pane's lines must end with. "bye" has no line end and the crash comes right
// after an echo, yet in both rows the notice stands on a line of its own.
void LinkTests::endedInterpreter_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("tail");
    QTest::newRow("exits after a partial line")
        << "exitwith 1\\r\\nbye" << QStringList{"1", "bye", "[interpreter ended: exit status 0]"};
    QTest::newRow("crashes") << "crash"
                             << QStringList{"> crash", "", "[interpreter killed by signal 9]"};
}

void LinkTests::endedInterpreter() {
    QFETCH(QString, command);
    QFETCH(QStringList, tail);
    LinkFixture link;
    QVERIFY(link.waitForPrompt());
    link.channel->sendCommand(command);
    // Waits for the end of the output and not just of the process, because text already written
    // can still be in the pipe when the process is gone.
    QVERIFY(QTest::qWaitFor([&] { return link.session().outputEnded(); }, 10000));
    QStringList lines = link.paneLines();
    QCOMPARE(lines.mid(lines.size() - tail.size()), tail);
    QCOMPARE(paneText(*link.output->pane()), lines.join(u'\n'));

    // The next command shows that state, not a system error; the IDE lives on.
    QVERIFY_THROWS_EXCEPTION(SilentAbort, link.channel->sendCommand(QStringLiteral("(info)")));
    // The refused command must leave no echo behind the notice.
    QCOMPARE(link.paneLines(), lines);
    QVERIFY(!link.session().interpreterReady());
    QVERIFY(link.boxes.texts().isEmpty());
}

void LinkTests::fullInputPipeNeverBlocks() {
    LinkFixture link;
    QVERIFY(link.waitForPrompt());
    QVERIFY(link.command(QStringLiteral("stall")));
    QByteArray expected = "stall\r\n";
    QCOMPARE(link.waitForInput(expected.size()), expected);

    // Far more than a pipe holds, while the interpreter reads nothing.
    QStringList big;
    for (int i = 0; i < 40000; ++i)
        big.append(QStringLiteral("(line %1 %2)").arg(i).arg(QString(80, u'z')));
    link.session().writeToInterpreter(big);
    // The write has returned although nobody reads: what the pipe did not take waits in the
    // session's queue.
    QVERIFY(link.session().queuedInput() > 0);
    QVERIFY(!link.session().interpreterReady());
    // This line has to queue behind the others. Written straight to the pipe, it could land in the
    // middle of an earlier one.
    link.session().writeToInterpreter({QStringLiteral("(after)")});
    for (const QString& line : big)
        expected += line.toUtf8() + "\r\n";
    expected += "(after)\r\n";

    // The key gets through while the input pipe is full, because it has its own channel, and it
    // sets the interpreter reading again.
    QCOMPARE(link.session().postKeyToInterpreter(1), 0);
    QCOMPARE(link.waitForInput(expected.size()), expected);
    QVERIFY(QTest::qWaitFor([&] { return link.session().queuedInput() == 0; }, 5000));
    QVERIFY(link.boxes.texts().isEmpty());
}

void LinkTests::floodWaitsInThePipeWhileTheInterfaceIsBusy() {
    // Held by pointer so that the fixture can be destroyed at a chosen moment, with the flood
    // still running.
    auto link = std::make_unique<LinkFixture>();
    QVERIFY(link->waitForPrompt());
    InterpreterSession& session = link->session();
    // Far more output than the pipe and the backlog can hold, as fast as the
    // interpreter can write it.
    session.writeToInterpreter({QStringLiteral("flood 80 100000000000")});
    for (int round = 0; round < 3; ++round) {
        // The user interface is busy: the reader fills its few places, then
        // leaves the rest in the pipe.
        QThread::msleep(300);
        QVERIFY2(session.pendingPieces() <= OutputBacklog::kPlaces,
                 qPrintable(QString::number(session.pendingPieces())));
        // Taken after the pause, so the growth seen below comes from the 100 ms in which the event
        // loop runs again.
        const qsizetype added = session.lines().linesAdded();
        QTest::qWait(100);
        QVERIFY(session.lines().linesAdded() > added);
    }
    // A restart while the reader waits for a place stops that reader; the
    // new interpreter's output is applied as usual.
    QThread::msleep(300);
    session.restart(link->interpreterPath());
    QVERIFY(link->waitForPrompt());
    // So does ending the session.
    session.writeToInterpreter({QStringLiteral("flood 80 100000000000")});
    QThread::msleep(300);
    // Nothing is compared after this: the test passes if the destructor returns instead of waiting
    // forever for a blocked reader.
    link.reset();
}

void LinkTests::slowInterfaceTakesAFloodWholeInFewerPieces() {
    LinkFixture link;
    QVERIFY(link.waitForPrompt());
    InterpreterSession& session = link.session();
    QString pattern;
    for (int i = 0; i < 80; ++i)
        pattern += QChar(u'a' + i % 26);
    qint64 stored = 0;
    qint64 wrong = 0;
    QStringList last;
    // Checks each line as it is stored and keeps only those that differ, so that a lost, split or
    // doubled piece of the flood shows up in the counts or in last.
    session.setLineStoredHook([&](QStringView line, qsizetype) {
        ++stored;
        if (line != pattern) {
            last.append(line.toString());
            ++wrong;
        }
    });
    EventCounter pieces(&session, QEvent::MetaCall); // the reader's pieces
    // 20 MB, at least 305 reads of the pipe; the user interface takes them
    // in every 20 ms only, so that the reader joins the reads that wait.
    const qint64 bytes = 20'000'000;
    session.writeToInterpreter({QStringLiteral("flood 80 %1").arg(bytes)});
    QElapsedTimer clock;
    clock.start();
    // waitForPrompt would not do here: it sets its own pace and gives up after 10 seconds, while
    // this loop must hold the interface to one turn in 20 ms and allows 60 seconds.
    while (!(session.interpreterReady() && session.lines().lastLine() == u"> ") &&
           clock.elapsed() < 60000) {
        QThread::msleep(20);
        QCoreApplication::processEvents();
    }
    // A flood line is 80 letters and a line end, 81 bytes. 20000000 / 81 is 246913, so 246914
    // lines are expected, the three odd ones below included.
    QCOMPARE(stored, bytes / 81 + 1);
    // The first line continues the prompt's.
    QCOMPARE(last, (QStringList{"> " + pattern, "end", "> "}));
    QCOMPARE(wrong, 3);
    // In whole numbers 20000000 / 65537 is 305 and half of that is 152. Fewer pieces than half the
    // reads can only come from joining.
    QVERIFY2(pieces.count < bytes / 65537 / 2, qPrintable(QString::number(pieces.count)));
}

void LinkTests::laterWriteToAnEndedInterpreterShowsTheEnd() {
    LinkFixture link;
    QVERIFY(link.waitForPrompt());
    QVERIFY(link.command(QStringLiteral("stall")));
    // A single line of 1 << 20 letters, 1 MiB, overfills the pipe, so a part of it is still queued
    // when the interpreter exits.
    link.session().writeToInterpreter(QStringList(QString(1 << 20, u'y')));
    QVERIFY(link.session().queuedInput() > 0);
    QCOMPARE(link.session().postKeyToInterpreter(2), 0); // the interpreter exits
    QVERIFY(QTest::qWaitFor([&] { return !link.session().running(); }, 10000));
    QCOMPARE(link.paneLines().constLast(), QStringLiteral("[interpreter ended: exit status 0]"));
    // The unsent rest is dropped with the interpreter, as no process is left to read it.
    QCOMPARE(link.session().queuedInput(), 0);
    QVERIFY(link.boxes.texts().isEmpty());
}

void LinkTests::closingKillsTheWholeGroup() {
    // Kept outside the block, because the ids are needed after the fixture's destructor has done
    // the killing.
    pid_t interpreter = 0;
    pid_t grandchild = 0;
    {
        LinkFixture link;
        QVERIFY(link.waitForPrompt());
        QVERIFY(link.command(QStringLiteral("spawn")));
        QStringList lines = link.paneLines();
        grandchild = lines.at(lines.size() - 2).toInt();
        QVERIFY(link.command(QStringLiteral("info")));
        lines = link.paneLines();
        // In "pid=12 sid=12 ..." the text between the first two '=' is "12 sid", and its part
        // before the blank is 12.
        interpreter = lines.at(lines.size() - 2).section(u'=', 1, 1).section(u' ', 0, 0).toInt();
        QVERIFY(grandchild > 0 && interpreter > 0);
        // The grandchild must be seen alive first; otherwise the check after the block would hold
        // even if nothing had been killed.
        QVERIFY(!processGone(grandchild));
    }
    // The interpreter must be gone as soon as the destructor returns. The grandchild is not the
    // IDE's own child, so it gets up to 5 seconds.
    QVERIFY(processGone(interpreter));
    QVERIFY(QTest::qWaitFor([&] { return processGone(grandchild); }, 5000));
}

SORVIDE_LINK_TEST_MAIN(LinkTests)
