/*
 * Builds one interpreter link in a temporary folder, wires it to an output window and a command
 * channel, and offers the waits that the tests use. The constructor first decides what lies at the
 * interpreter's path and only then creates the link. Commands go out through the channel and the
 * pane's lines come back through the session, while the input and keys that arrived are read from
 * files in the same folder.
 */
#include "LinkFixture.h"

#include "CommandChannel.h"
#include "InterpreterLink.h"
#include "InterpreterSession.h"
#include "OutputWindow.h"

#include <QApplication>
#include <QFile>
#include <QTest>

using namespace sorvide::link;

LinkFixture::LinkFixture(Interpreter interpreter) {
    boxes.pressOnEveryBox(QMessageBox::Ok);
    QString path = interpreterPath();
    switch (interpreter) {
    case Interpreter::StandIn:
        QFile::link(QStringLiteral(SORVIDE_STANDIN), path);
        break;
    case Interpreter::Missing:
        break;
    // A file newly created by open() gets no execute bit, so the path exists but cannot be run.
    case Interpreter::NotExecutable: {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n");
        break;
    }
    case Interpreter::Directory:
        QDir(dir.path()).mkdir(QStringLiteral("sorvane"));
        break;
    }
    // Set before the link is created, because a child process inherits the environment as it
    // stands when it starts.
    qputenv("SORVANE_STANDIN_LOG", dir.path().toLocal8Bit());
    main = std::make_unique<FakeMain>(dir.path());
    // Only the fixture's own folder: not the folder of the test program,
    // which holds the real interpreter.
    interpreterLink = new InterpreterLink(*main, InterpreterSearch{dir.path(), {}, {}}, main.get());
    output = new OutputWindow(*main, interpreterLink->session().lines(), main.get());
    QObject::connect(interpreterLink, &InterpreterLink::linesChanged, output,
                     &OutputWindow::refreshPane);
    channel = new CommandChannel(*main, interpreterLink->session(), main.get());
}

// The window goes before the link whose lines it was handed, and both go before the main they were
// built on.
LinkFixture::~LinkFixture() {
    delete output;
    delete interpreterLink;
    main.reset();
}

InterpreterSession& LinkFixture::session() {
    return interpreterLink->session();
}

QStringList LinkFixture::paneLines() const {
    return interpreterLink->session().lines().toList();
}

// The last line must be exactly "> ", so a prompt with an echoed command behind it, such as ">
// (info)", does not count. Returns false after 10 seconds.
bool LinkFixture::waitForPrompt() {
    return QTest::qWaitFor(
        [this] {
            return session().interpreterReady() &&
                   session().lines().lastLine() == QStringLiteral("> ");
        },
        10000);
}

bool LinkFixture::command(const QString& text) {
    channel->sendCommand(text);
    return waitForPrompt();
}

// Each poll reads the whole file again. After 10 seconds it returns what has arrived so far, so
// the caller's comparison shows how far the input got; more than size bytes can come back too,
// which exposes surplus input.
QByteArray LinkFixture::waitForInput(qsizetype size) {
    QByteArray data;
    [[maybe_unused]] bool arrived = QTest::qWaitFor(
        [&] {
            QFile file(dir.path() + QStringLiteral("/stdin.bin"));
            if (file.open(QIODevice::ReadOnly))
                data = file.readAll();
            return data.size() >= size;
        },
        10000);
    return data;
}

// A file that does not exist yet reads as no keys, so callers can poll from the start.
QByteArray LinkFixture::keys() const {
    QFile file(dir.path() + QStringLiteral("/keys.bin"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
