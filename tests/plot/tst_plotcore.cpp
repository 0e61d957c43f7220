// The plot subsystem's core: the message scanner, the data reader and the
// axis rules, tested without widgets.
#include "AppError.h"
#include "AxisRules.h"
#include "LineReducer.h"
#include "PlotData.h"
#include "PlotMessages.h"
#include "StampCanvas.h"
#include "StampShape.h"
#include "TwoToneCanvas.h"

#include <QFile>
#include <QLocale>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <clocale>
#include <fcntl.h>
#include <limits>
#include <thread>
#include <unistd.h>

using namespace sorvide::plot;
using namespace sorvide::shell;

using Pairs = QList<QPair<double, double>>;
using Points = QList<QPoint>;

// Checks parsing, axis arithmetic and pixel work by comparing results with values written in
// tables or with slow, plain models. Most tests come as a pair: the function ending in _data fills
// the rows, and its partner runs once for each of them with the columns fetched by name. The
// scanner finds a plot's file name and point count in output lines, the reader turns the file's
// text into pairs, and the axis functions choose limits, ticks and labels. The canvas tests replay
// one pseudo-random sequence on the canvas and on the model.
class TestPlotCore : public QObject {
    Q_OBJECT
private slots:
    void scanner_data();
    void scanner();
    void scannerTakesOnce();
    void reader_data();
    void reader();
    void fileReaderInPieces_data();
    void fileReaderInPieces();
    void fileChangingWhileRead();
    void readerErrors_data();
    void readerErrors();
    void readerIgnoresCommaLocale();
    void axisRange();
    void ticks_data();
    void ticks();
    void labelFormat_data();
    void labelFormat();
    void fixedFormat();
    void limitDecimals_data();
    void limitDecimals();
    void stampCanvasKeepsFirstStamp();
    void twoToneCanvasKeepsFirstStamp();
    void lineReducer_data();
    void lineReducer();
};

// The state is 0 while no announcement is known, 1 once a name is taken and 2 once the count is
// taken too. A name reaches from the blank after "writing" to the next " ...".
void TestPlotCore::scanner_data() {
    QTest::addColumn<QStringList>("stores");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");

    QTest::newRow("announcement and count")
        << QStringList{"s-plot: writing C:\\tmp\\points.dat ...", "1000 points from 0 to 1"} << 2
        << "C:\\tmp\\points.dat" << 1000;
    // The first store lacks the closing dots and changes nothing; the second is the same line
    // grown longer.
    QTest::newRow("announcement in two stores")
        << QStringList{"s-plot: writing a.dat", "s-plot: writing a.dat ..."} << 1 << "a.dat" << 0;
    QTest::newRow("first part alone") << QStringList{"s-plot: writing a.dat"} << 0 << "" << 0;
    // The first blank ends the opening words and the second belongs to the dots, so the name
    // between them is empty. It still counts as an announcement.
    QTest::newRow("empty name") << QStringList{"s-plot: writing  ..."} << 1 << "" << 0;
    // The name ends at the first " ...", so later dots in the line do not lengthen it, and text
    // before the announcement is skipped.
    QTest::newRow("name with blanks")
        << QStringList{"> s-plot: writing my data.txt ... done ..."} << 1 << "my data.txt" << 0;
    // While a count is awaited a new announcement is ignored, so the 5 points go with "a".
    QTest::newRow("second announcement in state 1")
        << QStringList{"s-plot: writing a ...", "s-plot: writing b ...", "5 points from 0"} << 2
        << "a" << 5;
    // A finished pair is kept until it is taken: neither the name "b" nor the count 6 replaces it.
    QTest::newRow("announcement in state 2")
        << QStringList{"s-plot: writing a ...", "5 points from", "s-plot: writing b ...",
                       "6 points from"}
        << 2 << "a" << 5;
    QTest::newRow("count line in state 0") << QStringList{"5 points from 0 to 1"} << 0 << "" << 0;
    // The count is not taken from the line that holds the announcement, not even when scanner()
    // lets that line grow over several calls.
    QTest::newRow("one change per call")
        << QStringList{"s-plot: writing a ... 5 points from"} << 1 << "a" << 0;
    // A word, trailing letters, a number beyond int and a lone sign are passed over without
    // leaving state 1. Leading blanks and a minus sign are accepted, so -3 is taken.
    QTest::newRow("bad count, then a good one")
        << QStringList{"s-plot: writing a ...",   "abc points from", "12x points from",
                       "99999999999 points from", "- points from",   "  -3 points from 0"}
        << 2 << "a" << -3;
    QTest::newRow("bad count stays waiting")
        << QStringList{"s-plot: writing a ...", "1.5 points from"} << 1 << "a" << 0;
    QTest::newRow("the first announcement of a line")
        << QStringList{"s-plot: writing a s-plot: writing b ... c ..."} << 1
        << "a s-plot: writing b" << 0;
    // The first candidate lacks the blank after its colon and is no announcement; the second
    // counts although a colon stands right before it.
    QTest::newRow("colons before the announcement")
        << QStringList{"a: b s-plot:writing :s-plot: writing x ..."} << 1 << "x" << 0;
    QTest::newRow("largest count")
        << QStringList{"s-plot: writing a ...", "+2147483647 points from"} << 2 << "a"
        << std::numeric_limits<int>::max();
}

