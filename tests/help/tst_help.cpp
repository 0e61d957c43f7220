/*
 * Drives the help menu, the help window, the About box and the xdg-open wrapper from outside, and
 * checks which URLs reach the desktop and what the user then sees. Most tests build a FakeMain,
 * hand a HelpCommands an opener that records each URL, trigger a menu action and compare the
 * record with the expected one. Because openers answer from the event loop, the checks wait with
 * QTRY macros, and a short fixed wait comes before checking that no error box appears. Tests that
 * use the shipped pages read them from the doc folder beside the test program. The xdg-open tests
 * run real processes, mostly a small script written into a temporary folder.
 */
#include "AboutBox.h"
#include "DesktopOpener.h"
#include "FakeMain.h"
#include "HelpCommands.h"
#include "HelpSettings.h"
#include "HelpWindow.h"
#include "XdgOpener.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <optional>

using namespace sorvide::help;

namespace {

// Stands in for the desktop: a local file is accepted when it exists, a web
// address when a browser is said to be there. It answers from the event loop,
// as the real opener does.
// A desktop without any handler refuses files too.
class TestOpener : public QObject, public DesktopOpener {
public:
    // `browser` decides the answer for web addresses and `files` the one for local files. With
    // `files` false even an existing page is refused, which is how a test reaches the help window.
    explicit TestOpener(bool browser, bool files = true) : browser_(browser), files_(files) {}

    void open(const QUrl& url, Answer answer) override {
        opened.append(url);
        // The answer is settled here, at the time of the call, so a file created or removed before
        // the timer fires does not change it.
        const bool accepted =
            url.isLocalFile() ? files_ && QFile::exists(url.toLocalFile()) : browser_;
        // Passing `this` as the context ties the timer to the opener: if the opener is destroyed
        // first, the answer is dropped and no callback runs into objects already gone.
        QTimer::singleShot(0, this, [answer = std::move(answer), accepted] { answer(accepted); });
    }

    // Every URL asked for, in order, whether accepted or refused. Tests compare the whole list, so
    // an extra attempt fails them as surely as a missing one.
    QList<QUrl> opened;

private:
    bool browser_;
    bool files_;
};

// Looks the box up by object name among all descendants of `main` and gives null when there is
// none, so the same call serves to wait for a box and to check that none came.
QMessageBox* errorBox(QWidget* main) {
    return main->findChild<QMessageBox*>(QStringLiteral("HelpErrorBox"));
}

// A shell script standing in for xdg-open: it records its arguments, then runs `body`.
QString writeOpener(const QTemporaryDir& dir, const QString& body) {
    // The script writes to `args` in its own folder, found from `$0`, so a test can read the file
    // back through the same QTemporaryDir. Each argument gets a line of its own, which shows
    // whether a path with spaces arrived whole.
    QString path = dir.filePath(QStringLiteral("opener.sh"));
    QFile file(path);
    // An empty path tells the caller that the script could not be written.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n");
    file.write(body.toUtf8() + '\n');
    // Closing flushes the text and releases the write handle; Linux refuses to execute a file that
    // is still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

// Qt Test runs each private slot as a test, in the order declared. A slot ending in `_data` is not
// a test: it fills the table from which the slot of the same name runs once per row.
class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void pages_data();
    void pages();
    void helpWindowWhenNoBrowserTakesThePage_data();
    void helpWindowWhenNoBrowserTakesThePage();
    void helpWindowLinksHistoryAndFind();
    void installedHelpFolder();
    void xdgOpenerAnswers_data();
    void xdgOpenerAnswers();
    void xdgOpenerMissingFile();
    void aboutBoxContent();
    void aboutBoxIsModeless();
    void homePageLink();
    void shippedPagesLinkUp();
};

void TestHelp::pages_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("docPresent");
    QTest::addColumn<bool>("browser");
    QTest::addColumn<QStringList>("opened"); // "local:" path under startDir or "online:" page
    QTest::addColumn<QString>("message");

    const QString contents = QStringLiteral("Can not find the Help Contents file!");
    const QString index = QStringLiteral("Can not find the Help Index file!");
    const QString tips = QStringLiteral("Can not find the SorvIDE Tips file!");

