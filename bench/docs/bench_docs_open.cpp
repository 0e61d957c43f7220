// Opening a 50 MB and a 200 MB source file until the first screen is shown and coloured,
// against reading the same bytes into a bare QsciScintilla in the same run.
#include "DocumentWindow.h"
#include "FakeMain.h"
#include "FileCommands.h"
#include "SampleSource.h"
#include "SorvaneTokens.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace sorvide::docs;
using namespace sorvide::highlight;

namespace {

// Needs at least one value, and sorts its own copy. The five runs give index 2, the true middle;
// an even count would give the upper of the two middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Until the first screen is painted: a synchronous repaint styles what shows.
void showFirstScreen(QsciScintilla* editor) {
    editor->viewport()->repaint();
    QApplication::processEvents();
}

// The time covers reading the file, building the editor and its window, and the first paint, to
// match what openDocument times.
double openBare(FakeMain& main, const QString& path) {
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    QByteArray bytes = file.readAll();
    auto* editor = new QsciScintilla;
    editor->setUtf8(true);
    editor->SendScintilla(QsciScintilla::SCI_APPENDTEXT, static_cast<uintptr_t>(bytes.size()),
                          bytes.constData());
    // The subwindow takes the editor as its child, so deleting the window below frees both.
    QMdiSubWindow* window = main.documentArea()->addSubWindow(editor);
    // A fixed size keeps the number of lines painted the same from run to run.
    window->resize(696, 480);
    window->show();
    showFirstScreen(editor);
    // The clock is read before the window is deleted, so freeing a large text isn't counted.
    double ms = timer.nsecsElapsed() / 1e6;
    delete window;
    return ms;
}

double openDocument(FileCommands& commands, const QString& path) {
    QElapsedTimer timer;
    timer.start();
    DocumentWindow* document = commands.createDocumentWindow(path);
    showFirstScreen(document->editor());
    double ms = timer.nsecsElapsed() / 1e6;
    // The first screen must really be coloured: line 2 opens with a paren.
    QsciScintilla* editor = document->editor();
    // Scintilla counts lines from 0, so 1 is the second line, "(defun voice ..." in the sample.
    // The check relies on the style number of a byte being its TokenKind value, and it aborts
    // rather than report a time for an uncoloured screen.
    long line2 = editor->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, 1UL);
    if (editor->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, static_cast<unsigned long>(line2)) !=
        long(TokenKind::Symbol))
        std::abort();
    delete document;
    // Events left over from closing are handled here, after the clock was read, so they don't fall
    // into the next run's time.
    QApplication::processEvents();
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("big.lsp");
    FakeMain main;
    main.show();
    FileCommands commands(main, &main);
    for (int megabytes : {50, 200}) {
        {
            // The inner block ends the file's life, which flushes and closes it before it is read.
            // WriteOnly truncates, so the 200 MB text replaces the 50 MB one at the same path.
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return 1;
            file.write(sampleSource(megabytes * 1024 * 1024));
        }
        std::vector<double> bare, ours;
        // The two sides take turns, so a slow change in the machine's speed touches both rather
        // than one.
        for (int run = 0; run < 5; ++run) {
            bare.push_back(openBare(main, path));
            ours.push_back(openDocument(commands, path));
        }
        double b = median(bare), o = median(ours);
        std::printf("open %d MB .lsp to first coloured screen: document %.1f ms, bare "
                    "QsciScintilla %.1f ms, ratio %.2f (goal <= 1.1)\n",
                    megabytes, o, b, o / b);
    }
    return 0;
}