void TestPlotCore::scanner() {
    QFETCH(QStringList, stores);
    QFETCH(int, state);
    QFETCH(QString, name);
    QFETCH(int, count);
    PlotScanner scanner;
    for (const QString& line : stores)
        scanner.scan(line);
    QCOMPARE(scanner.state(), state);
    QCOMPARE(scanner.fileName(), name);
    QCOMPARE(scanner.pointCount(), count);

    // The same lines arriving store by store, a few characters at a time: the
    // scanner searches only where a line grew and finds what searching each
    // stored line whole finds.
    for (qsizetype step : {1, 2, 3, 7}) {
        PlotScanner grown;
        PlotScanner whole;
        for (const QString& line : stores) {
            for (qsizetype seen = 0; seen < line.size(); seen += step) {
                // left() stops at the end of the line, so the last piece may be shorter than the
                // step. With step 7, a line of 10 characters is scanned as 7 and then as 10
                // characters.
                const QStringView stored = QStringView(line).left(seen + step);
                // The second argument tells how much of the line earlier calls have seen. Words
                // split across that border, such as "wri" and "ting", must still be found.
                grown.scan(stored, seen);
                whole.scan(stored);
                QCOMPARE(grown.state(), whole.state());
                QCOMPARE(grown.fileName(), whole.fileName());
                QCOMPARE(grown.pointCount(), whole.pointCount());
            }
        }
        QCOMPARE(grown.state(), state);
        QCOMPARE(grown.fileName(), name);
        QCOMPARE(grown.pointCount(), count);
    }
}

void TestPlotCore::scannerTakesOnce() {
    PlotScanner scanner;
    QString name;
    int count = 0;
    QVERIFY(!scanner.takeDue(name, count));
    scanner.scan(u"s-plot: writing x y.dat ...");
    scanner.scan(u"42 points from 0 to 1");
    // Taking the pair hands it out once and returns the scanner to state 0, ready for the next
    // announcement.
    QVERIFY(scanner.takeDue(name, count));
    QCOMPARE(name, QString("x y.dat"));
    QCOMPARE(count, 42);
    QCOMPARE(scanner.state(), 0);
    QVERIFY(!scanner.takeDue(name, count));
    scanner.scan(u"s-plot: writing z ...");
    QCOMPARE(scanner.state(), 1);
    QCOMPARE(scanner.fileName(), QString("z"));
}