    // Rows marked local have the page on disk, so the first attempt is accepted and the list ends
    // there. In "contents neither" the missing file is refused, then root.html is refused for want
    // of a browser, and only then is the message due.
    QTest::newRow("contents local")
        << "HelpContentsItem" << true << true << QStringList{"local:doc/home.html"} << QString();
    QTest::newRow("contents online")
        << "HelpContentsItem" << false << true
        << QStringList{"local:doc/home.html", "online:root.html"} << QString();
    QTest::newRow("contents neither")
        << "HelpContentsItem" << false << false
        << QStringList{"local:doc/home.html", "online:root.html"} << contents;
    QTest::newRow("index local") << "HelpIndexItem" << true << false
                                 << QStringList{"local:doc/indx.html"} << QString();
    QTest::newRow("index online") << "HelpIndexItem" << false << true
                                  << QStringList{"local:doc/indx.html", "online:indx.html"}
                                  << QString();
    QTest::newRow("index neither")
        << "HelpIndexItem" << false << false
        << QStringList{"local:doc/indx.html", "online:indx.html"} << index;
    QTest::newRow("tips local") << "HelpTipsItem" << true << false
                                << QStringList{"local:doc/Tips.htm"} << QString();
    // A browser is available here, yet the list holds the local page alone: a missing tips page
    // leads straight to the message.
    QTest::newRow("tips never online")
        << "HelpTipsItem" << false << true << QStringList{"local:doc/Tips.htm"} << tips;
}

