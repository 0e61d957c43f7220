// The input router with real widgets: its stages meet every event in their
// fixed order, and its hold keeps keys and clicks that come through the
// window system and acts on them afterwards, in order.
#include "InputRouter.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

using sorvide::shell::InputRouter;

namespace {

// A window with a line edit that has the focus and a button that does not take it.
struct Form {
    QWidget window;
    QLineEdit* edit = new QLineEdit(&window);
    QPushButton* button = new QPushButton(QStringLiteral("B"), &window);

    Form() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(button);
        button->setFocusPolicy(Qt::NoFocus);
        window.show();
        window.activateWindow();
        edit->setFocus();
    }
    QWindow* handle() { return window.windowHandle(); }
    QPoint buttonPoint() { return button->mapTo(&window, button->rect().center()); }
};

// Logs every input event that reaches it, and when it gains the focus, as
// "name:event".
class Recorder : public QWidget {
public:
    Recorder(const char* name, QStringList& log, QWidget* parent)
        : QWidget(parent), name_(QString::fromLatin1(name)), log_(log) {
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        setAttribute(Qt::WA_InputMethodEnabled);
        setMinimumSize(120, 60);
    }
    QPoint point() const { return mapTo(window(), rect().center()); }

protected:
    bool event(QEvent* event) override {
        QString what;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            what = QStringLiteral("%1 %2").arg(
                event->type() == QEvent::KeyPress ? "press" : "release",
                QKeySequence(static_cast<QKeyEvent*>(event)->key()).toString());
            break;
        case QEvent::MouseButtonPress:
            what = QStringLiteral("mouse press");
            break;
        case QEvent::MouseButtonRelease:
            what = QStringLiteral("mouse release");
            break;
        case QEvent::MouseButtonDblClick:
            what = QStringLiteral("double click");
            break;
        case QEvent::MouseMove:
            what = QStringLiteral("move");
            break;
        case QEvent::Wheel:
            what = QStringLiteral("wheel");
            break;
        case QEvent::ContextMenu:
            what = QStringLiteral("context menu");
            break;
        case QEvent::InputMethod:
            what =
                QStringLiteral("input ") + static_cast<QInputMethodEvent*>(event)->commitString();
            break;
        case QEvent::FocusIn:
            what = QStringLiteral("focus");
            break;
        default:
            break;
        }
        if (!what.isEmpty())
            log_.append(name_ + u':' + what);
        return QWidget::event(event);
    }

private:
    QString name_;
    QStringList& log_;
};

// Records key releases that reach it, also those passed on by its children.
class ReleaseLog : public QWidget {
public:
    using QWidget::QWidget;
    QList<int> released;

protected:
    void keyReleaseEvent(QKeyEvent* event) override { released.append(event->key()); }
};

} // namespace

class TestInputRouter : public QObject {
    Q_OBJECT
private slots:
    void stagesMeetEventsInTheirOrder();
    void keptInputComesAfterInOrder();
    void keptKeysStayWithTheirWindow();
    void everyKeptEventComesOnceInOrder();
    void shortcutsWaitForTheHold();
    void theStartingEventReachesTheParents();
    void aKeptEventThatHoldsAgainStopsTheReplay();
    void discardForgets();
};

void TestInputRouter::stagesMeetEventsInTheirOrder() {
    InputRouter router;
    Form form;
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    QStringList met;
    bool shortcutsTake = false;
    auto log = [&](const char* name, bool take) {
        return [&met, &shortcutsTake, name, take](QObject* watched, QEvent* event) {
            if (event->type() != QEvent::KeyPress || watched->isWindowType())
                return false;
            met.append(QString::fromLatin1(name));
            return take && shortcutsTake;
        };
    };
    // Made in the reverse order of their stages.
    router.setStage(InputRouter::Stage::EditorAids, &form.window, log("aids", false));
    router.setStage(InputRouter::Stage::Shortcuts, &form.window, log("shortcuts", true));
    router.setStage(InputRouter::Stage::MenuState, &form.window, log("menus", false));

    QTest::keyClick(form.handle(), Qt::Key_A);
    QCOMPARE(met, (QStringList{"menus", "shortcuts", "aids"}));
    QCOMPARE(form.edit->text(), QStringLiteral("a"));

    met.clear();
    shortcutsTake = true;
    QTest::keyClick(form.handle(), Qt::Key_B);
    QCOMPARE(met, (QStringList{"menus", "shortcuts"}));
    QCOMPARE(form.edit->text(), QStringLiteral("a"));
}

