#include "LinkTests.h"

#include "AppError.h"
#include "CommandChannel.h"
#include "InterpreterSession.h"
#include "LinkFixture.h"
#include "Output.h"
#include "SimpleThread.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <csignal>

namespace {

QString ErrorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const EAppError& error) {
        return error.message();
    }
    return {};
}

bool ProcessGone(pid_t pid) {
    if (kill(pid, 0) != 0)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

void LinkTests::startsInItsOwnSessionWithTheKeyChannel() {
    LinkFixture link;
    QVERIFY(link.WaitForPrompt());
    QCOMPARE(link.output->OutputMemo->toPlainText(), QStringLiteral("> "));
    QVERIFY(link.boxes.texts.isEmpty());

    QVERIFY(link.Command(QStringLiteral("fds")));
    QStringList lines = link.PaneLines();
    QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("0 1 2 3"));

    QVERIFY(link.Command(QStringLiteral("info")));
    lines = link.PaneLines();
    QRegularExpression ids(QStringLiteral("^pid=(\\d+) sid=(\\d+) pgid=(\\d+) key=3 "
                                          "stderr=/dev/null$"));
    auto match = ids.match(lines.at(lines.size() - 2));
    QVERIFY2(match.hasMatch(), qPrintable(lines.at(lines.size() - 2)));
    QCOMPARE(match.captured(2), match.captured(1));
    QCOMPARE(match.captured(3), match.captured(1));
}

void LinkTests::commandsAreEchoedAndWritten() {
    LinkFixture link;
    QVERIFY(link.WaitForPrompt());
    int updates = link.main->loadUpdates;
    link.channel->SendCommand(QStringLiteral("print one\\ntwo\\r\\nthr\\ree\\n"));
    QVERIFY(!link.Session().InterpreterReady());
    QVERIFY(link.main->loadUpdates > updates);
    QVERIFY(QTest::qWaitFor([&] { return link.PaneLines().contains(QStringLiteral("three")); }));
    // No prompt at the end: the echo starts a line of its own.
    QVERIFY(link.Command(QStringLiteral("(a\r\nb)")));
    QCOMPARE(link.PaneLines(), (QStringList{"> print one\\ntwo\\r\\nthr\\ree\\n", "one", "two",
                                            "three", "(a", "b)", "> "}));
    QCOMPARE(link.output->OutputMemo->toPlainText(), link.PaneLines().join(u'\n'));
    QByteArray expected = "print one\\ntwo\\r\\nthr\\ree\\n\r\n(a\r\nb)\r\n";
    QCOMPARE(link.WaitForInput(expected.size()), expected);
}

void LinkTests::processControlsSendTheirTextsAndKeys() {
    LinkFixture link;
    QVERIFY(link.WaitForPrompt());
    link.main->Action(QStringLiteral("KeysF5Item"))->setShortcut(QKeySequence(Qt::Key_F5));
    link.main->Action(QStringLiteral("KeysF12Item"))->setShortcut(QKeySequence(Qt::Key_F12));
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
        link.main->Action(QString::fromLatin1(item))->trigger();
        expected += QByteArray(text) + "\r\n";
        QVERIFY(link.WaitForPrompt());
    }
    QCOMPARE(link.WaitForInput(expected.size()), expected);
    QCOMPARE(link.PaneLines().at(1), QStringLiteral("> (info)"));

    // Break: one empty line, then key 7; the prompt line looks unchanged.
    link.main->Action(QStringLiteral("ProcessBreakItem"))->trigger();
    expected += "\r\n";
    QCOMPARE(link.WaitForInput(expected.size()), expected);
    QVERIFY(QTest::qWaitFor([&] { return link.Keys() == "\x07"; }, 5000));
    QVERIFY(link.WaitForPrompt());
    link.main->Action(QStringLiteral("ProcessTopItem"))->trigger();
    expected += "\r\n";
    QCOMPARE(link.WaitForInput(expected.size()), expected);
    QVERIFY(QTest::qWaitFor([&] { return link.Keys() == "\x07\x03"; }, 5000));
    QVERIFY(link.WaitForPrompt());
    QStringList lines = link.PaneLines();
    QCOMPARE(lines.mid(lines.size() - 4), (QStringList{"> (up)", "> ", "> ", "> "}));
    QVERIFY(link.boxes.texts.isEmpty());

    // A directory already announced sends nothing; a new one is announced once.
    link.channel->ChangeDirectory(link.channel->ReportedDir());
    link.channel->ChangeDirectory(QStringLiteral(R"(C:\music)"));
    link.channel->ChangeDirectory(QStringLiteral(R"(C:\music)"));
    expected += "(setdir \"C:\\\\music\")\r\n";
    QVERIFY(link.WaitForPrompt());
    QCOMPARE(link.WaitForInput(expected.size()), expected);
}

