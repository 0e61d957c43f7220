// The paren flash's backward scan for a ")" that closes a form opened 10,000
// lines up, through a real editor and its Sorvane highlighter, beside a plain
// backward byte scan over the same text in the same process.
#include "EditorText.h"
#include "HighlighterSymbols.h"
#include "ParenScan.h"
#include "SorvaneLexer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace sorvide::docs;
using namespace sorvide::highlight;

namespace {

constexpr int kRuns = 7;
constexpr int kLines = 10000;

// The best of kRuns, in milliseconds.
double best(const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return *std::min_element(times.begin(), times.end());
}

void report(const char* what, double ms, double baselineMs, double limitMs) {
    std::printf("%-52s %8.3f ms  baseline %7.3f ms  ratio %7.1f  (limit %.0f ms: %s)\n", what, ms,
                baselineMs, ms / baselineMs, limitMs, ms < limitMs ? "met" : "MISSED");
}

// Balanced lines with parens in strings, character literals and comments,
// which the scan must pass over.
QByteArray sampleDocument() {
    QByteArray text = "(defun big-form (x)\n";
    for (int i = 0; i < kLines; ++i) {
        text += "  (setf x (list \"a)\" #\\( ";
        text += QByteArray::number(i);
        text += " (car x))) ; a (comment)\n";
    }
    text += "  x)";
    return text;
}

// What a scan that knows nothing of tokens costs: every byte from the caret
// back to the opening paren, counting depth.
long plainBackwardScan(const char* text, long caret) {
    int depth = 0;
    for (long i = caret - 2; i >= 0; --i) {
        if (text[i] == ')') {
            ++depth;
        } else if (text[i] == '(' && depth-- == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QsciScintilla editor;
    editor.setUtf8(true);
    auto* lexer = new SorvaneLexer(&editor);
    lexer->applyStoredSettings();
    lexer->attachTo(editor);
    editor.resize(800, 600);
    editor.show();
    QByteArray document = sampleDocument();
    editor.SendScintilla(QsciScintilla::SCI_SETTEXT, 0UL, document.constData());
    editor.SendScintilla(QsciScintilla::SCI_COLOURISE, 0UL, -1L);
    long caret = editor.SendScintilla(QsciScintilla::SCI_GETLENGTH);
    editor.SendScintilla(QsciScintilla::SCI_GOTOPOS, static_cast<unsigned long>(caret));

    TextPos from = caretPos(editor);
    SymbolTest symbols = highlighterSymbolTest(editor);
    std::optional<TextPos> found;
    double scan = best([&] { found = findMatchingOpenParen(EditorLines(editor), from, symbols); });
    if (!found || *found != TextPos{1, 1}) {
        std::printf("scan found the wrong paren\n");
        return 1;
    }
    auto* text =
        reinterpret_cast<const char*>(editor.SendScintilla(QsciScintilla::SCI_GETCHARACTERPOINTER));
    volatile long sink = 0;
    double plain = best([&] { sink = plainBackwardScan(text, caret); });
    // The plain scan miscounts the parens in strings and comments; it only
    // sets the pace of touching every byte.
    (void)sink;
    SymbolTest always = [](int, int) -> std::optional<bool> { return true; };
    double untokenized = best([&] { findMatchingOpenParen(EditorLines(editor), from, always); });

    std::printf("paren flash scan, %d lines up, %lld bytes\n", kLines + 1,
                static_cast<long long>(document.size()));
    report("scan with the highlighter's Symbol test", scan, plain, 20);
    report("same scan, every paren taken as Symbol", untokenized, plain, 20);
    return 0;
}
