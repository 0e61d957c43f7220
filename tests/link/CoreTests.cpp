/*
 * Checks the path from raw interpreter bytes to displayed text, then the smaller helpers for
 * echoes, command texts and history. A LineAssembler turns byte pieces into an OutputBatch,
 * InterpreterOutput applies the batch to its OutputLines, and an OutputView built over those lines
 * catches up when linesChanged is called. The assembler carries unfinished text and line state
 * between pieces, so one assembler must serve a whole stream and begin comes before the first
 * feed. Each test builds its own objects and shares none with the others; the random ones use
 * fixed seeds, so a failure repeats.
 */
#include "CoreTests.h"

#include "CommandHistory.h"
#include "InterpreterOutput.h"
#include "LineAssembler.h"
#include "LinkFixture.h"
#include "OutputLines.h"
#include "OutputView.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTextDocument>

using namespace sorvide::link;
using namespace sorvide::shell;

using Pieces = QList<QByteArray>;

namespace {

// Runs pieces through the reader's assembly and the user-interface side.
void feed(InterpreterOutput& output, const Pieces& pieces, bool end = false) {
    // A single assembler serves all the pieces, because an unfinished line or a split character
    // from one piece is completed by the next. A second call of this function starts a new
    // assembler but leaves the lines already in the output.
    LineAssembler assembler;
    OutputBatch batch;
    assembler.begin(batch);
    output.apply(batch);
    for (const QByteArray& piece : pieces) {
        // A fresh batch for each piece keeps what was already applied from being applied again.
        batch = OutputBatch();
        assembler.feed(piece.constData(), piece.size(), batch);
        output.apply(batch);
    }
    // Ending is optional because it changes the result: it stores the last line once more, even an
    // empty one. Tests of a still running stream leave it out.
    if (end) {
        batch = OutputBatch();
        assembler.end(batch);
        output.apply(batch);
    }
}

// The lines the view takes in, as it copies them.
QStringList viewLines(OutputView& view) {
    // Goes through the selection, so it reads what the widget holds and not the model. The
    // selection is dropped again so that later updates meet the view without one.
    view.selectAll();
    const QString text = view.selectedText();
    view.clearSelection();
    // Splitting an empty string would give one empty line, so empty text is mapped to an empty
    // list. A view with a single empty line therefore reads the same as an empty view.
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

} // namespace

// Each row gives the pieces, the lines expected after the last one, and whether the interpreter
// then counts as ready. A prompt is optional digits followed by "> " with nothing after it; it is
// shown without a line end, while other unfinished text is held back.
void CoreTests::readerPieces_data() {
    QTest::addColumn<Pieces>("pieces");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("ready");

    QByteArray limit(LineAssembler::kLineLimit, 'x');
    QTest::newRow("line and prompt") << Pieces{"abc\r\n> "} << QStringList{"abc", "> "} << true;
    QTest::newRow("no line end shows nothing") << Pieces{"abc"} << QStringList{} << false;
    QTest::newRow("line end in the next piece")
        << Pieces{"abc", "\r\n> "} << QStringList{"abc", "> "} << true;
    QTest::newRow("numbered prompt") << Pieces{"1> "} << QStringList{"1> "} << true;
    QTest::newRow("two-digit prompt") << Pieces{"12> "} << QStringList{"12> "} << true;
    QTest::newRow("letter before prompt") << Pieces{"x> "} << QStringList{} << false;
    QTest::newRow("word before prompt") << Pieces{"error> "} << QStringList{} << false;
    QTest::newRow("blank before prompt") << Pieces{"1 > "} << QStringList{} << false;
    QTest::newRow("no blank") << Pieces{">"} << QStringList{} << false;
    QTest::newRow("text after prompt") << Pieces{"> x"} << QStringList{} << false;
    QTest::newRow("prompt split over pieces") << Pieces{">", " "} << QStringList{"> "} << true;
    // The prompt was already shown when more text came: its line stays, readiness is withdrawn,
    // and "abc" waits for a line end.
    QTest::newRow("prompt then output") << Pieces{"> ", "abc"} << QStringList{"> "} << false;
    // A lone CR stores the text so far but leaves the line open: "a" is stored, then "b" is added
    // to it, and only the CR LF closes "ab".
    QTest::newRow("lone CR continues the line") << Pieces{"a\rb\r\n"} << QStringList{"ab"} << false;
    QTest::newRow("lone LF ends the line")
        << Pieces{"a\nb\n> "} << QStringList{"a", "b", "> "} << true;
    // The last LF closed "b", so the CR that follows stores empty text on a new line.
    QTest::newRow("LF lines then CR") << Pieces{"a\nb\n\r"} << QStringList{"a", "b", ""} << false;
    // A CR at the end of a piece may be half of a CR LF. The LF that opens the next piece must
    // still close the line, or "b" would be joined to "a".
    QTest::newRow("CR LF split over pieces")
        << Pieces{"a\r", "\nb\r\n"} << QStringList{"a", "b"} << false;
    // The first CR stores "a" and keeps the line open; the CR LF after it adds nothing but closes
    // the line, so no empty line appears between "a" and "b".
    QTest::newRow("CR CR LF") << Pieces{"a\r\r\nb\r"} << QStringList{"a", "b"} << false;
    // After "ab" and a lone CR the next text would normally continue that line. Text that reaches
    // the limit starts a line of its own instead, and the "yz" after it is added to that new line.
    QTest::newRow("length limit starts a new line")
        << Pieces{"ab\r" + limit + "yz\r"} << QStringList{"ab", QString(limit) + "yz"} << false;
    // The limit counts across pieces, and a CR LF right after exactly kLineLimit bytes adds no
    // empty line.
    QTest::newRow("length limit over pieces")
        << Pieces{limit.left(100), limit.mid(100) + "\r\n"} << QStringList{QString(limit)} << false;
    QTest::newRow("UTF-8 split over pieces")
        << Pieces{"\xc3", "\xa9t\xc3\xa9\r\n"} << QStringList{QStringLiteral("\u00e9t\u00e9")}
        << false;
    // A paragraph separator is text like any other: it neither ends the line
    // nor is lost, whole or split over pieces.
    QTest::newRow("U+2029 stays in its line")
        << Pieces{"a\xe2\x80\xa9"
                  "b\r\n> "}
        << QStringList{QStringLiteral("a\u2029b"), "> "} << true;
    QTest::newRow("U+2029 split over pieces")
        << Pieces{"a\xe2", "\x80", "\xa9\r\n"} << QStringList{QStringLiteral("a\u2029")} << false;
    // The byte E9 followed by CR is no valid UTF-8 sequence, so the line is read as Latin-1, where
    // E9 is U+00E9.
    QTest::newRow("not UTF-8 is Latin-1")
        << Pieces{"caf\xe9\r\n"} << QStringList{QStringLiteral("caf\u00e9")} << false;
    // The length is given because the constructor would otherwise stop at the NUL and lose the
    // line end. "cd" is dropped, yet the CR LF after it still closes the line.
    QTest::newRow("NUL ends the text")
        << Pieces{QByteArray("ab\0cd\r\n", 7)} << QStringList{"ab"} << false;
}

void CoreTests::readerPieces() {
    QFETCH(Pieces, pieces);
    QFETCH(QStringList, lines);
    QFETCH(bool, ready);
    InterpreterOutput output;
    int pieceEnds = 0;
    output.pieceEnded = [&] { ++pieceEnds; };
    feed(output, pieces);
    QCOMPARE(output.lines.toList(), lines);
    QCOMPARE(output.interpreterReady, ready);
    // The batch from begin is applied too but must not count as a piece. A piece that stores no
    // line, such as "abc" alone, still counts.
    QCOMPARE(pieceEnds, pieces.size());
}

void CoreTests::everyStoredLinePassesTheHook() {
    InterpreterOutput output;
    QStringList lines;
    QList<qsizetype> seen;
    int echoes = 0;
    // The hook gets the whole last line after each store, and how many of its characters it was
    // handed before. The text is copied because the view points into storage that later stores may
    // move.
    output.lineStored = [&](QStringView last, qsizetype before) {
        lines.append(last.toString());
        seen.append(before);
    };
    output.showOutput = [&] { ++echoes; };
    // Five stores come of this: "a", then "ab" with 1 character seen, "c", the prompt, and the
    // prompt again at the end with its 2 characters seen.
    feed(output, {"a\rb\r\nc\n", "> "}, true);
    QCOMPARE(lines, (QStringList{"a", "ab", "c", "> ", "> "}));
    // How much of each line the hook saw before: nothing of a new line.
    QCOMPARE(seen, (QList<qsizetype>{0, 1, 0, 0, 2}));
    QCOMPARE(echoes, 1);
    QCOMPARE(output.lines.toList(), (QStringList{"ab", "c", "> "}));

    // An echo joined to the prompt line keeps what the hook saw of it; an echo
    // on a line of its own makes the next store's line new to the hook.
    InterpreterOutput echoed;
    QList<qsizetype> before;
    echoed.lineStored = [&](QStringView, qsizetype saw) { before.append(saw); };
    LineAssembler assembler;
    OutputBatch batch;
    assembler.begin(batch);
    // Keeps one assembler over all calls, so a line left open by a CR stays open across the echoes
    // in between. The batch filled by begin is applied together with the first piece.
    const auto piece = [&](const QByteArray& bytes) {
        assembler.feed(bytes.constData(), bytes.size(), batch);
        echoed.apply(batch);
        batch = OutputBatch();
    };
    piece("1> ");
    // Joins the prompt line without passing the hook. When "x" is stored, the hook is told 3, the
    // length of "1> ", so that it can tell "(a)x" is new to it.
    echoed.lines.echo({"(a)"});
    piece("x\r");
    // The last line is now "1> (a)x" and no bare prompt, so this echo opens a new line. "y"
    // continues it, and the hook is told 0 for "(b)y".
    echoed.lines.echo({"(b)"});
    piece("y\r");
    QCOMPARE(echoed.lines.toList(), (QStringList{"1> (a)x", "(b)y"}));
    QCOMPARE(before, (QList<qsizetype>{0, 3, 0}));

    // The output ends after a line feed: an empty last line is added.
    InterpreterOutput ended;
    feed(ended, {"bye\n"}, true);
    QCOMPARE(ended.lines.toList(), (QStringList{"bye", ""}));
}

void CoreTests::lineGrownByManyStoresGrowsInPlace() {
    // Progress output: 100,000 updates ended by a lone carriage return each,
    // all continuing one pane line. The line grows in place, so its text moves
    // only when its room runs out, and the hook is handed the line itself.
    QByteArray progress;
    for (int i = 0; i < 100000; ++i)
        progress += "progress " + QByteArray::number(i) + '\r';
    InterpreterOutput output;
    int stores = 0;
    int moves = 0;
    bool copied = false;
    const QChar* at = nullptr;
    output.lineStored = [&](QStringView line, qsizetype) {
        ++stores;
        // Comparing addresses shows whether the hook was handed the model's own text or a copy
        // with equal content.
        copied = copied || line.data() != output.lines.lastLine().data();
        if (line.data() != at)
            ++moves;
        at = line.data();
    };
    feed(output, {progress});
    QCOMPARE(stores, 100000);
    QCOMPARE(output.lines.count(), 1);
    QVERIFY(output.lines.lastLine().endsWith(u"progress 99998progress 99999"));
    QVERIFY(!copied);
    // The line ends at 1,388,890 characters. Room that doubles each time reaches that in about 21
    // moves, while moving at every store would give a count near 100,000.
    QVERIFY2(moves < 64, qPrintable(QString::number(moves)));
}

void CoreTests::linesMatchAPlainListAcrossBlocks() {
    // Random stores of every size against a plain list with the same cut:
    // lines that fill a block to its end, lines too long for one, empty
    // lines, lines grown after others were added, clears.
    OutputLines lines;
    QStringList plain;
    QRandomGenerator random(11);
    // Repeated entries act as weights: 9 of the 19 are 80 characters long. The sizes based on
    // kBlock lie at a quarter of a block, one past it, and just under a full one.
    const qsizetype sizes[] = {0,
                               1,
                               1,
                               80,
                               80,
                               80,
                               80,
                               80,
                               80,
                               80,
                               80,
                               80,
                               20000,
                               20000,
                               20000,
                               20000,
                               OutputLines::kBlock / 4,
                               OutputLines::kBlock / 4 + 1,
                               OutputLines::kBlock - 3};
    for (int step = 0; step < 800; ++step) {
        const qsizetype size = sizes[random.bounded(int(std::size(sizes)))];
        // The letter changes with each step, so text from a neighbouring store shows up as a
        // difference.
        const QString text(size, QChar(u'a' + step % 26));
        const int what = random.bounded(100);
        if (what == 0) {
            lines.clear();
            plain.clear();
            continue;
        }
        // Of the 100 values, 0 clears, 1 to 59 start a line and 60 to 99 grow the last one. An
        // empty list has no last line to grow, so it forces a new one.
        const bool startNewLine = what < 60 || plain.isEmpty();
        // The cut comes before the store, as in OutputLines, so the list may hold up to kCap + 1
        // lines afterwards.
        if (plain.size() > OutputLines::kCap)
            plain.erase(plain.begin(), plain.end() - OutputLines::kCap);
        if (startNewLine)
            plain.append(text);
        else
            plain.back() += text;
        lines.store(text, startNewLine);
        QCOMPARE(lines.count(), plain.size());
        QVERIFY(lines.lastLine() == plain.back());
        if (step % 50 == 0)
            QVERIFY(lines.toList() == plain);
    }
    QVERIFY(lines.toList() == plain);
}

// A store first cuts to 5000 lines and then adds its own. With 5000 lines nothing is cut; with
// 5001 line "0" goes; with 5003 lines "0" to "2" go and "3" becomes the first.
void CoreTests::lineCap_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("first");
    QTest::newRow("5000 grows to 5001") << 5000 << 5001 << "0";
    QTest::newRow("5001 stays at 5001") << 5001 << 5001 << "1";
    QTest::newRow("5003 is cut in one go") << 5003 << 5001 << "3";
}

