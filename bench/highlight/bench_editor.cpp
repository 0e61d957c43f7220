// Colouring in a real QsciScintilla: the whole corpus through the Sorvane
// lexer against Scintilla's own Lisp lexer on the same document, and the
// restyling one keystroke at the top of a 100,000-line document causes.
#include "KeywordTable.h"
#include "LispCorpus.h"
#include "SorvaneLexer.h"

#include <QApplication>
#include <QKeyEvent>
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace sorvide::highlight;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long send(QsciScintilla& editor, unsigned int message, unsigned long wParam = 0, long lParam = 0) {
    return editor.SendScintilla(message, wParam, lParam);
}

// The length goes with the pointer, so a zero byte in the corpus doesn't cut the text short.
void setBytes(QsciScintilla& editor, std::string_view bytes) {
    send(editor, QsciScintillaBase::SCI_CLEARALL);
    send(editor, QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()),
         reinterpret_cast<long>(bytes.data()));
}

// Scintilla's built-in Lisp lexer, given the same reserved words.
class LispLexer : public QsciLexer {
public:
    // The words are joined once, each followed by a space, because keywords() hands out a pointer
    // into this string; it must not change afterwards.
    explicit LispLexer(QObject* parent) : QsciLexer(parent) {
        for (std::string_view word : keywordList()) {
            keywords_ += std::string(word) + ' ';
        }
    }
    const char* language() const override { return "Lisp"; }
    // This name is what selects the lexer built into Scintilla; language() is only the name for
    // people.
    const char* lexer() const override { return "lisp"; }
    // QScintilla numbers keyword sets from 1; null means the set is not used.
    const char* keywords(int set) const override { return set == 1 ? keywords_.c_str() : nullptr; }
    // An empty description marks a style as not defined, so styles 0 to 12 exist and higher ones
    // don't.
    QString description(int style) const override {
        return style <= 12 ? QStringLiteral("style %1").arg(style) : QString();
    }

private:
    std::string keywords_;
};

// Times every styling request and counts the lines it covers.
class TimedLexer : public SorvaneLexer {
public:
    using SorvaneLexer::SorvaneLexer;
    // One keystroke or repaint may bring several requests, so time and lines add up until reset().
    // The clock stops before the line lookups, which are therefore not counted.
    void styleText(int start, int end) override {
        const auto begin = Clock::now();
        SorvaneLexer::styleText(start, end);
        seconds += secondsSince(begin);
        QsciScintilla& ed = *editor();
        const long first = send(ed, QsciScintillaBase::SCI_LINEFROMPOSITION, unsigned(start));
        // The end is exclusive, so the last styled byte is end - 1: a range that stops right at
        // the start of a line doesn't count that line. The max keeps an empty range from going
        // below start.
        const long last =
            send(ed, QsciScintillaBase::SCI_LINEFROMPOSITION, unsigned(std::max(start, end - 1)));
        lines += last - first + 1;
    }
    void reset() {
        seconds = 0;
        lines = 0;
    }
    double seconds = 0;
    long lines = 0;
};

double colourWhole(QsciScintilla& editor) {
    // Dropping the styles first makes the request below cover the whole text again, even when an
    // earlier round had coloured it.
    send(editor, QsciScintillaBase::SCI_CLEARDOCUMENTSTYLE);
    const auto start = Clock::now();
    send(editor, QsciScintillaBase::SCI_COLOURISE, 0, -1);
    const double seconds = secondsSince(start);
    // If styling stopped early, the time covers only part of the text. The warning says so, but
    // the time is still returned.
    if (send(editor, QsciScintillaBase::SCI_GETENDSTYLED) !=
        send(editor, QsciScintillaBase::SCI_GETLENGTH)) {
        std::printf("warning: the document was not styled to its end\n");
    }
    return seconds;
}

// The editor inserts the event's text, so the key code can be 0. sendEvent returns only after the
// event is handled, so the characters are in the document when this returns.
void type(QsciScintilla& editor, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&editor, &press);
    }
}