// The result holds the pairs read and, when the text ends before the count is reached, a single
// (0, 0) after them. Three pairs for a count of 5 thus give four entries, not five.
void TestPlotCore::reader_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<Pairs>("pairs");

    QTest::newRow("fewer pairs than the count")
        << QByteArray("1 2\r\n3 4\r\n5 6\r\n") << 5 << Pairs{{1, 2}, {3, 4}, {5, 6}, {0, 0}};
    QTest::newRow("more pairs than the count")
        << QByteArray("1 2\n3 4\n5 6\n7 8\n9 10\n") << 3 << Pairs{{1, 2}, {3, 4}, {5, 6}};
    QTest::newRow("third column") << QByteArray("1 2 3\n4\t5\t6\n") << 2 << Pairs{{1, 2}, {4, 5}};
    QTest::newRow("empty lines") << QByteArray("1 2\n\n\n3 4\n") << 2 << Pairs{{1, 2}, {3, 4}};
    // X and Y may stand on different lines, but whatever follows Y on its line is dropped: 1 pairs
    // with 2, the 9 is skipped, and the next pair starts at 3.
    QTest::newRow("one number per line")
        << QByteArray("1\n2 9\n3 4\n") << 2 << Pairs{{1, 2}, {3, 4}};
    // The literal is split because a hexadecimal escape takes in each hex digit after it; "\x1a3"
    // would be read as one character code.
    QTest::newRow("code 26 ends the file") << QByteArray("1 2\n\x1a"
                                                         "3 4\n")
                                           << 2 << Pairs{{1, 2}, {0, 0}};
    // The file ends after X, so Y becomes 0 and the pair counts as read; the second (0, 0) is the
    // padding.
    QTest::newRow("missing Y reads 0") << QByteArray("7") << 2 << Pairs{{7, 0}, {0, 0}};
    QTest::newRow("CR line ends") << QByteArray("1 2\r3 4\r") << 2 << Pairs{{1, 2}, {3, 4}};
    // 1e-400 is too small for a double and reads as 0 without an error, whereas 1e400 in
    // readerErrors_data() is refused.
    QTest::newRow("number forms") << QByteArray("-1.5e2 +2.5E-1\n.5 1.\n1e-400 -0\n") << 3
                                  << Pairs{{-150, 0.25}, {0.5, 1}, {0, 0}};
    // Reading stops as soon as the count is reached, so the malformed second line does no harm.
    QTest::newRow("malformed beyond the count is not read")
        << QByteArray("1 2\nbad line\n") << 1 << Pairs{{1, 2}};
    QTest::newRow("zero count") << QByteArray("1 2\n") << 0 << Pairs{};
    QTest::newRow("negative count") << QByteArray("1 2\n") << -4 << Pairs{};
    QTest::newRow("empty file") << QByteArray() << 2 << Pairs{{0, 0}};
    // The result grows with the pairs found, not with the count asked for: one pair and its
    // padding make two entries.
    QTest::newRow("a huge count for one pair")
        << QByteArray("1 2\n") << kMaxPlotPoints << Pairs{{1, 2}, {0, 0}};
    // 63 zeros and the 1 make a number of 64 characters, the longest accepted; readerErrors_data()
    // has the same with one character more.
    QTest::newRow("64 characters") << (QByteArray(63, '0') + "1 2") << 1 << Pairs{{1, 2}};
}

void TestPlotCore::reader() {
    QFETCH(QByteArray, text);
    QFETCH(int, count);
    QFETCH(Pairs, pairs);
    const PlotPoints points = readPlotData({text.constData(), std::size_t(text.size())}, count);
    QCOMPARE(points.x.size(), std::size_t(pairs.size()));
    QCOMPARE(points.y.size(), std::size_t(pairs.size()));
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        QCOMPARE(points.x[std::size_t(i)], pairs[i].first);
        QCOMPARE(points.y[std::size_t(i)], pairs[i].second);
    }
}

// Runs the rows of reader() again and adds two in which a line end falls between the halves of a
// pair or between CR and LF.
void TestPlotCore::fileReaderInPieces_data() {
    reader_data();
    QTest::newRow("a pair over two lines") << QByteArray("1\n2\n3 4") << 2 << Pairs{{1, 2}, {3, 4}};
    QTest::newRow("CR LF split") << QByteArray("1 2\r\n\r\n3 4\r\n") << 2 << Pairs{{1, 2}, {3, 4}};
}

// Read from the file a few bytes at a time, any pair may be split between two
// reads; the pairs are those read from the whole text at once.
void TestPlotCore::fileReaderInPieces() {
    QFETCH(QByteArray, text);
    QFETCH(int, count);
    QTemporaryDir dir;
    QFile file(dir.filePath("plot.dat"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    const PlotPoints whole = readPlotData({text.constData(), std::size_t(text.size())}, count);
    // With a size of 1 each character comes in a read of its own, so numbers, signs and CR LF
    // pairs are all cut; 64 holds the short texts in one read.
    for (std::size_t size : {1, 2, 3, 5, 64}) {
        const PlotPoints read = readPlotFile(file.fileName(), count, size);
        QCOMPARE(read.x, whole.x);
        QCOMPARE(read.y, whole.y);
    }
    // The first two pairs are good and the count is 3, so the reader must reach the long third
    // number. Its "x" comes after 40 digits, several reads later for the small sizes.
    const QByteArray bad = "1 2\n3 4\n" + QByteArray(40, '5') + "x 1\n";
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bad);
    file.close();
    for (std::size_t size : {1, 7, 64})
        QVERIFY_THROWS_EXCEPTION(InOutError, readPlotFile(file.fileName(), 3, size));
}

// Another program shortens and lengthens the file while the plot reads it: no
// signal, and the pairs read are the file's (one may be spliced where it was
// cut) followed by the padding (0, 0).
void TestPlotCore::fileChangingWhileRead() {
    QTemporaryDir dir;
    const QString path = dir.filePath("plot.dat");
    QByteArray text;
    constexpr int kPairs = 200'000;
    // Y is twice X in each pair, so a damaged pair can be recognised without knowing its place in
    // the file. The padding (0, 0) and the appended "1 2" also fit the rule.
    for (int i = 1; i <= kPairs; ++i)
        text += QByteArray::number(i) + ' ' + QByteArray::number(2 * i) + '\n';
    for (int round = 0; round < 20; ++round) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        std::atomic<bool> started = false;
        std::atomic<bool> changed = false;
        std::thread other([&] {
            // Waits for the main thread, so that the time the thread takes to start does not use
            // up the delay below.
            while (!started)
                std::this_thread::yield();
            // The delay grows from 0 to 3.8 milliseconds over the rounds, which moves the cut to
            // different moments of the read.
            usleep(static_cast<useconds_t>(200 * round));
            // With O_APPEND the write lands at the new end after the cut. Without it the four
            // bytes would go to offset 0 and overwrite the first pair.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
            changed =
                fd >= 0 && ftruncate(fd, text.size() / 7) == 0 && ::write(fd, "1 2\n", 4) == 4;
            ::close(fd);
        });
        started = true;
        // The text is about 2.6 million bytes, so pieces of 4096 make hundreds of reads during
        // which the file can change.
        const PlotPoints points = readPlotFile(path, kPairs, 4096);
        // Joined before the first check: a failing QVERIFY returns from the function, and
        // destroying a thread that is still joinable ends the program.
        other.join();
        QVERIFY(changed);
        QVERIFY(points.x.size() <= std::size_t(kPairs));
        int odd = 0;
        for (std::size_t i = 0; i < points.x.size(); ++i) {
            const double x = points.x[i];
            const double y = points.y[i];
            if (!(y == 2 * x || (x == 1 && y == 2)))
                ++odd;
        }
        // Only the place where the file was cut can join two halves that do not belong together,
        // so one odd pair is allowed and a second is a failure.
        QVERIFY2(odd <= 1, qPrintable(QString::number(odd)));
    }
}