void CoreTests::lineCap() {
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(QString, first);
    OutputLines lines;
    for (int i = 0; i < before; ++i)
        lines.echo({QString::number(i)}); // echoes add lines without a cut
    lines.store(QStringLiteral("new"), true);
    QCOMPARE(lines.count(), after);
    QCOMPARE(lines.line(0), first);
    QCOMPARE(lines.lastLine().toString(), QStringLiteral("new"));
}

void CoreTests::anySplitGivesTheSameLinesInModelAndWidget() {
    // Mixes the line ends, an empty line, UTF-8 and Latin-1 lines, and prompts with text after
    // them. A cut right after "1> " shows the prompt early, and the rest must then join the same
    // line.
    QByteArray stream = "one\r\ntwo\nthr\ree\r\n\r\n1> caf\xc3\xa9\n\xe9t\xe9\r\n> (x)\r\n12> ";
    for (int i = 0; i < 20; ++i)
        stream += "line " + QByteArray::number(i) + "\n";
    stream += "> ";
    InterpreterOutput whole;
    feed(whole, {stream});
    QStringList expected = whole.lines.toList();

    QRandomGenerator random(7);
    for (int round = 0; round < 400; ++round) {
        Pieces pieces;
        qsizetype at = 0;
        while (at < stream.size()) {
            // The stream has 196 bytes, so rounds 1 to 195 place the first cut at every possible
            // position, and later rounds cut at random only. The other pieces are 1 to 11 bytes
            // long; mid shortens the last one to what is left.
            qsizetype size = round < stream.size() && pieces.isEmpty()
                                 ? std::max<qsizetype>(1, round)
                                 : random.bounded(1, 12);
            pieces.append(stream.mid(at, size));
            at += size;
        }
        InterpreterOutput output;
        OutputView view(output.lines);
        LineAssembler assembler;
        OutputBatch batch;
        assembler.begin(batch);
        output.apply(batch);
        for (const QByteArray& piece : pieces) {
            batch = OutputBatch();
            assembler.feed(piece.constData(), piece.size(), batch);
            output.apply(batch);
            // The view is told after about one piece in three, so it must catch up on several
            // batches at once, including lines that grew after it had taken them in.
            if (random.bounded(3) == 0)
                view.linesChanged();
        }
        QCOMPARE(output.lines.toList(), expected);
        view.linesChanged();
        QCOMPARE(viewLines(view), expected);
    }
}