void TestHelp::pages() {
    QFETCH(QString, item);
    QFETCH(bool, docPresent);
    QFETCH(bool, browser);
    QFETCH(QStringList, opened);
    QFETCH(QString, message);

    QTemporaryDir startDir;
    QVERIFY(startDir.isValid());
    if (docPresent) {
        QVERIFY(QDir(startDir.path()).mkdir(QStringLiteral("doc")));
        // Empty files are enough, because TestOpener looks only at whether the file exists.
        for (const char* page : {"doc/home.html", "doc/indx.html", "doc/Tips.htm"}) {
            QFile file(startDir.filePath(QString::fromLatin1(page)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    FakeMain main(startDir.path());
    auto opener = std::make_unique<TestOpener>(browser);
    // Ownership moves into HelpCommands below, so this plain pointer is kept to read the record.
    // It is good only while `help` lives.
    TestOpener* seen = opener.get();
    HelpCommands help(main, &main, std::move(opener));

    main.action(item)->trigger();

    QList<QUrl> expected;
    for (const QString& entry : opened) {
        // Takes everything after the first colon: "online:root.html" gives "root.html", which then
        // goes through onlinePage, while "local:doc/home.html" gives a path under the start
        // folder.
        const QString rest = entry.section(u':', 1);
        expected.append(entry.startsWith(QStringLiteral("local:"))
                            ? QUrl::fromLocalFile(startDir.filePath(rest))
                            : HelpSettings::onlinePage(rest));
    }
    // The online page is tried only after the local one has been refused through the event loop,
    // so the list may need several turns to fill.
    QTRY_COMPARE(seen->opened, expected);
    if (message.isEmpty()) {
        // Let every answer arrive; none may bring up a box.
        QTest::qWait(50);
        QVERIFY(!errorBox(&main));
        QCOMPARE(seen->opened, expected);
        return;
    }
    QTRY_VERIFY(errorBox(&main));
    QMessageBox* box = errorBox(&main);
    QCOMPARE(box->text(), message);
    QCOMPARE(box->windowTitle(), QStringLiteral("Error"));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->standardButtons(), QMessageBox::Ok);
    // Compared again now that the box is up, to show that reporting the error started no further
    // attempt.
    QCOMPARE(seen->opened, expected);
}

// The page is there but nothing on the desktop takes it: it opens in the help
// window, without a box and without trying the site.
void TestHelp::helpWindowWhenNoBrowserTakesThePage_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");
    QTest::newRow("contents") << "HelpContentsItem"
                              << "home.html"
                              << "SorvIDE and Sorvane";
    QTest::newRow("index") << "HelpIndexItem"
                           << "indx.html"
                           << "Sorvane function index";
    QTest::newRow("tips") << "HelpTipsItem"
                          << "Tips.htm"
                          << "SorvIDE Tips";
}

void TestHelp::helpWindowWhenNoBrowserTakesThePage() {
    QFETCH(QString, item);
    QFETCH(QString, page);
    QFETCH(QString, title);

    // The start folder holds the shipped pages, as build/bin does.
    const QString startDir = QCoreApplication::applicationDirPath();
    FakeMain main(startDir);
    // Both flags are off: the pages exist, but the opener refuses them all the same. That
    // separates this case from the missing pages in `pages`.
    auto opener = std::make_unique<TestOpener>(false, false);
    TestOpener* seen = opener.get();
    HelpCommands help(main, &main, std::move(opener));
    main.show();
    // The window is made on demand, so the pointer is null until a page has been refused. This is
    // why the wait below tests the pointer before using it.
    QVERIFY(!help.helpWindow());

    main.action(item)->trigger();
    QTRY_VERIFY(help.helpWindow() && help.helpWindow()->isVisible());
    const QUrl local = QUrl::fromLocalFile(startDir + QStringLiteral("/doc/") + page);
    // One entry only: the refused local page is not followed by an online attempt.
    QCOMPARE(seen->opened, QList<QUrl>{local});
    QCOMPARE(help.helpWindow()->browser()->source(), local);
    QCOMPARE(help.helpWindow()->windowTitle(), QStringLiteral("SorvIDE Help - ") + title);
    QVERIFY(help.helpWindow()->browser()->toPlainText().contains(title));
    QTest::qWait(50);
    QVERIFY(!errorBox(&main));

    // Asked again: the same window.
    main.action(QStringLiteral("HelpIndexItem"))->trigger();
    QTRY_COMPARE(help.helpWindow()->browser()->source().fileName(), QStringLiteral("indx.html"));
    QCOMPARE(main.findChildren<HelpWindow*>().size(), 1);
}

// Links between the shipped pages, anchors in them, Back and Forward, a web
// link handed to the desktop, and find in the page.
void TestHelp::helpWindowLinksHistoryAndFind() {
    TestOpener opener(false, false);
    // The main window sends (F3) on F3 wherever the focus is.
    QWidget parent;
    // A rival for F3 with application-wide scope. The spy counts its runs, so the test can tell
    // whether the help window keeps the key for itself.
    QAction functionKey(&parent);
    functionKey.setShortcut(Qt::Key_F3);
    functionKey.setShortcutContext(Qt::ApplicationShortcut);
    parent.addAction(&functionKey);
    QSignalSpy functionKeyRuns(&functionKey, &QAction::triggered);
    HelpWindow window(&parent, opener);
    const QString doc = QCoreApplication::applicationDirPath() + QStringLiteral("/doc/");
    window.showPage(QUrl::fromLocalFile(doc + QStringLiteral("home.html")));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTextBrowser* browser = window.browser();
    QVERIFY(!window.backAction()->isEnabled());

    // The signal is emitted by hand in place of a mouse click, so the window's own link handling
    // runs. The relative name has to be resolved against the page being shown.
    emit browser->anchorClicked(QUrl(QStringLiteral("indx.html")));
    QCOMPARE(browser->source(), QUrl::fromLocalFile(doc + QStringLiteral("indx.html")));
    QCOMPARE(window.windowTitle(), QStringLiteral("SorvIDE Help - Sorvane function index"));
    QVERIFY(window.backAction()->isEnabled());
    // A link with only a fragment stays on the same page but counts as a step in the history. The
    // history is now home.html, indx.html, indx.html#sound, which is why it takes two steps back
    // to reach home.html.
    emit browser->anchorClicked(QUrl(QStringLiteral("#sound")));
    QCOMPARE(browser->source().fragment(), QStringLiteral("sound"));
    QVERIFY(browser->verticalScrollBar()->value() > 0);

    window.backAction()->trigger();
    QCOMPARE(browser->source(), QUrl::fromLocalFile(doc + QStringLiteral("indx.html")));
    window.backAction()->trigger();
    QCOMPARE(browser->source().fileName(), QStringLiteral("home.html"));
    QVERIFY(!window.backAction()->isEnabled());
    QVERIFY(window.forwardAction()->isEnabled());
    window.forwardAction()->trigger();
    QCOMPARE(browser->source().fileName(), QStringLiteral("indx.html"));

    const QUrl web(QStringLiteral("https://example.org/sorvane.html"));
    emit browser->anchorClicked(web);
    // The opener refuses this address, but what counts is that it was asked and that the browser
    // stayed on its page.
    QCOMPARE(opener.opened, QList<QUrl>{web});
    QCOMPARE(browser->source().fileName(), QStringLiteral("indx.html"));

    // Find goes on from the last match and round the end of the page.
    window.findField()->setText(QStringLiteral("Function index"));
    QVERIFY(window.findInPage());
    // The end of the first match serves as the marker for having gone round the page once.
    const int first = browser->textCursor().position();
    QCOMPARE(browser->textCursor().selectedText(), QStringLiteral("Function index"));
    int matches = 1;
    // Stops when a search fails or lands on the first match again. The comparison after the loop
    // tells the two apart: only a search that wrapped leaves the cursor at `first`.
    while (window.findInPage() && browser->textCursor().position() != first)
        ++matches;
    QVERIFY(matches >= 1);
    QCOMPARE(browser->textCursor().position(), first);
    QVERIFY(window.findStatus()->text().isEmpty());
    // In the help window F3 finds the next match, Ctrl+F goes to the field.
    browser->setFocus();
    QTest::keyClick(browser, Qt::Key_F3);
    // This needs a second match on the page, since a single one would wrap back to `first`. The
    // text is compared in lower case because a later match may be written in another case.
    QVERIFY(browser->textCursor().position() != first);
    QCOMPARE(browser->textCursor().selectedText().toLower(), QStringLiteral("function index"));
    QCOMPARE(functionKeyRuns.count(), 0);
    QTest::keyClick(browser, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(window.findField()->hasFocus());
    // Alt+Left goes back in the history even while the find field has the focus. The forward step
    // after it returns to indx.html, where the remaining searches expect to be.
    QTest::keyClick(window.findField(), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(browser->source().fileName(), QStringLiteral("home.html"));
    window.forwardAction()->trigger();

    QVERIFY(window.findInPage());
    // A failed search must leave the cursor where the last match put it, so the user does not lose
    // the place.
    const int before = browser->textCursor().position();
    window.findField()->setText(QStringLiteral("no such words here"));
    QVERIFY(!window.findInPage());
    QCOMPARE(window.findStatus()->text(), QStringLiteral("Not found"));
    QCOMPARE(browser->textCursor().position(), before);
}

// An installed program finds its pages in share/sorvide/doc beside its bin
// folder; otherwise they are in doc under the start folder.
void TestHelp::installedHelpFolder() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString start = root.filePath(QStringLiteral("work"));
    // Neither folder exists yet, not even `start`, so the fallback path is returned without a
    // check that it is there.
    QCOMPARE(HelpSettings::helpFolder(bin, start), start + QStringLiteral("/doc"));
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("usr/share/sorvide/doc"))));
    // Once the shared folder exists it wins. The paths are compared as text, so the result must
    // hold no ".." left over from stepping out of `bin`.
    QCOMPARE(HelpSettings::helpFolder(bin, start),
             root.filePath(QStringLiteral("usr/share/sorvide/doc")));
}

