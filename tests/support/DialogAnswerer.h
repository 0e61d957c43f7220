#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

// The one answerer of modal windows for the tests. A test queues the answers
// it expects, in order, and each modal window that comes up takes the next
// one. A modal window that no answer waits for fails the test at once and is
// closed, so a wrong guess never leaves a test waiting on a dialog; an
// expected window that never came fails the test when the answerer goes.
class DialogAnswerer : public QObject {
public:
    using Answer = std::function<void(QWidget* modal)>;

    // What a message box showed when it was answered.
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };

    DialogAnswerer();
    ~DialogAnswerer() override;

    // The next modal window is handed to `answer`, which must close it.
    void expect(Answer answer);
    // The next modal window is a message box; the button is pressed.
    void press(QMessageBox::StandardButton button);
    // The next modal window is a dialog, and it is rejected (Esc).
    void reject();
    // Every message box, however many come, is answered with the button; other
    // modal windows still need an answer of their own.
    void pressOnEveryBox(QMessageBox::StandardButton button);

    // Every message box answered, in order.
    const std::vector<Box>& boxes() const { return boxes_; }
    // The text of every message box answered, and "title: text" of each.
    QStringList texts() const;
    QStringList titledTexts() const;
    // Answers queued and not yet used.
    qsizetype pending() const { return static_cast<qsizetype>(answers_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void poll();

    QTimer timer_;
    std::deque<Answer> answers_;
    std::vector<Box> boxes_;
    // The windows answered and still shown, a dialog opened from another's
    // answer on top: a kept dialog shown again is answered anew.
    QList<QPointer<QWidget>> answered_;
    bool everyBox_ = false;
    QMessageBox::StandardButton everyBoxButton_ = QMessageBox::Ok;
};
