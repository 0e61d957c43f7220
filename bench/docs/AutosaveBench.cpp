// Autosave of a modified 20 MB document: the time the user-interface thread
// spends in one autosave (the copy of the text), against writing the same
// recovery file on that thread, encoding and all, in the same run; and the
// time the writer's thread then takes.
#include "CodeEditor.h"
#include "DocumentRecovery.h"
#include "DocumentWindow.h"
#include "FakeMain.h"
#include "FileCommands.h"
#include "RecoveryStore.h"
#include "SampleSource.h"
#include "TextFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace sorvide::docs;
using sorvide::editor::CodeEditor;

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double elapsedMs(const QElapsedTimer& clock) {
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("big.lsp");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(sampleSource(20 * 1024 * 1024));
    }
    FakeMain main;
    main.show();
    FileCommands commands(main, &main);
    DocumentRecovery recovery(main, commands, dir.filePath("recovery"), nullptr);
    QObject::connect(&commands, &FileCommands::documentOpened, &recovery,
                     [&](DocumentWindow* document) { recovery.track(*document); });
    DocumentWindow* document = commands.createDocumentWindow(path);
    CodeEditor* editor = document->editor();

    std::vector<double> uiThread, writer, onTheUiThread;
    const QString direct = dir.filePath("direct.recovery");
    for (int run = 0; run < 9; ++run) {
        // A change in the middle, so that the text's gap is away from its end.
        editor->SendScintilla(QsciScintilla::SCI_INSERTTEXT,
                              static_cast<unsigned long>(editor->length() / 2), "x");
        QElapsedTimer clock;
        clock.start();
        recovery.autosaveNow();
        uiThread.push_back(elapsedMs(clock));
        clock.restart();
        recovery.flush();
        writer.push_back(elapsedMs(clock));

        editor->SendScintilla(QsciScintilla::SCI_INSERTTEXT,
                              static_cast<unsigned long>(editor->length() / 2), "y");
        clock.restart();
        TextFormat format = document->format();
        writeFileReplacing(direct,
                           RecoveryStore::encodeEntry(document->caption(),
                                                      encodeText(editor->utf8Text(), format)));
        onTheUiThread.push_back(elapsedMs(clock));
    }
    const double ours = median(uiThread);
    const double baseline = median(onTheUiThread);
    std::printf("autosave of a modified 20 MB document: user-interface thread %.1f ms (goal < 50), "
                "writer thread %.1f ms; the same write on the user-interface thread %.1f ms, "
                "ratio %.2f\n",
                ours, median(writer), baseline, ours / baseline);
    return 0;
}
