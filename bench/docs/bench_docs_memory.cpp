// Resident size of 50 open documents of 200 KB each, against 50 bare
// QsciScintilla editors holding the same bytes; each side runs in a process of
// its own so that neither inherits the other's heap.
#include "DocumentWindow.h"
#include "FakeMain.h"
#include "FileCommands.h"
#include "SampleSource.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <Qsci/qsciscintilla.h>
#include <cstdio>

using namespace sorvide::docs;

namespace {

// Takes the first field after the label, a figure Linux gives in kB: a line "VmRSS:   81234 kB"
// yields 81234. The result is -1 when the status file can't be opened or has no such line.
long residentKiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

int measure(int argc, char** argv, bool documents) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QByteArray text = sampleSource(200 * 1024);
    FakeMain main;
    main.show();
    FileCommands commands(main, &main);
    QApplication::processEvents();
    for (int i = 0; i < 50; ++i) {
        const QString path = dir.filePath(QString("doc%1.lsp").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(text);
        // Closing writes out what QFile still buffers, so the whole text is on disk before a
        // document is opened from the path.
        file.close();
        // Both sides write the file, so that work is the same for each; the bare side then fills
        // its editor from memory.
        if (documents) {
            commands.createDocumentWindow(path);
        } else {
            auto* editor = new QsciScintilla;
            editor->setUtf8(true);
            editor->SendScintilla(QsciScintilla::SCI_APPENDTEXT,
                                  static_cast<uintptr_t>(text.size()), text.constData());
            main.documentArea()->addSubWindow(editor)->show();
        }
        // Each new window handles its pending events before the next is made, so the cost of being
        // shown is in the final figure.
        QApplication::processEvents();
    }
    // The number has to stand alone on standard output, because runSide converts the whole output
    // and toLong gives 0 for text that isn't a number.
    std::printf("%ld\n", residentKiB());
    return 0;
}

long runSide(const char* self, const char* mode) {
    QProcess process;
    process.start(QString::fromLocal8Bit(self), {QString::fromLatin1(mode)});
    // -1 means no time limit. The second child starts only after the first has ended, so the two
    // never compete for memory.
    process.waitForFinished(-1);
    return process.readAllStandardOutput().trimmed().toLong();
}

} // namespace

// With a mode argument the process is a child that measures one side; without one it is the
// parent, which starts this same program once for each side.
int main(int argc, char** argv) {
    if (argc > 1 && (qstrcmp(argv[1], "documents") == 0 || qstrcmp(argv[1], "bare") == 0))
        return measure(argc, argv, qstrcmp(argv[1], "documents") == 0);
    QCoreApplication app(argc, argv);
    long bare = runSide(argv[0], "bare");
    long documents = runSide(argv[0], "documents");
    std::printf("50 documents of 200 KB: resident %.1f MB (goal < 400 MB); 50 bare QsciScintilla "
                "editors %.1f MB; ratio %.2f\n",
                documents / 1024.0, bare / 1024.0, double(documents) / double(bare));
    return 0;
}