// Each text has its fault within the first three pairs, the count readerErrors() asks for. The
// forms for infinity, not a number and hexadecimal are ones strtod() would accept, so they show
// that the reader is stricter.
void TestPlotCore::readerErrors_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("comma inside") << QByteArray("1.5,2.5\n");
    QTest::newRow("word") << QByteArray("abc 1\n");
    QTest::newRow("bad Y on a later line") << QByteArray("1 2\n3 x\n");
    QTest::newRow("65 characters") << (QByteArray(64, '0') + "1 2");
    QTest::newRow("infinity") << QByteArray("inf 1\n");
    QTest::newRow("not a number") << QByteArray("nan 1\n");
    QTest::newRow("hexadecimal") << QByteArray("0x10 1\n");
    QTest::newRow("double sign") << QByteArray("+-1 1\n");
    QTest::newRow("lone exponent") << QByteArray("1e 1\n");
    QTest::newRow("too large") << QByteArray("1e400 1\n");
    QTest::newRow("lone point") << QByteArray(". 1\n");
}

void TestPlotCore::readerErrors() {
    QFETCH(QByteArray, text);
    try {
        readPlotData({text.constData(), std::size_t(text.size())}, 3);
        // Reached only if the reader returns normally; QFAIL then records the failure and leaves
        // the function.
        QFAIL("no error");
    } catch (const InOutError& error) {
        QCOMPARE(error.message(), QString("Invalid numeric input"));
    }
}

void TestPlotCore::readerIgnoresCommaLocale() {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Sets the C library's decimal comma besides Qt's, as either could reach a number parser. If
    // the system lacks this locale the call changes nothing, and Qt's default is still tested.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const QByteArray text("1.5 2.25\n");
    const PlotPoints points = readPlotData({text.constData(), std::size_t(text.size())}, 1);
    QCOMPARE(points.x[0], 1.5);
    QCOMPARE(points.y[0], 2.25);
    const QByteArray comma("1,5 2\n");
    QVERIFY_THROWS_EXCEPTION(InOutError,
                             readPlotData({comma.constData(), std::size_t(comma.size())}, 1));
    // Both settings hold for the whole process, so they are put back before other tests parse or
    // format numbers.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(saved);
}