void LinkTests::missingInterpreter_data() {
    QTest::addColumn<int>("interpreter");
    QTest::newRow("missing") << int(LinkFixture::Interpreter::Missing);
    QTest::newRow("not executable") << int(LinkFixture::Interpreter::NotExecutable);
    QTest::newRow("a directory") << int(LinkFixture::Interpreter::Directory);
}

void LinkTests::missingInterpreter() {
    QFETCH(int, interpreter);
    LinkFixture link(static_cast<LinkFixture::Interpreter>(interpreter));
    QCOMPARE(link.boxes.texts,
             QStringList{QStringLiteral("Could not find file ") + link.InterpreterPath() + u'.'});
    QVERIFY(link.output->OutputMemo != nullptr);
    QVERIFY(!link.Session().InterpreterReady());

    // Every command fails with the system error; its echo stays.
    QString error = ErrorText([&] { link.channel->SendCommand(QStringLiteral("(info)")); });
    QVERIFY2(error.startsWith(QStringLiteral("System Error.  Code: 9.\r\n")), qPrintable(error));
    QCOMPARE(link.PaneLines(), QStringList{"(info)"});
    QCOMPARE(link.Session().PostKeyToInterpreter(7), EBADF);
    link.main->Action(QStringLiteral("ProcessBreakItem"))->trigger();
    QVERIFY(QTest::qWaitFor([&] { return link.boxes.texts.size() == 2; }, 5000));
    QVERIFY(link.boxes.texts.back().startsWith(QStringLiteral("System Error.  Code: 9.")));
}

void LinkTests::endedInterpreter_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("tail");
    QTest::newRow("exits after a partial line") << "exitwith 1\\r\\nbye" << QStringList{"1", "bye"};
    QTest::newRow("crashes") << "crash" << QStringList{"> crash", ""};
}

void LinkTests::endedInterpreter() {
    QFETCH(QString, command);
    QFETCH(QStringList, tail);
    LinkFixture link;
    QVERIFY(link.WaitForPrompt());
    link.channel->SendCommand(command);
    QVERIFY(QTest::qWaitFor([&] { return link.Session().OutputEnded(); }, 10000));
    QStringList lines = link.PaneLines();
    QCOMPARE(lines.mid(lines.size() - tail.size()), tail);
    QCOMPARE(link.output->OutputMemo->toPlainText(), lines.join(u'\n'));

    // The next command reports the broken pipe at once; the IDE lives on.
    QString error = ErrorText([&] { link.channel->SendCommand(QStringLiteral("(info)")); });
    QVERIFY2(error.startsWith(QStringLiteral("System Error.  Code: 32.\r\n")), qPrintable(error));
    QVERIFY(!link.Session().InterpreterReady());
}