void CoreTests::viewFollowsTheCapAndClear() {
    // Far more than the cap in one piece, then more lines after the view has
    // taken in the first ones: the view holds what the model holds.
    InterpreterOutput output;
    OutputView view(output.lines);
    QByteArray line(300, 'q');
    QByteArray piece;
    for (int i = 0; i < 6000; ++i)
        piece += QByteArray::number(i) + line + "\n";
    feed(output, {piece});
    view.linesChanged();
    // Another 6000 lines push out everything the view took in before, so it must replace its whole
    // content and not just append.
    feed(output, {piece, "> "});
    view.linesChanged();
    QCOMPARE(viewLines(view), output.lines.toList());
    QCOMPARE(viewLines(view).size(), 5001);
    QCOMPARE(viewLines(view).back(), QStringLiteral("> "));
    output.lines.clear();
    view.linesChanged();
    QCOMPARE(viewLines(view), QStringList());
    feed(output, {"after\n> "});
    view.linesChanged();
    QCOMPARE(viewLines(view), (QStringList{"after", "> "}));
}

void CoreTests::paneKeepsTheCapAfterTrims() {
    // Output in pieces of many sizes, the view taking them in after some of
    // them only: it never holds more than the model, and shows its lines.
    InterpreterOutput output;
    OutputView view(output.lines);
    // Each step gives a number of lines and whether the view looks afterwards. Unseen steps let
    // the view fall behind by more than the cap, as with 11000 then 6000, or by less: after 4000
    // and 30 lines, 971 of its 5001 lines are still valid.
    const std::pair<int, bool> steps[] = {{3, true},     {4999, true},  {1, true}, {2, true},
                                          {5002, false}, {7, true},     {1, true}, {11000, false},
                                          {6000, true},  {4000, false}, {30, true}};
    // Counts on across the steps, so every line is unique and a view that is off by one line fails
    // the comparison.
    int next = 0;
    for (auto [size, look] : steps) {
        QByteArray piece;
        for (int i = 0; i < size; ++i)
            piece += QByteArray::number(next++) + "\n";
        feed(output, {piece});
        QVERIFY(output.lines.count() <= OutputLines::kCap + 1);
        if (look) {
            view.linesChanged();
            QCOMPARE(viewLines(view), output.lines.toList());
        }
    }
    QCOMPARE(viewLines(view).size(), OutputLines::kCap + 1);
}