void TestPlotCore::axisRange() {
    DataExtent data;
    for (double v : {3.0, 0.0, 10.0, 7.0})
        data.include(v);
    AxisRange range;
    QVERIFY(range.setAutoMin(true, data));
    // An automatic end lies 2.5 percent of the data's span outside it. The data runs from 0 to 10,
    // so the margin is 0.25.
    QCOMPARE(range.min, -0.25);
    QCOMPARE(range.max, 10.0); // only the automatic end follows the data
    QVERIFY(range.setAutoMax(true, data));
    QCOMPARE(range.max, 10.25);

    // An unchanged flag does not refit, even when the data has moved.
    data.include(20.0);
    QVERIFY(!range.setAutoMax(true, data));
    QCOMPARE(range.max, 10.25);
    QVERIFY(range.fit(data));
    // The span is now 20, so the margin is 0.5 and the upper end comes to 20.5.
    QCOMPARE(range.max, 20.5);

    // Setting an end clears its flag, and the pair is ordered.
    AxisRange manual{0.0, 10.0, true, true};
    // The new minimum 20 is above the maximum 10, so the two change places. Only the flag of the
    // end that was set is cleared; the flags do not follow the values.
    manual.setMin(20.0);
    QCOMPARE(manual.min, 10.0);
    QCOMPARE(manual.max, 20.0);
    QVERIFY(!manual.autoMin);
    QVERIFY(manual.autoMax);
    manual.setMax(30.0);
    QCOMPARE(manual.min, 10.0);
    QCOMPARE(manual.max, 30.0);
    QVERIFY(!manual.autoMax);
    QVERIFY(!manual.fit(data)); // neither end is automatic any more

    // One automatic end fitted beyond the fixed one: the pair stays ordered.
    DataExtent above;
    for (double v : {20.0, 30.0})
        above.include(v);
    AxisRange fixedMax{0.0, 10.0, false, false};
    QVERIFY(fixedMax.setAutoMin(true, above));
    QCOMPARE(fixedMax.min, 10.0);
    // The fitted minimum is 20 - 0.25 = 19.75, above the fixed maximum 10, so the ends swap and
    // 19.75 becomes the maximum.
    QCOMPARE(fixedMax.max, 19.75);
    DataExtent below;
    for (double v : {-10.0, 0.0})
        below.include(v);
    AxisRange fixedMin{10.0, 20.0, false, false};
    QVERIFY(fixedMin.setAutoMax(true, below));
    // The mirrored case: the fitted maximum is 0 + 0.25, below the fixed minimum 10, and becomes
    // the minimum.
    QCOMPARE(fixedMin.min, 0.25);
    QCOMPARE(fixedMin.max, 10.0);

    // One value on the axis still gives a range.
    DataExtent single;
    // A single value has a span of 0, and a margin taken from the span would leave both ends at 5.
    // The fit has to widen the range in another way.
    single.include(5.0);
    AxisRange point{0.0, 1.0, true, true};
    point.fit(single);
    QVERIFY(point.min < 5.0 && point.max > 5.0);
}

void TestPlotCore::ticks_data() {
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("adjusted");
    QTest::addColumn<QList<double>>("ticks");
    QTest::newRow("adjusted") << 0.0 << 10.0 << 6 << true << QList<double>{0, 2, 4, 6, 8, 10};
    // Six ticks over 10.5 would need a step of 2.1. The step used is 2.5, and its multiples inside
    // the range are five, so adjusted ticks can be fewer than asked for.
    QTest::newRow("adjusted off the ends")
        << -0.25 << 10.25 << 6 << true << QList<double>{0, 2.5, 5, 7.5, 10};
    // Without adjustment the ticks divide the range from end to end: 9 / (4 - 1) gives a step of
    // 3.
    QTest::newRow("even") << 0.0 << 9.0 << 4 << false << QList<double>{0, 3, 6, 9};
    QTest::newRow("none") << 0.0 << 1.0 << 0 << true << QList<double>{};
    // One tick leaves no interval to divide by, so it stands at the minimum.
    QTest::newRow("one") << 2.0 << 3.0 << 1 << false << QList<double>{2};
}

void TestPlotCore::ticks() {
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, count);
    QFETCH(bool, adjusted);
    QFETCH(QList<double>, ticks);
    const std::vector<double> values = tickValues(min, max, count, adjusted);
    QCOMPARE(QList<double>(values.begin(), values.end()), ticks);
    // However many ticks are asked for, the list stays within 21 entries, in both modes.
    QVERIFY(tickValues(0, 1, 1000, true).size() <= 21);
    QVERIFY(tickValues(0, 1, 1000, false).size() <= 21);
}

// In a pattern "0" is a digit that is always written and "#" one that is written only when needed.
// The separator is passed in, and the point in the pattern only marks its place.
void TestPlotCore::labelFormat_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");
    // No decimal is needed, so the separator goes too and "2." does not appear.
    QTest::newRow("whole") << "###0.####" << 2.0 << "."
                           << "2";
    QTest::newRow("fraction") << "###0.####" << 1.5 << "."
                              << "1.5";
    QTest::newRow("rounded") << "###0.####" << 1234.56789 << "."
                             << "1234.5679";
    QTest::newRow("negative") << "###0.##" << -0.25 << "."
                              << "-0.25";
    // The value rounds to 0 at four decimals, and the minus sign must go with it, or the axis
    // would show "-0".
    QTest::newRow("tiny negative is zero") << "###0.####" << -0.00001 << "."
                                           << "0";
    QTest::newRow("required decimals") << "0.00" << 1.5 << "."
                                       << "1.50";
    // An optional integer digit leaves out the 0, so the text starts with the separator.
    QTest::newRow("optional integer") << "#.##" << 0.5 << ","
                                      << ",5";
    QTest::newRow("required integer digits") << "000" << 7.0 << "."
                                             << "007";
    QTest::newRow("locale separator") << "###0.####" << 2.75 << ","
                                      << "2,75";
}

