#pragma once
// Counts the events of one type that an object receives, letting every one
// through: a widget's paints, or the queued calls a thread posts to it.
#include <QEvent>
#include <QObject>

class EventCounter : public QObject {
public:
    EventCounter(QObject* watched, QEvent::Type type) : QObject(watched), type_(type) {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_)
            ++count;
        return false;
    }

private:
    QEvent::Type type_;
};