// The first pending text joins the last line only if that line is a bare prompt, and otherwise
// starts a new one. Further items and line breaks inside an item start new lines.
void CoreTests::echo_data() {
    QTest::addColumn<QStringList>("pane");
    QTest::addColumn<QStringList>("pending");
    QTest::addColumn<QStringList>("result");
    QTest::newRow("after prompt") << QStringList{"x", "> "} << QStringList{"(info)"}
                                  << QStringList{"x", "> (info)"};
    QTest::newRow("after numbered prompt")
        << QStringList{"1> "} << QStringList{"(info)"} << QStringList{"1> (info)"};
    // The line ends like a prompt but has other text before it, so the echo goes below it.
    QTest::newRow("two prompts") << QStringList{"a> b> "} << QStringList{"(info)"}
                                 << QStringList{"a> b> ", "(info)"};
    QTest::newRow("one character")
        << QStringList{")"} << QStringList{"(info)"} << QStringList{")", "(info)"};
    QTest::newRow("no prompt") << QStringList{"abc"} << QStringList{"(info)"}
                               << QStringList{"abc", "(info)"};
    QTest::newRow("empty pane") << QStringList{} << QStringList{"(info)"} << QStringList{"(info)"};
    // The CR and NUL echo as empty text: joined to a prompt it changes nothing, while without a
    // prompt it adds an empty line, as in the next row.
    QTest::newRow("break after prompt")
        << QStringList{"> "} << QStringList{QStringLiteral("\r") + QChar(u'\0')}
        << QStringList{"> "};
    QTest::newRow("break without prompt")
        << QStringList{"x"} << QStringList{QStringLiteral("\r") + QChar(u'\0')}
        << QStringList{"x", ""};
    QTest::newRow("text with line breaks")
        << QStringList{"> "} << QStringList{"(a\r\nb)"} << QStringList{"> (a", "b)"};
    QTest::newRow("paragraph separator is no line break")
        << QStringList{"> "} << QStringList{QStringLiteral("(a\u2029b)")}
        << QStringList{QStringLiteral("> (a\u2029b)")};
    QTest::newRow("several items")
        << QStringList{"> "} << QStringList{"(a", "b)"} << QStringList{"> (a", "b)"};
}