void TestPlotCore::labelFormat() {
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, separator);
    QFETCH(QString, text);
    QCOMPARE(formatLabel(pattern, value, separator[0]), text);
}

void TestPlotCore::fixedFormat() {
    QCOMPARE(formatFixed(0.0, 7, 4, u'.'), QString(" 0.0000"));
    // The width of 7 is a minimum filled with blanks on the left: "0.0000" gets one blank, while
    // the eight characters of this value are kept whole.
    QCOMPARE(formatFixed(-12.5, 7, 4, u'.'), QString("-12.5000"));
    QCOMPARE(formatFixed(3.14159, 7, 4, u','), QString(" 3,1416"));
}

// The expected number is how many decimals it takes to write both limits, within a cap that
// depends on the size of the range.
void TestPlotCore::limitDecimals_data() {
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("places");
    QTest::newRow("10 ms") << 0.0 << 0.01 << 2;
    QTest::newRow("halves") << 0.5 << 2.5 << 1;
    QTest::newRow("whole") << -1.0 << 1.0 << 0;
    // 0.1 + 0.2 is slightly more than 0.3 as a double; that rounding error must not ask for 17
    // decimals.
    QTest::newRow("sum of tenths") << 0.1 << 0.1 + 0.2 << 1;
    // 440 / 44100 has no short decimal form, so the count stops at the cap, which is 6 for a range
    // of about 0.01.
    QTest::newRow("capped by the range") << 0.0 << 440.0 / 44100.0 << 6;
    // Written out, 0.123 needs three decimals, but beside a range of over a thousand they are
    // dropped.
    QTest::newRow("large range") << 0.123 << 1234.5 << 0;
    QTest::newRow("micro") << 1e-6 << 3e-6 << 6;
    QTest::newRow("one value") << 0.25 << 0.25 << 2;
    QTest::newRow("zero") << 0.0 << 0.0 << 0;
    QTest::newRow("not finite") << 0.0 << qInf() << 0;
}

void TestPlotCore::limitDecimals() {
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, places);
    // The qualified name is needed because the test method of the same name hides the function
    // here.
    QCOMPARE(sorvide::plot::limitDecimals(min, max), places);
}

void TestPlotCore::lineReducer_data() {
    // The field is 100 by 100 pixels; a point more than 2 pixels off it lies
    // beyond that side.
    QTest::addColumn<Points>("line");
    QTest::addColumn<Points>("drawn");
    QTest::newRow("points on the field pass")
        << Points{{0, 0}, {10, 10}, {20, 5}} << Points{{0, 0}, {10, 10}, {20, 5}};
    // Within column 5 only (5, 30) is dropped: it lies between the extremes 10 and 90, so the
    // vertical stroke covers it anyway. The points kept stay in their order of arrival.
    QTest::newRow("one column keeps first, lowest, highest and last")
        << Points{{5, 50}, {5, 10}, {5, 30}, {5, 90}, {5, 60}, {6, 0}}
        << Points{{5, 50}, {5, 10}, {5, 90}, {5, 60}, {6, 0}};
    // Segments between points beyond the same side cannot touch the field, so the points between
    // the first and last go. The ends stay, because the segment that enters the field must start
    // at its true point.
    QTest::newRow("a run left of the field keeps its ends")
        << Points{{-10, 5}, {-20, 50}, {-30, 90}, {50, 50}}
        << Points{{-10, 5}, {-30, 90}, {50, 50}};
    QTest::newRow("a run right of the field keeps its ends")
        << Points{{103, 5}, {300, 50}, {110, 90}, {50, 50}}
        << Points{{103, 5}, {110, 90}, {50, 50}};
    QTest::newRow("a run below the field keeps its ends")
        << Points{{5, 200}, {50, 300}, {90, 250}, {50, 50}}
        << Points{{5, 200}, {90, 250}, {50, 50}};
    // Neighbouring points lie beyond opposite sides, so each segment crosses the field and
    // dropping one point would remove a visible line.
    QTest::newRow("crossings from left to right keep every turn")
        << Points{{-10, 5}, {110, 5}, {-10, 50}, {110, 50}}
        << Points{{-10, 5}, {110, 5}, {-10, 50}, {110, 50}};
    QTest::newRow("crossings from top to bottom keep every turn")
        << Points{{5, -10}, {5, 110}, {50, -10}, {50, 110}}
        << Points{{5, -10}, {5, 110}, {50, -10}, {50, 110}};
    // The last pixel of the field is 99, so 101 is exactly 2 off and still counts as on it. Taken
    // as beyond the right side, the run would shrink to (101, 50) and (101, 60).
    QTest::newRow("the margin is on the field")
        << Points{{101, 50}, {101, 10}, {101, 90}, {101, 60}, {50, 101}}
        << Points{{101, 50}, {101, 10}, {101, 90}, {101, 60}, {50, 101}};
}