void TestInputRouter::keptInputComesAfterInOrder() {
    InputRouter router;
    Form form;
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    QStringList textAtClick;
    connect(form.button, &QPushButton::clicked, this,
            [&] { textAtClick.append(form.edit->text()); });

    router.hold();
    QTest::keyClick(form.handle(), Qt::Key_A);
    QTest::mouseClick(form.handle(), Qt::LeftButton, Qt::NoModifier, form.buttonPoint());
    QTest::keyClick(form.handle(), Qt::Key_B);
    QCOMPARE(form.edit->text(), QString());
    QVERIFY(textAtClick.isEmpty());

    router.release();
    QCOMPARE(textAtClick, (QStringList{"a"}));
    QCOMPARE(form.edit->text(), QStringLiteral("ab"));
    QVERIFY(!router.holding());
}

// The window system delivers to the window it gives the keyboard, even while
// the application still counts another one as active (as it does for a
// while after a dialog closes): the hold keeps those keys all the same, and
// they stay with the window they came to unless it has gone.
void TestInputRouter::keptKeysStayWithTheirWindow() {
    InputRouter router;
    Form typed;
    Form other;
    QVERIFY(QTest::qWaitForWindowExposed(&typed.window));
    QVERIFY(QTest::qWaitForWindowExposed(&other.window));
    other.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other.window));
    QCOMPARE(QApplication::focusWidget(), other.edit);

    router.hold();
    QTest::keyClick(typed.handle(), Qt::Key_X);
    QCOMPARE(typed.edit->text(), QString());
    router.release();
    QCOMPARE(typed.edit->text(), QStringLiteral("x"));
    QCOMPARE(other.edit->text(), QString());

    // A click into another window moves the focus at once, the keys typed
    // before it stay with the first window.
    router.hold();
    QTest::keyClick(other.handle(), Qt::Key_Y);
    typed.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&typed.window));
    QTest::keyClick(typed.handle(), Qt::Key_Z);
    router.release();
    QCOMPARE(other.edit->text(), QStringLiteral("y"));
    QCOMPARE(typed.edit->text(), QStringLiteral("xz"));

    // The keys of a window that closed meanwhile go to the one with the focus.
    router.hold();
    QTest::keyClick(other.handle(), Qt::Key_W);
    other.window.hide();
    router.release();
    QCOMPARE(other.edit->text(), QStringLiteral("y"));
    QCOMPARE(typed.edit->text(), QStringLiteral("xzw"));
}

// Each kind of input the hold keeps, through the window where the window
// system delivers it: after the hold every event arrives once, in the same
// order and at the same widget as without the hold, a click moving the focus
// for the keys after it, into a part whose own shortcut then fires.
void TestInputRouter::everyKeptEventComesOnceInOrder() {
    InputRouter router;
    QStringList log;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* a = new Recorder("a", log, &window);
    auto* part = new QWidget(&window);
    auto* b = new Recorder("b", log, part);
    (new QVBoxLayout(part))->addWidget(b);
    layout->addWidget(a);
    layout->addWidget(part);
    auto* partKey = new QAction(part);
    partKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F2));
    partKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    part->addAction(partKey);
    connect(partKey, &QAction::triggered, this,
            [&log] { log.append(QStringLiteral("b:shortcut")); });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QWindow* handle = window.windowHandle();

    auto typeAndClick = [&] {
        QTest::mouseMove(handle, a->point());
        QTest::keyClick(handle, Qt::Key_X);
        QTest::keyClick(handle, Qt::Key_F2, Qt::ShiftModifier); // not in b's part yet
        QTest::mouseMove(handle, b->point());
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, b->point());
        QTest::keyClick(handle, Qt::Key_F2, Qt::ShiftModifier);
        QTest::keyClick(handle, Qt::Key_Y);
        QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier, a->point());
        QWheelEvent wheel(a->point(), a->mapToGlobal(a->rect().center()), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(handle, &wheel);
        QTest::mouseClick(handle, Qt::RightButton, Qt::NoModifier, b->point());
        // An input method talks to the control with the focus.
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("z"));
        QCoreApplication::sendEvent(QApplication::focusWidget(), &composed);
        QTest::keyClick(handle, Qt::Key_W);
    };

    a->setFocus();
    log.clear();
    typeAndClick();
    const QStringList direct = log;
    for (const char* seen :
         {"a:press X", "a:press F2", "b:focus", "b:shortcut", "b:press Y", "a:double click",
          "a:wheel", "b:context menu", "b:input z", "b:press W"})
        QVERIFY2(direct.contains(QString::fromLatin1(seen)), seen);
    QCOMPARE(direct.count(QStringLiteral("b:shortcut")), 1);

    a->setFocus();
    log.clear();
    router.hold();
    typeAndClick();
    QCOMPARE(log, QStringList());
    router.release();
    QCOMPARE(log, direct);
}