// The real opener with a stand-in program: the exit status is the answer, a
// handler still running after the hand-over time has the document, and the
// answer never arrives from inside Open.
void TestHelp::xdgOpenerAnswers_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("accepted");

    QTest::addColumn<int>("handoverMs");

    // A hand-over time far beyond the exit, so only the exit status can answer.
    QTest::newRow("exit 0") << "exit 0" << true << 10000;
    QTest::newRow("no such file") << "exit 2" << false << 10000;
    QTest::newRow("no tool") << "exit 3" << false << 10000;
    QTest::newRow("handler failed") << "exit 4" << false << 10000;
    // The shell kills itself with a signal, so there is no normal exit status to read; that has to
    // count as a refusal.
    QTest::newRow("killed") << "kill -9 $$" << false << 10000;
    // The null body makes the test point at a program that does not exist, so the process cannot
    // even start, and a refusal must still arrive.
    QTest::newRow("not there") << QString() << false << 10000;
    // `exec` turns the shell itself into the sleep. The process is still running when the 300 ms
    // are over, so the answer is yes long before its 5 seconds end.
    QTest::newRow("handler keeps running") << "exec sleep 5" << true << 300;
}

void TestHelp::xdgOpenerAnswers() {
    QFETCH(QString, body);
    QFETCH(bool, accepted);
    QFETCH(int, handoverMs);

    // The folder name has spaces on purpose: a path split into words or left percent-encoded would
    // show up in the recorded arguments.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/help opener XXXXXX"));
    QVERIFY(dir.isValid());
    const QString program =
        body.isEmpty() ? dir.filePath(QStringLiteral("missing")) : writeOpener(dir, body);
    XdgOpener opener(program, std::chrono::milliseconds(handoverMs));

    const QString page = dir.filePath(QStringLiteral("doc/home page.html"));
    std::optional<bool> answer;
    opener.open(QUrl::fromLocalFile(page), [&answer](bool ok) { answer = ok; });
    // Must come straight after the call, before the event loop runs, or it could not tell an
    // answer given inside `open` from a later one.
    QVERIFY(!answer.has_value());
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
    QCOMPARE(*answer, accepted);

    if (!body.isEmpty()) {
        QFile args(dir.filePath(QStringLiteral("args")));
        QVERIFY(args.open(QIODevice::ReadOnly));
        // A local file is handed over as a plain path in a single argument, not as a file URL. The
        // script records it before running `body`, so this holds for the killed and long-running
        // rows too.
        QCOMPARE(QString::fromUtf8(args.readAll()), page + u'\n');
    }

    // A web address is passed as it is.
    if (accepted && body == QStringLiteral("exit 0")) {
        // Cleared so that the wait below sees the second answer and not the one left from the
        // first call. The script overwrites `args`, so the file then holds only the web address,
        // with its space as %20.
        answer.reset();
        opener.open(QUrl(QStringLiteral("https://example.org/doc/a b.html")),
                    [&answer](bool ok) { answer = ok; });
        QTRY_VERIFY(answer.has_value());
        QFile args(dir.filePath(QStringLiteral("args")));
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(args.readAll(), QByteArray("https://example.org/doc/a%20b.html\n"));
    }
}

