/*
 * Looks for an active modal window every 5 ms and deals with it as the test asked. The timer
 * drives poll(), which records message boxes in boxes_, then clicks the standing button set by
 * pressOnEveryBox() if the box has it, and otherwise takes the front of answers_. answered_ keeps
 * later polls off a window already dealt with, until eventFilter() sees it hide.
 */
#include "DialogAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTest>

DialogAnswerer::DialogAnswerer() {
    connect(&timer_, &QTimer::timeout, this, &DialogAnswerer::poll);
    timer_.start(5);
}

DialogAnswerer::~DialogAnswerer() {
    if (!answers_.empty())
        QTest::qFail("a modal window the test expected never came", __FILE__, __LINE__);
}

void DialogAnswerer::expect(Answer answer) {
    answers_.push_back(std::move(answer));
}

void DialogAnswerer::press(QMessageBox::StandardButton button) {
    expect([button](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // Checked when the answer runs, as the window is unknown while queuing. On a mismatch the
        // window is still closed, so that its event loop can end.
        if (box == nullptr || box->button(button) == nullptr) {
            QTest::qFail(
                qPrintable(QStringLiteral("expected a message box with that button, got %1")
                               .arg(modal->objectName())),
                __FILE__, __LINE__);
            modal->close();
            return;
        }
        box->button(button)->click();
    });
}

void DialogAnswerer::reject() {
    expect([](QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
}

void DialogAnswerer::pressOnEveryBox(QMessageBox::StandardButton button) {
    everyBox_ = true;
    everyBoxButton_ = button;
}

QStringList DialogAnswerer::texts() const {
    QStringList texts;
    for (const Box& box : boxes_)
        texts.append(box.text);
    return texts;
}

QStringList DialogAnswerer::titledTexts() const {
    QStringList texts;
    for (const Box& box : boxes_)
        texts.append(box.title + QStringLiteral(": ") + box.text);
    return texts;
}

bool DialogAnswerer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide) {
        watched->removeEventFilter(this);
        answered_.removeIf([watched](const QPointer<QWidget>& w) { return w == watched; });
    }
    return false;
}

void DialogAnswerer::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || answered_.contains(modal))
        return;
    // Marked before it is answered: the window stays up until the queued call runs, and a poll in
    // between would spend a second answer on it.
    answered_.append(modal);
    modal->installEventFilter(this);
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box != nullptr)
        boxes_.push_back({box->windowTitle(), box->text(), box->icon()});
    // The standing button leaves the queue untouched. With Ok standing, a box offering just Yes
    // and No falls through and takes the next queued answer.
    if (box != nullptr && everyBox_ && box->button(everyBoxButton_) != nullptr) {
        box->button(everyBoxButton_)->click();
        return;
    }
    if (answers_.empty()) {
        const QString what = box != nullptr
                                 ? box->windowTitle() + QStringLiteral(": ") + box->text()
                                 : modal->objectName();
        QTest::qFail(qPrintable(QStringLiteral("unexpected modal window: %1").arg(what)), __FILE__,
                     __LINE__);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }
    // Answered from a call of its own: an answer may open another modal
    // window, whose event loop must find this timer free to fire again.
    QMetaObject::invokeMethod(
        this,
        [answer = std::move(answers_.front()), window = QPointer<QWidget>(modal)] {
            // The window may be destroyed before this call runs; the answer is then dropped,
            // though it has already left the queue.
            if (window)
                answer(window);
        },
        Qt::QueuedConnection);
    answers_.pop_front();
}