void LinkTests::fullInputPipeNeverBlocks() {
    LinkFixture link;
    QVERIFY(link.WaitForPrompt());
    QVERIFY(link.Command(QStringLiteral("stall")));
    QByteArray expected = "stall\r\n";
    QCOMPARE(link.WaitForInput(expected.size()), expected);

    // Far more than a pipe holds, while the interpreter reads nothing.
    QStringList big;
    for (int i = 0; i < 40000; ++i)
        big.append(QStringLiteral("(line %1 %2)").arg(i).arg(QString(80, u'z')));
    link.Session().WriteToInterpreter(big);
    QVERIFY(link.Session().QueuedInput() > 0);
    QVERIFY(!link.Session().InterpreterReady());
    link.Session().WriteToInterpreter({QStringLiteral("(after)")});
    for (const QString& line : big)
        expected += line.toUtf8() + "\r\n";
    expected += "(after)\r\n";

    QCOMPARE(link.Session().PostKeyToInterpreter(1), 0);
    QCOMPARE(link.WaitForInput(expected.size()), expected);
    QVERIFY(QTest::qWaitFor([&] { return link.Session().QueuedInput() == 0; }, 5000));
    QVERIFY(link.boxes.texts.isEmpty());
}

void LinkTests::laterWriteFailureIsShown() {
    LinkFixture link;
    QVERIFY(link.WaitForPrompt());
    QVERIFY(link.Command(QStringLiteral("stall")));
    link.Session().WriteToInterpreter(QStringList(QString(1 << 20, u'y')));
    QVERIFY(link.Session().QueuedInput() > 0);
    QCOMPARE(link.Session().PostKeyToInterpreter(2), 0); // the interpreter exits
    QVERIFY(QTest::qWaitFor([&] { return !link.boxes.texts.isEmpty(); }, 10000));
    QCOMPARE(link.boxes.texts.front().left(24), QStringLiteral("System Error.  Code: 32."));
    QCOMPARE(link.Session().QueuedInput(), 0);
}

void LinkTests::closingKillsTheWholeGroup() {
    pid_t interpreter = 0;
    pid_t grandchild = 0;
    {
        LinkFixture link;
        QVERIFY(link.WaitForPrompt());
        QVERIFY(link.Command(QStringLiteral("spawn")));
        QStringList lines = link.PaneLines();
        grandchild = lines.at(lines.size() - 2).toInt();
        QVERIFY(link.Command(QStringLiteral("info")));
        lines = link.PaneLines();
        interpreter = lines.at(lines.size() - 2).section(u'=', 1, 1).section(u' ', 0, 0).toInt();
        QVERIFY(grandchild > 0 && interpreter > 0);
        QVERIFY(!ProcessGone(grandchild));
    }
    QVERIFY(ProcessGone(interpreter));
    QVERIFY(QTest::qWaitFor([&] { return ProcessGone(grandchild); }, 5000));
}

void LinkTests::simpleThreadSuspendedStartAndStop() {
    std::atomic<int> runs{0};
    QStringList order;
    {
        TSimpleThread thread(nullptr);
        thread.OnActivate = [&](TSimpleThread*) { ++runs; };
        thread.SetSuspended(true);
        thread.SetActive(true);
        QVERIFY(thread.Active());
        QTest::qWait(50);
        QCOMPARE(runs.load(), 0);
        // Stopping a thread that never ran must not wait for it.
        thread.SetActive(false);
        QVERIFY(!thread.Active());
    }
    QCOMPARE(runs.load(), 0);

    TSimpleThread thread(nullptr);
    std::atomic<bool> done{false};
    thread.OnActivate = [&](TSimpleThread*) { ++runs; };
    thread.OnExecute = [&](TSimpleThread*) { ++runs; };
    thread.OnTerminate = [&](TSimpleThread*) { done = runs.load() == 2; };
    thread.OnResume = [&](TSimpleThread*) { order.append(QStringLiteral("resume")); };
    thread.SetSuspended(true);
    thread.SetActive(true);
    thread.SetSuspended(false);
    QVERIFY(QTest::qWaitFor([&] { return done.load(); }, 5000));
    QCOMPARE(order, QStringList{"resume"});
    QVERIFY(thread.Active()); // the body's end leaves Active set
    thread.SetActive(false);
}