void CoreTests::echo() {
    QFETCH(QStringList, pane);
    QFETCH(QStringList, pending);
    QFETCH(QStringList, result);
    OutputLines lines;
    for (const QString& line : pane)
        lines.store(line, true);
    lines.echo(pending);
    QCOMPARE(lines.toList(), result);
}

void CoreTests::commandTexts_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("load");
    QTest::addColumn<QString>("setdir");
    QTest::newRow("plain") << "/home/me/a.lsp"
                           << R"((load "/home/me/a.lsp"))"
                           << R"((setdir "/home/me/a.lsp"))";
    QTest::newRow("backslashes") << R"(C:\music)"
                                 << R"((load "C:\\music"))"
                                 << R"((setdir "C:\\music"))";
    // Both quotes in the path get a backslash, so the whole path stays one string inside the
    // command.
    QTest::newRow("quote cannot end the string") << R"(/x/a") (evil) (")"
                                                 << R"((load "/x/a\") (evil) (\""))"
                                                 << R"((setdir "/x/a\") (evil) (\""))";
    // Load refuses such a path outright; a directory is announced escaped.
    QTest::newRow("line break cannot start a line")
        << "/x/a\n(evil)\r" << QString() << R"((setdir "/x/a\n(evil)\r"))";
}

void CoreTests::commandTexts() {
    QFETCH(QString, path);
    QFETCH(QString, load);
    QFETCH(QString, setdir);
    // An empty load text means there is none to compare, so such a row checks only
    // setdirCommandText.
    if (!load.isEmpty())
        QCOMPARE(CommandText::loadCommandText(path), load);
    QCOMPARE(CommandText::setdirCommandText(path), setdir);
}

void CoreTests::historyWalk() {
    CommandHistory history;
    QVERIFY(history.up() == nullptr);
    QVERIFY(history.down() == nullptr);
    for (const char* entry : {"A\r\n", "B\r\n", "C\r\n"})
        history.add(QString::fromLatin1(entry));
    QVERIFY(history.down() == nullptr); // right after a send
    QStringList walk;
    // With three entries the fourth step up stays at the oldest, giving C, B, A, A. The three
    // steps down then give B, C, C, staying at the newest.
    for (int i = 0; i < 4; ++i)
        walk.append(*history.up());
    for (int i = 0; i < 3; ++i)
        walk.append(*history.down());
    QCOMPARE(walk.join(QString()), QStringLiteral("C\r\nB\r\nA\r\nA\r\nB\r\nC\r\nC\r\n"));
    // Adding an entry ends the walk: the index goes to 4, one past the newest of four entries, so
    // the next step up gives the entry just added.
    history.add(QStringLiteral("D\r\n"));
    QCOMPARE(history.index(), 4);
    QCOMPARE(*history.up(), QStringLiteral("D\r\n"));
}

SORVIDE_LINK_TEST_MAIN(CoreTests)
