// Replace All and Find Next on a 10 MB document, each beside a plain
// QByteArray run over the same bytes in the same process.
#include "EditorSearch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace sorvide::docs;

namespace {

using Sci = QsciScintillaBase;

constexpr int kRuns = 5;

// The best of kRuns, in milliseconds; `prepare` runs untimed before each.
double best(const std::function<void()>& prepare, const std::function<void()>& run) {
    // Keeping the minimum instead of the mean drops runs slowed by other load on the machine.
    // Times of 12, 9 and 15 ms would give 9.
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return *std::min_element(times.begin(), times.end());
}

// Copies the text out of Scintilla. The pointer it hands back is good only until the document next
// changes, so the copy is what lets a caller edit or undo afterwards.
QByteArray buffer(QsciScintilla& editor) {
    const long length = editor.SendScintilla(Sci::SCI_GETLENGTH);
    const auto* data =
        reinterpret_cast<const char*>(editor.SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
    return QByteArray(data, length);
}

void goToStart(QsciScintilla& editor) {
    editor.SendScintilla(Sci::SCI_GOTOPOS, 0UL);
}

// The limit only picks the printed word, and a time equal to it counts as MISSED. With 400 ms, a
// baseline of 20 ms and a limit of 500 ms, the line shows ratio 20.0 and "met".
void report(const char* what, double ms, double baselineMs, double limitMs) {
    std::printf("%-48s %8.2f ms  baseline %7.2f ms  ratio %6.1f  (limit %.0f ms: %s)\n", what, ms,
                baselineMs, ms / baselineMs, limitMs, ms < limitMs ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first. A
    // value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QsciScintilla editor;
    editor.setUtf8(true);
    editor.resize(800, 600);
    editor.show();

    // 100,000 lines of about 100 bytes, one "car" on each: 10 MB.
    QByteArray document;
    const QByteArray line = "(defun voice (x) (play (car x) :amp 0.3 :dur 1.25 :pitch 440 :pan "
                            "-0.5 :env 'slow-attack-env))\n";
    // Zero padding turns 42 into 000042, which keeps every line at 102 bytes and the document at
    // 10,200,000.
    for (int i = 0; i < 100000; ++i)
        document += QByteArray::number(i).rightJustified(6, '0') + ' ' + line;
    std::printf("document: %.1f MB, %lld lines\n", document.size() / 1e6,
                static_cast<long long>(document.count('\n')));

    // Setting the text is itself an undoable step, so the undo history is emptied after it. The
    // undo check below relies on this: only the replacement can then be undone.
    auto load = [&] {
        editor.SendScintilla(Sci::SCI_SETTEXT, 0UL, document.constData());
        editor.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
        goToStart(editor);
    };

    // Replace All of every "car" with a longer word.
    QByteArray copy;
    // Assignment merely shares the data, so the timed replace pays for its own buffer and leaves
    // the document untouched. Each "car" grows by 7 bytes, 700,000 in all.
    const double baselineReplace =
        best([&] { copy = document; }, [&] { copy.replace("car", "automobile"); });
    const QByteArray expected = copy;
    for (const bool matchCase : {false, true}) {
        EditorSearch::Options options;
        options.replaceAll = true;
        options.matchCase = matchCase;
        int count = 0;
        const double ms = best(load, [&] {
            count = EditorSearch::searchReplace(editor, QStringLiteral("car"),
                                                QStringLiteral("automobile"), options);
        });
        // The result must be compared before the undo takes it away.
        const bool replaced = buffer(editor) == expected;
        editor.undo();
        // Had the replacement been recorded as several steps, one undo would leave more available
        // and this would be false.
        const bool restored = buffer(editor) == document && !editor.isUndoAvailable();
        std::printf("Replace All (%s): %d occurrences, result %s, one Undo %s\n",
                    matchCase ? "match case" : "case folded", count, replaced ? "right" : "WRONG",
                    restored ? "restores the text exactly" : "DOES NOT RESTORE");
        report(matchCase ? "Replace All, match case" : "Replace All, case folded", ms,
               baselineReplace, 500);
    }

    // Find Next with the only occurrence at the very end.
    document.replace("car", "cdr");
    // The bracket sits at offset 10,200,000, so the match starts at 10,200,001. The ":pan " on
    // every line shares its first three letters with the search text.
    document += "(pan-final)";
    qsizetype at = 0;
    const double baselineFind = best([] {}, [&] { at = document.indexOf("pan-final"); });
    // One load serves all the searches, since they leave the text alone and only the caret needs
    // resetting between runs.
    load();
    for (const bool matchCase : {false, true}) {
        EditorSearch::Options options;
        options.matchCase = matchCase;
        const double ms = best([&] { goToStart(editor); },
                               [&] {
                                   EditorSearch::searchReplace(editor, QStringLiteral("pan-final"),
                                                               QString(), options);
                               });
        // Scintilla positions count bytes, so the start of the selected match compares directly
        // with the QByteArray index.
        const bool right = editor.SendScintilla(Sci::SCI_GETANCHOR) == long(at);
        std::printf("Find Next (%s): occurrence %s\n", matchCase ? "match case" : "case folded",
                    right ? "found at the end" : "NOT FOUND");
        report(matchCase ? "Find Next to the end, match case" : "Find Next to the end, case folded",
               ms, baselineFind, 50);
    }
    return 0;
}