void TestPlotCore::lineReducer() {
    QFETCH(Points, line);
    QFETCH(Points, drawn);
    std::vector<QPoint> out;
    LineReducer reducer(QRect(0, 0, 100, 100), out);
    for (QPoint p : line)
        reducer.add(p);
    // Writes out the column or run still held back; without it the end of the line would be
    // missing.
    reducer.finish();
    QCOMPARE(Points(out.begin(), out.end()), drawn);
}

// Runs the tests without an application object, which neither the calculations nor painting on a
// QImage needs here.
QTEST_APPLESS_MAIN(TestPlotCore)
// The stamp canvas against a plain model of "the first stamp to reach a pixel
// keeps it": dense stamps, fills and coverage tests over a canvas whose sides
// are no multiple of a word or a cell, partly off its edges; then the same
// canvas cleared.
void TestPlotCore::stampCanvasKeepsFirstStamp() {
    const QSize size(150, 70);
    StampCanvas canvas(size);
    QImage model(size, QImage::Format_ARGB32_Premultiplied);
    model.fill(Qt::transparent);
    std::vector<bool> taken(static_cast<std::size_t>(size.width() * size.height()), false);
    // Keeps the first colour that reaches a pixel and ignores points off the canvas, which is the
    // rule the canvas is measured against.
    const auto put = [&](int x, int y, QRgb colour) {
        if (x < 0 || y < 0 || x >= size.width() || y >= size.height())
            return;
        const std::size_t at = static_cast<std::size_t>(y) * size.width() + x;
        if (!taken[at])
            model.setPixel(x, y, colour);
        taken[at] = true;
    };
    // Pixels off the canvas are left out of the test, so a rectangle wholly outside counts as
    // covered.
    const auto covered = [&](const QRect& rect) {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (x >= 0 && y >= 0 && x < size.width() && y < size.height() &&
                    !taken[static_cast<std::size_t>(y) * size.width() + x])
                    return false;
        return true;
    };

    std::vector<StampShape> shapes;
    for (QColor colour : {QColor(Qt::red), QColor(Qt::blue), QColor(Qt::green)}) {
        QImage image(17, 13, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        painter.setBrush(colour);
        // With its one-pixel pen the ellipse is 17 by 13 pixels, just the size of the image.
        painter.drawEllipse(0, 0, 16, 12);
        painter.end();
        shapes.emplace_back(image);
    }
    unsigned state = 777;
    // A small generator with a fixed start, so each run makes the same stamps. Unsigned arithmetic
    // wraps by definition, and the shift drops the low bits, which repeat soonest.
    const auto next = [&](int range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 8) % static_cast<unsigned>(range));
    };
    // The second pass runs on the same canvas, cleared: it keeps its memory
    // and must behave as a new one.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            canvas.clear();
            model.fill(Qt::transparent);
            std::fill(taken.begin(), taken.end(), false);
        }
        int coverageTests = 0, coveredFound = 0;
        for (int i = 0; i < 4000; ++i) {
            // X runs from -20 to 159 and Y from -16 to 77, so shapes hang over all four edges and
            // some miss the canvas.
            const int x = next(size.width() + 30) - 20;
            const int y = next(size.height() + 24) - 16;
            if (i % 5 == 0) {
                const QRect rect(x, y, 1 + next(70), 1 + next(14));
                // Asked of the model before the fill below, which would make the rectangle
                // covered.
                const bool expected = covered(rect);
                QCOMPARE(canvas.covered(rect), expected);
                ++coverageTests;
                coveredFound += expected;
                const QRgb colour = qRgb(next(256), next(256), next(256));
                canvas.fill(rect, colour);
                for (int py = rect.top(); py <= rect.bottom(); ++py)
                    for (int px = rect.left(); px <= rect.right(); ++px)
                        put(px, py, colour);
            } else {
                const StampShape& shape = shapes[static_cast<std::size_t>(next(3))];
                canvas.stamp(shape, x, y);
                for (int py = 0; py < shape.height(); ++py)
                    for (int px = 0; px < shape.width(); ++px)
                        if (qAlpha(shape.image().pixel(px, py)) != 0)
                            put(x + px, y + py, shape.image().pixel(px, py));
            }
        }
        // Of the 800 questions more than 200 must be answered yes and at least one no, so that a
        // canvas giving one fixed answer would fail.
        QVERIFY(coveredFound > coverageTests / 4 && coveredFound < coverageTests);
        QCOMPARE(canvas.image(), model);
    }
}