// The desktop's own xdg-open refuses a file that is not there.
void TestHelp::xdgOpenerMissingFile() {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        QSKIP("xdg-open is not installed");
    QTemporaryDir dir;
    // The hand-over time of 20 seconds is longer than the 10 seconds waited below, so a yes given
    // merely because the tool is still running cannot arrive in time.
    XdgOpener opener(QStringLiteral("xdg-open"), std::chrono::seconds(20));
    std::optional<bool> answer;
    opener.open(QUrl::fromLocalFile(dir.filePath(QStringLiteral("doc/home.html"))),
                [&answer](bool ok) { answer = ok; });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
    QCOMPARE(*answer, false);
}

void TestHelp::aboutBoxContent() {
    FakeMain main;
    HelpCommands help(main, &main, std::make_unique<TestOpener>(true));
    // The box exists before it is first shown, so its contents can be checked while it is hidden.
    AboutBox* box = help.aboutBox();
    QVERIFY(box);
    QVERIFY(!box->isVisible());
    QCOMPARE(box->parentWidget(), &main);
    QCOMPARE(box->windowTitle(), QStringLiteral("About Sorvane"));
    QCOMPARE(box->productName()->text(),
             QStringLiteral("Sorvane, a language for music composition\nand sound synthesis"));
    QVERIFY(box->productName()->alignment() & Qt::AlignHCenter);
    QCOMPARE(box->urlLabel()->text(), HelpSettings::homePage());
    QVERIFY(box->urlLabel()->font().underline());
    QCOMPARE(box->urlLabel()->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QCOMPARE(box->urlLabel()->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(box->copyright()->text().count(u'\n'), 1);
    QCOMPARE(box->version()->text(), QStringLiteral("SorvIDE Version 3.3"));
    QVERIFY(!box->programIcon()->pixmap().isNull());
    // Measured in device-independent pixels, so the check also holds on a scaled display, where
    // the pixmap has more real pixels.
    QCOMPARE(box->programIcon()->pixmap().deviceIndependentSize().toSize(), QSize(32, 32));
    QCOMPARE(box->okButton()->text(), QStringLiteral("OK"));
    QVERIFY(box->okButton()->isDefault());

    help.helpAbout();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    // Read only after the window is exposed, when the layout has settled. The resize must then
    // change nothing, which shows that the size is fixed.
    const QSize size = box->size();
    box->resize(size * 2);
    QCOMPARE(box->size(), size);
}

void TestHelp::aboutBoxIsModeless() {
    FakeMain main;
    HelpCommands help(main, &main, std::make_unique<TestOpener>(true));
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    QAction* about = main.action(QStringLiteral("HelpAboutItem"));
    about->trigger();
    AboutBox* box = help.aboutBox();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QVERIFY(!box->isModal());
    // With no modal widget active and the main window enabled, the user can go on working while
    // the box is open.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(main.isEnabled());

    // Chosen again while open: the same box, still shown and in front.
    about->trigger();
    QCOMPARE(main.findChildren<AboutBox*>().size(), 1);
    QVERIFY(box->isVisible());

    QTest::mouseClick(box->okButton(), Qt::LeftButton);
    QVERIFY(!box->isVisible());
    // The OK button only hides the box, so `box` still points to a live object, and choosing the
    // item again shows that same one.
    about->trigger();
    QVERIFY(box->isVisible());
    QCOMPARE(main.findChildren<AboutBox*>().size(), 1);
}

// Clicking the link opens the home page; a failure is not reported.
void TestHelp::homePageLink() {
    FakeMain main;
    auto opener = std::make_unique<TestOpener>(false);
    TestOpener* seen = opener.get();
    HelpCommands help(main, &main, std::move(opener));
    help.helpAbout();
    AboutBox* box = help.aboutBox();
    QVERIFY(QTest::qWaitForWindowExposed(box));

    QTest::mouseClick(box->urlLabel(), Qt::LeftButton);
    // No waiting is needed: TestOpener records the URL inside `open`, and only its answer comes
    // later. The wait below gives that refusal time to arrive.
    QCOMPARE(seen->opened, QList<QUrl>{QUrl(HelpSettings::homePage())});
    QTest::qWait(50);
    QVERIFY(!errorBox(&main));
    QVERIFY(!QApplication::activeModalWidget());
}

// The pages the build puts beside the program are there, and every link
// between them leads to a page and anchor that exist.
void TestHelp::shippedPagesLinkUp() {
    const QDir doc(QCoreApplication::applicationDirPath() + QStringLiteral("/doc"));
    QHash<QString, QString> pages;
    for (const QString& name :
         {QStringLiteral("home.html"), QStringLiteral("indx.html"), QStringLiteral("Tips.htm")}) {
        QFile file(doc.filePath(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        pages.insert(name, QString::fromUtf8(file.readAll()));
        // The closing tag serves as a sign that the page was copied whole and not cut short.
        QVERIFY2(pages[name].contains(QStringLiteral("</html>")), qPrintable(name));
    }
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        for (const auto& match : href.globalMatch(it.value())) {
            const QUrl link(match.captured(1));
            // A link with a scheme, such as a web address, leads out of the shipped pages and is
            // not followed.
            if (!link.scheme().isEmpty())
                continue;
            // "#sound" in indx.html has an empty path, so the target is indx.html itself, which
            // must then contain id="sound". A link to a file other than the three pages fails the
            // next check.
            const QString target = link.path().isEmpty() ? it.key() : link.path();
            QVERIFY2(pages.contains(target), qPrintable(it.key() + " -> " + match.captured(1)));
            if (link.hasFragment())
                QVERIFY2(pages[target].contains(QStringLiteral("id=\"%1\"").arg(link.fragment())),
                         qPrintable(it.key() + " -> " + match.captured(1)));
        }
    }
}

// Creates the application object that the widgets, the event loop and applicationDirPath depend
// on.
QTEST_MAIN(TestHelp)
#include "tst_help.moc"
