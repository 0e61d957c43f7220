#pragma once

#include "DialogAnswerer.h"
#include "FakeMain.h"

#include <QApplication>
#include <QByteArray>
#include <QMessageBox>
#include <QObject>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace sorvide::link {
class CommandChannel;
class InterpreterLink;
class InterpreterSession;
class OutputWindow;
} // namespace sorvide::link

// A main window stand-in with the interpreter link, the output window and the
// command channel, the interpreter being the stand-in program (or nothing, for
// a missing one).
class LinkFixture {
public:
    enum class Interpreter { StandIn, Missing, NotExecutable, Directory };
    explicit LinkFixture(Interpreter interpreter = Interpreter::StandIn);
    ~LinkFixture();

    sorvide::link::InterpreterSession& session();
    QStringList paneLines() const;
    // Waits until the pane's last line is the prompt and the interpreter is ready.
    bool waitForPrompt();
    // Sends a command through the channel and waits for the next prompt.
    bool command(const QString& text);
    // Waits until the interpreter has received this many bytes; returns them.
    QByteArray waitForInput(qsizetype size);
    QByteArray keys() const;
    QString interpreterPath() const { return dir.path() + QStringLiteral("/sorvane"); }

    QTemporaryDir dir;
    DialogAnswerer boxes; // presses OK on every message box and keeps its text
    std::unique_ptr<FakeMain> main;
    sorvide::link::InterpreterLink* interpreterLink = nullptr;
    sorvide::link::OutputWindow* output = nullptr;
    sorvide::link::CommandChannel* channel = nullptr;
};

// The main of a link test executable: an application with the IDE's display
// name (the error box's title) and test-mode paths.
#define SORVIDE_LINK_TEST_MAIN(TestClass)                                                          \
    int main(int argc, char** argv) {                                                              \
        QApplication app(argc, argv);                                                              \
        QApplication::setApplicationDisplayName(QStringLiteral("SorvIDE"));                        \
        QStandardPaths::setTestModeEnabled(true);                                                  \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