void backspace(QsciScintilla& editor) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(&editor, &press);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // The target is 10,485,760 bytes, while the sizes and speeds printed count a megabyte as
    // 1,000,000 bytes.
    const LispCorpus corpus = buildLispCorpus(10u << 20);
    if (corpus.bytes.empty()) {
        std::printf("no Lisp sources installed (apt-get install sbcl-source cl-alexandria)\n");
        return 1;
    }
    const double megabytes = double(corpus.bytes.size()) / 1e6;
    std::printf("corpus: %.2f MB from %s\n", megabytes, corpus.origin.c_str());

    {
        // Each side in an editor of its own holding the same bytes, timed in
        // turns that swap which goes first, median of the rounds. Each round
        // also times the Lisp lexer before the other editor is made, to show
        // that sharing the run costs it nothing.
        constexpr int kRounds = 7;
        // Sorts its own copy; seven rounds give index 3, the middle one.
        const auto median = [](std::vector<double> times) {
            std::sort(times.begin(), times.end());
            return times[times.size() / 2];
        };
        QsciScintilla theirs;
        setBytes(theirs, corpus.bytes);
        // The editor is the lexer's parent and frees it.
        theirs.setLexer(new LispLexer(&theirs));
        std::vector<double> alone, oursTimes, theirsTimes;
        for (int round = 0; round < kRounds; ++round) {
            alone.push_back(colourWhole(theirs));
            QsciScintilla ours;
            setBytes(ours, corpus.bytes);
            auto* sorvane = new SorvaneLexer(&ours);
            sorvane->applyStoredSettings();
            sorvane->attachTo(ours);
            // Rounds 0, 2, 4 and 6 time the Sorvane lexer first, rounds 1, 3 and 5 the Lisp lexer.
            if (round % 2 == 0) {
                oursTimes.push_back(colourWhole(ours));
                theirsTimes.push_back(colourWhole(theirs));
            } else {
                theirsTimes.push_back(colourWhole(theirs));
                oursTimes.push_back(colourWhole(ours));
            }
        }
        const double oursMedian = median(oursTimes);
        const double theirsMedian = median(theirsTimes);
        const double aloneMedian = median(alone);
        std::printf("colour whole corpus (median of %d): Sorvane lexer %.1f ms (%.0f MB/s), "
                    "Scintilla Lisp lexer %.1f ms (%.0f MB/s); the Lisp lexer alone in the run "
                    "%.1f ms, %.2fx\n",
                    kRounds, oursMedian * 1e3, megabytes / oursMedian, theirsMedian * 1e3,
                    megabytes / theirsMedian, aloneMedian * 1e3, theirsMedian / aloneMedian);
        std::printf("Sorvane lexer time / Lisp lexer time = %.3f (goal <= 1)\n",
                    oursMedian / theirsMedian);
    }

    // The first 100,000 lines of the corpus, open at the top.
    std::string document;
    {
        const auto lines = splitLines(corpus.bytes);
        // A shorter corpus gives a shorter document. Each line gets back the LF that splitLines
        // took off.
        for (std::size_t i = 0; i < std::min<std::size_t>(lines.size(), 100000); ++i) {
            document.append(lines[i]).append("\n");
        }
    }
    QsciScintilla editor;
    editor.resize(1000, 800);
    auto* lexer = new TimedLexer(&editor);
    lexer->applyStoredSettings();
    lexer->attachTo(editor);
    setBytes(editor, document);
    editor.show();
    QApplication::processEvents();
    // The first screen is painted, and so styled, before any keystroke is timed; otherwise the
    // first one would carry that cost.
    editor.viewport()->repaint();
    const long onScreen = send(editor, QsciScintillaBase::SCI_LINESONSCREEN);

    double worst = 0;
    double total = 0;
    long lines = 0;
    const int keystrokes = 50;
    for (int i = 0; i < keystrokes; ++i) {
        // Each "x" goes in at the very start, so the text after it has to count as changed every
        // time, and the first line grows by one character per round.
        send(editor, QsciScintillaBase::SCI_GOTOPOS, 0);
        lexer->reset();
        type(editor, QStringLiteral("x"));
        // The repaint is synchronous, so styling that the paint asks for is done before the
        // lexer's figures are read.
        editor.viewport()->repaint();
        worst = std::max(worst, lexer->seconds);
        total += lexer->seconds;
        // The highest line count of a single keystroke, not a sum.
        lines = std::max(lines, lexer->lines);
    }

    lexer->reset();
    send(editor, QsciScintillaBase::SCI_GOTOPOS, 0);
    // "#|" opens a block comment in Lisp, so one edit can change the colour of everything below.
    // Both characters and the repaint fall under one reset and are reported together.
    type(editor, QStringLiteral("#|"));
    editor.viewport()->repaint();
    const long commentLines = lexer->lines;
    const double commentSeconds = lexer->seconds;
    // Read before the backspaces, which edit the text at the top and so move the end of the styled
    // part. The line counts from 0, hence the + 1 where it is printed.
    const long endStyledLine =
        send(editor, QsciScintillaBase::SCI_LINEFROMPOSITION,
             static_cast<unsigned long>(send(editor, QsciScintillaBase::SCI_GETENDSTYLED)));
    // One backspace for each character typed, so the full styling below runs on text without the
    // opened comment.
    backspace(editor);
    backspace(editor);
    editor.viewport()->repaint();

    const double fullSeconds = colourWhole(editor);
    // The LF at the end of the text starts one more, empty line, which lines() counts too.
    std::printf("document: %d lines, %ld on screen; styling it whole takes %.2f ms\n",
                editor.lines(), onScreen, fullSeconds * 1e3);
    // Seconds are turned into milliseconds here; the mean is over all 50 keystrokes.
    std::printf("typing one character at the top: restyling %.3f ms mean, %.3f ms worst, at most "
                "%ld lines (goal < 2 ms)\n",
                total / keystrokes * 1e3, worst * 1e3, lines);
    std::printf("worst keystroke / whole-document styling = %.5f\n", worst / fullSeconds);
    std::printf("typing \"#|\" at the top: %ld lines restyled in %.3f ms, styled up to line %ld "
                "(goal: only what is shown)\n",
                commentLines, commentSeconds * 1e3, endStyledLine + 1);
    return 0;
}
