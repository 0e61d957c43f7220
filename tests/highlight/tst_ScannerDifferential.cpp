// The scanner against a frozen copy of its earlier rule-by-rule form, token by
// token, over many generated lines from every start range: same positions,
// lengths, kinds and range after each token, also when the range is set in
// the middle of a line.
#include "ReferenceScanner.h"
#include "SorvaneScanner.h"

#include <QTest>
#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <vector>

using namespace sorvide::highlight;

namespace {

// Pieces that meet at the scanner's decision points; lines are random runs of
// them, of single random bytes, and of ordinary words.
const std::vector<std::string> kPieces = {"(",
                                          ")",
                                          " ",
                                          "  ",
                                          "\t",
                                          "\r",
                                          "\n",
                                          "\r\n",
                                          "\x01",
                                          "#",
                                          "|",
                                          "#|",
                                          "|#",
                                          "\"",
                                          "\\",
                                          "'",
                                          "`",
                                          ",",
                                          ",@",
                                          "@",
                                          ";",
                                          ":",
                                          ".",
                                          "+",
                                          "-",
                                          "1",
                                          "0",
                                          "2",
                                          "7",
                                          "8",
                                          "9",
                                          "e",
                                          "E",
                                          "x",
                                          "X",
                                          "b",
                                          "B",
                                          "o",
                                          "O",
                                          "F",
                                          "f",
                                          "a",
                                          "_",
                                          "defun",
                                          "car",
                                          "if",
                                          "DEFUN",
                                          "prog9",
                                          "?",
                                          "**",
                                          "<=",
                                          "1+",
                                          "1-",
                                          "e5",
                                          ".5",
                                          "#\\",
                                          "#'",
                                          "#(",
                                          "#x",
                                          "#b",
                                          "#o",
                                          "#x0123456789ABCDEF",
                                          "0123456789ABCDEF0",
                                          "98765432109876543",
                                          "\xC3",
                                          "\xA9",
                                          "\xE2",
                                          "\x82",
                                          "\xAC",
                                          "\xF0",
                                          "\x9F",
                                          "\xFF",
                                          "\x7F",
                                          std::string(1, '\0'),
                                          "get-output-stream-string",
                                          "snd-fetch-array",
                                          "zerop"};

// Joins 0 to 24 pieces, so an empty line is possible. About one piece in six is a raw byte from 0
// to 255, which brings in NULs and broken UTF-8; the rest come from kPieces. The same generator
// state gives the same line, so a failure can be repeated.
std::string randomLine(std::mt19937& random) {
    std::string line;
    const int pieces = std::uniform_int_distribution<int>(0, 24)(random);
    for (int i = 0; i < pieces; ++i) {
        if (random() % 6 == 0) {
            // The line is built as a std::string with a known length, so a zero byte is ordinary
            // content and does not end it.
            line += static_cast<char>(random() % 256);
        } else {
            line += kPieces[random() % kPieces.size()];
        }
    }
    return line;
}

// Scans `line` with both scanners from `range`, switching both to `switchTo`
// after token number `switchAt`, and fails at the first difference.
void compareView(SorvaneScanner& scanner, ReferenceScanner& reference, std::string_view line,
                 int range, int switchAt, int switchTo) {
    // A copy made for the failure message only. The scanners get `line` itself, because where that
    // memory ends is part of what the callers test.
    const std::string text(line);
    // The range is set before the line, since starting a line scans its first token in the range
    // then in force. The other way round, the first token would be scanned in the range left by
    // the previous comparison.
    scanner.setRange(range);
    reference.setRange(range);
    scanner.setLine(line);
    reference.setLine(line);
    for (int token = 0;; ++token) {
        // Names the line, the start range and the token number. Percent-encoding keeps control
        // bytes and invalid UTF-8 readable in the test log.
        const QByteArray where = QByteArray::fromStdString(text).toPercentEncoding() + " from " +
                                 QByteArray::number(range) + " token " + QByteArray::number(token);
        // A failed QVERIFY2 returns from this function only, not from the test. Callers that loop
        // therefore ask currentTestFailed() to stop at the first difference.
        QVERIFY2(scanner.tokenPos() == reference.tokenPos(), where);
        QVERIFY2(scanner.tokenLength() == reference.tokenLength(), where);
        QVERIFY2(scanner.tokenKind() == reference.tokenKind(), where);
        QVERIFY2(scanner.range() == reference.range(), where);
        QVERIFY2(scanner.atLineEnd() == reference.atLineEnd(), where);
        QVERIFY2(scanner.tokenView() == reference.tokenView(), where);
        // Asking one scanner is enough: the check above has just shown that both agree on the line
        // end. The end token itself has been compared by then, including its range.
        if (reference.atLineEnd()) {
            return;
        }
        // The switch comes after the current token has been compared and before both move on, so
        // it affects later tokens only. Tokens already scanned ahead must be given up and scanned
        // again in the new range. With `switchAt` at -1 it never happens, as `token` starts at 0.
        if (token == switchAt) {
            scanner.setRange(switchTo);
            reference.setRange(switchTo);
        }
        scanner.next();
        reference.next();
    }
}

void compareLine(SorvaneScanner& scanner, ReferenceScanner& reference, const std::string& text,
                 int range, int switchAt, int switchTo) {
    // A buffer of exactly the line's size, so that reading past it is caught.
    const std::vector<char> bytes(text.begin(), text.end());
    // The view points into `bytes`, which lives until this call returns, so it stays valid for the
    // whole scan.
    compareView(scanner, reference, std::string_view(bytes.data(), bytes.size()), range, switchAt,
                switchTo);
}

// Two pages, the second unreadable: a line placed to end where the first
// ends shows any read past it as a crash, also without a memory checker.
class GuardedPage {
public:
    GuardedPage() {
        // Both pages come from one mapping, which guarantees that they lie next to each other; two
        // separate mappings could leave a gap or other memory between them.
        void* pages =
            mmap(nullptr, 2 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        QVERIFY(pages != MAP_FAILED);
        pages_ = static_cast<char*>(pages);
        // Takes away all access to the second page, so a read of even one byte beyond the first
        // page stops the program.
        QVERIFY(mprotect(pages_ + kPage, kPage, PROT_NONE) == 0);
    }
    // The object owns its mapping and releases it in the destructor, so a copy would unmap the
    // same pages twice.
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;
    ~GuardedPage() { munmap(pages_, 2 * kPage); }

    // A copy of `text` ending at the unreadable page.
    std::string_view atEnd(const std::string& text) {
        // A text of 10 bytes starts at offset 4086 and ends at 4095, the last readable byte. The
        // text must not be longer than one page, or it would start before the mapping; the caller
        // stays below 300 bytes. An empty text gives a view of length 0 at the border, where
        // nothing may be read.
        char* const start = pages_ + kPage - text.size();
        std::copy(text.begin(), text.end(), start);
        // The view refers to the shared page, so the next call overwrites it. Each line has to be
        // compared before another is placed.
        return {start, text.size()};
    }

private:
    // mprotect works on whole pages, so this has to fit the page size of the system.
    static constexpr std::size_t kPage = 4096;
    char* pages_ = nullptr;
};

} // namespace

class TestScannerDifferential : public QObject {
    Q_OBJECT

private slots:
    void sameTokensAsReference();
    void sameTokensOnLongLines();
    void sameTokensAtAnUnreadablePage();
};

void TestScannerDifferential::sameTokensAsReference() {
    // A fixed seed repeats the same lines on every run. The other tests use seeds of their own, so
    // a change in one does not shift the lines of another.
    std::mt19937 random(4);
    // One pair of scanners serves all the lines, so state wrongly carried over from one line to
    // the next would show up as a difference too.
    SorvaneScanner scanner;
    ReferenceScanner reference;
    for (int i = 0; i < 100000; ++i) {
        const std::string line = randomLine(random);
        // Each line is scanned whole from four start values, then once more with a switch, which
        // makes five comparisons a line and 500000 in all.
        for (int range = 0; range <= 3; ++range) {
            compareLine(scanner, reference, line, range, -1, 0);
            if (QTest::currentTestFailed()) {
                return;
            }
        }
        // Switching after one of the first eight tokens suits these short lines. If the line has
        // fewer tokens, the end is reached first and the switch does not take place.
        const int switchAt = static_cast<int>(random() % 8);
        compareLine(scanner, reference, line, static_cast<int>(random() % 3), switchAt,
                    static_cast<int>(random() % 3));
        if (QTest::currentTestFailed()) {
            return;
        }
    }
}

// Tokens longer than any batch or block the scanner reads at once, and lines
// with more tokens than it keeps ahead.
void TestScannerDifferential::sameTokensOnLongLines() {
    std::mt19937 random(5);
    SorvaneScanner scanner;
    ReferenceScanner reference;
    // Each line stretches one kind of text well past 32 bytes: a word, digits, an open string, a
    // block comment, a line comment, a name after a colon that runs into non-ASCII bytes, spaces
    // and parentheses, and a number with an exponent.
    const std::vector<std::string> lines = {std::string(200, 'a'),
                                            std::string(70, 'x') + " " + std::string(40, '1'),
                                            "\"" + std::string(100, 's'),
                                            "#|" + std::string(100, 'c') + "|#" +
                                                std::string(33, '-'),
                                            ";" + std::string(90, ';'),
                                            ":" + std::string(65, 'k') + "\xC3\xA9)",
                                            std::string(100, ' ') + std::string(100, '('),
                                            "1.5e-3" + std::string(50, '7')};
    for (const std::string& line : lines) {
        for (int range = 0; range <= 2; ++range) {
            compareLine(scanner, reference, line, range, -1, 0);
        }
    }
    for (int i = 0; i < 2000; ++i) {
        std::string line;
        // A random line may be empty and add nothing, so the loop goes by length and not by a
        // count. The result has at least 400 bytes.
        while (line.size() < 400) {
            line += randomLine(random);
        }
        // The switch may fall after any of the first 64 tokens. The reference keeps 32 tokens in a
        // batch, so switches are tried inside the first batch and beyond it.
        compareLine(scanner, reference, line, static_cast<int>(random() % 3),
                    static_cast<int>(random() % 64), static_cast<int>(random() % 3));
        if (QTest::currentTestFailed()) {
            return;
        }
    }
}

// Every length up to a few blocks, ending where the readable memory ends.
void TestScannerDifferential::sameTokensAtAnUnreadablePage() {
    std::mt19937 random(6);
    SorvaneScanner scanner;
    ReferenceScanner reference;
    GuardedPage page;
    for (int i = 0; i < 20000; ++i) {
        std::string line;
        // Runs through the lengths 0 to 299 again and again, so over 20000 rounds each length
        // comes up at least 66 times with different content.
        const auto length = static_cast<std::size_t>(i % 300);
        while (line.size() < length) {
            line += randomLine(random);
        }
        // Cuts off what the last piece added beyond the wanted length. The cut may fall inside a
        // word, an escape or a UTF-8 sequence, so the line can end in the middle of a token right
        // at the border.
        line.resize(length);
        // Goes to compareView directly, because compareLine would copy the text into a buffer of
        // its own and lose its place at the end of the page.
        compareView(scanner, reference, page.atEnd(line), static_cast<int>(random() % 3), -1, 0);
        if (QTest::currentTestFailed()) {
            return;
        }
    }
}

// No application object is created: these tests use neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TestScannerDifferential)
#include "tst_ScannerDifferential.moc"