// The two-colour canvas against the same model: balls of one outline and one
// fill in three sizes, one wider than a word, stamped densely and partly off
// the edges of a canvas whose sides are no multiple of a word; then the same
// canvas cleared and stamped in its top half only. The rows it reports
// stamped hold every taken pixel.
void TestPlotCore::twoToneCanvasKeepsFirstStamp() {
    const QSize size(150, 70);
    TwoToneCanvas canvas(size);
    QImage model(size, QImage::Format_ARGB32_Premultiplied);
    std::vector<bool> taken(static_cast<std::size_t>(size.width() * size.height()), false);
    const auto index = [&](int x, int y) { return static_cast<std::size_t>(y) * size.width() + x; };
    const auto inside = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < size.width() && y < size.height();
    };
    std::vector<StampShape> shapes;
    for (QSize ball : {QSize(7, 7), QSize(16, 12), QSize(80, 9)}) {
        QImage image(ball + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setPen(QColor(0, 0, 128));
        painter.setBrush(Qt::yellow);
        painter.drawEllipse(QRect(QPoint(0, 0), ball));
        painter.end();
        shapes.emplace_back(image);
    }
    // The canvas tells only two colours apart, so the shape must have found the outline as its
    // first and the fill as its second.
    QCOMPARE(shapes[0].firstColour(), qRgb(0, 0, 128));
    QCOMPARE(shapes[0].secondColour(), qRgb(255, 255, 0));
    unsigned state = 4242;
    const auto next = [&](int range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 8) % static_cast<unsigned>(range));
    };
    for (int pass = 0; pass < 2; ++pass) {
        canvas.clear();
        model.fill(Qt::transparent);
        std::fill(taken.begin(), taken.end(), false);
        int coverageTests = 0, coveredFound = 0;
        for (int i = 0; i < 3000; ++i) {
            // The second pass keeps to the top half: the rows the first
            // pass drew below must come out clear.
            const int x = next(size.width() + 100) - 90;
            // In the second pass Y goes up to 18 at most. The tallest ball covers 13 rows, so
            // nothing is painted below row 30 of the 70.
            const int y = next(pass == 0 ? size.height() + 24 : size.height() / 2) - 16;
            if (i % 5 == 0) {
                const QRect rect(x, y, 1 + next(70), 1 + next(14));
                bool expected = true;
                for (int py = rect.top(); py <= rect.bottom(); ++py)
                    for (int px = rect.left(); px <= rect.right(); ++px)
                        expected = expected && (!inside(px, py) || taken[index(px, py)]);
                QCOMPARE(canvas.covered(rect), expected);
                ++coverageTests;
                coveredFound += expected;
                continue;
            }
            const StampShape& shape = shapes[static_cast<std::size_t>(next(3))];
            canvas.stamp(shape, x, y);
            for (int py = 0; py < shape.height(); ++py)
                for (int px = 0; px < shape.width(); ++px) {
                    const QRgb pixel = shape.image().pixel(px, py);
                    if (qAlpha(pixel) == 0 || !inside(x + px, y + py) ||
                        taken[index(x + px, y + py)])
                        continue;
                    model.setPixel(x + px, y + py, pixel);
                    taken[index(x + px, y + py)] = true;
                }
        }
        QVERIFY(coveredFound > coverageTests / 4 && coveredFound < coverageTests);
        // The canvas is given a shape to take the two colours from; any of the three would do, as
        // they share them.
        QCOMPARE(canvas.image(shapes[0]), model);
        const QRect extent = canvas.extent();
        for (int py = 0; py < size.height(); ++py)
            for (int px = 0; px < size.width(); ++px)
                if (taken[index(px, py)])
                    QVERIFY(extent.contains(px, py));
        // After clear() the extent has to start anew: had it kept the first pass's rows, it would
        // still reach the bottom row 69.
        QVERIFY(extent.bottom() < size.height() - 1 || pass == 0);
    }
}

#include "tst_plotcore.moc"