void TestInputRouter::shortcutsWaitForTheHold() {
    InputRouter router;
    Form form;
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    auto* action = new QAction(&form.window);
    action->setShortcut(QKeySequence(Qt::Key_F5));
    form.window.addAction(action);
    QSignalSpy ran(action, &QAction::triggered);

    router.hold();
    QTest::keyClick(form.handle(), Qt::Key_F5);
    QCOMPARE(ran.count(), 0);
    router.release();
    QCOMPARE(ran.count(), 1);
}

void TestInputRouter::theStartingEventReachesTheParents() {
    InputRouter router;
    ReleaseLog window;
    auto* child = new QWidget(&window);
    child->setFocusPolicy(Qt::StrongFocus);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    child->setFocus();
    router.setStage(InputRouter::Stage::EditorAids, &window, [&](QObject* watched, QEvent* event) {
        if (watched == child && event->type() == QEvent::KeyRelease)
            router.hold();
        return false;
    });

    QTest::keyRelease(window.windowHandle(), Qt::Key_ParenRight);
    QVERIFY(router.holding());
    QCOMPARE(window.released, (QList<int>{Qt::Key_ParenRight}));
    // The next key waits, even the same one, also when it is sent straight
    // to the child.
    QTest::keyRelease(window.windowHandle(), Qt::Key_ParenRight);
    QTest::keyRelease(child, Qt::Key_ParenRight);
    QCOMPARE(window.released.size(), 1);
    router.setStage(InputRouter::Stage::EditorAids, &window, {});
    router.release();
    QCOMPARE(window.released.size(), 3);
}

void TestInputRouter::aKeptEventThatHoldsAgainStopsTheReplay() {
    InputRouter router;
    Form form;
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    router.setStage(InputRouter::Stage::EditorAids, &form.window,
                    [&](QObject* watched, QEvent* event) {
                        if (watched == form.edit && event->type() == QEvent::KeyPress &&
                            static_cast<QKeyEvent*>(event)->key() == Qt::Key_X)
                            router.hold();
                        return false;
                    });
    router.hold();
    for (Qt::Key key : {Qt::Key_A, Qt::Key_X, Qt::Key_B})
        QTest::keyClick(form.handle(), key);
    router.release();
    QVERIFY(router.holding());
    QCOMPARE(form.edit->text(), QStringLiteral("ax"));
    router.release();
    QCOMPARE(form.edit->text(), QStringLiteral("axb"));
}

void TestInputRouter::discardForgets() {
    InputRouter router;
    Form form;
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    router.hold();
    QTest::keyClick(form.handle(), Qt::Key_A);
    router.discard();
    QVERIFY(!router.holding());
    router.release();
    QCOMPARE(form.edit->text(), QString());
    QTest::keyClick(form.handle(), Qt::Key_B);
    QCOMPARE(form.edit->text(), QStringLiteral("b"));
}

QTEST_MAIN(TestInputRouter)
#include "tst_inputrouter.moc"
