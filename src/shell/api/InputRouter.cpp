#include "InputRouter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <QWindow>

namespace sorvide::shell {

namespace {

// What the hold keeps: everything that acts on the text, the caret or a control.
bool isKeptInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

bool isRouted(QEvent::Type type) {
    return isKeptInput(type) || type == QEvent::ShortcutOverride || type == QEvent::FocusIn ||
           type == QEvent::FocusOut;
}

bool isKey(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::KeyRelease ||
           type == QEvent::ShortcutOverride;
}

int keyOf(const QEvent* event) {
    return isKey(event->type()) ? static_cast<const QKeyEvent*>(event)->key() : 0;
}

} // namespace

InputRouter::InputRouter(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
    focusedControl_ = QApplication::focusWidget();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { focusChanged(now); });
}

InputRouter::~InputRouter() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

QWidget* InputRouter::focusedControl() const {
    return focusedControl_.data();
}

void InputRouter::focusChanged(QWidget* now) {
    // The menu bar takes the keyboard for its own navigation (Alt+E), and
    // the commands it runs still mean the control the user was in.
    if (qobject_cast<QMenuBar*>(now) != nullptr || qobject_cast<QMenu*>(now) != nullptr)
        return;
    if (now == focusedControl_)
        return;
    focusedControl_ = now;
    emit focusedControlChanged(now);
}

void InputRouter::setStage(Stage stage, QObject* owner, Handler handler) {
    stages_[static_cast<size_t>(stage)] = StageSlot{owner, std::move(handler)};
}

void InputRouter::hold() {
    holding_ = true;
    focusWidgetAtHold_ = QApplication::focusWidget();
    tail_ = routing_;
    tailAt_ = routingTo_;
    tailType_ = routing_ != nullptr ? int(routing_->type()) : 0;
    tailKey_ = routing_ != nullptr ? keyOf(routing_) : 0;
}

void InputRouter::release() {
    holding_ = false;
    tail_ = nullptr;
    tailAt_.clear();
    while (!holding_ && !kept_.empty()) {
        Kept next = std::move(kept_.front());
        kept_.pop_front();
        if (QObject* target = replayTarget(next))
            QCoreApplication::sendEvent(target, next.event.get());
    }
}

void InputRouter::discard() {
    holding_ = false;
    tail_ = nullptr;
    tailAt_.clear();
    kept_.clear();
}

bool InputRouter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (!isRouted(type))
        return false;
    if (holding_) {
        // The window system hands over a new event only once the one that
        // started the hold has been dealt with.
        if (watched->isWindowType())
            tail_ = nullptr;
        if (!isTail(watched, event)) {
            if (type == QEvent::ShortcutOverride) {
                // Claimed, so that no shortcut fires; the key press follows and is kept.
                event->accept();
                return true;
            }
            if (isKeptInput(type) && (watched->isWidgetType() || watched->isWindowType()))
                return keep(watched, event);
        }
    }
    const QEvent* outer = routing_;
    QObject* outerTo = routingTo_;
    routing_ = event;
    routingTo_ = watched;
    bool taken = false;
    for (const StageSlot& slot : stages_) {
        if (slot.owner && slot.handler && slot.handler(watched, event)) {
            taken = true;
            break;
        }
    }
    routing_ = outer;
    routingTo_ = outerTo;
    return taken;
}

bool InputRouter::keep(QObject* watched, QEvent* event) {
    kept_.push_back(
        Kept{watched, watched->isWindowType(), std::unique_ptr<QEvent>(event->clone())});
    event->accept();
    return true;
}

// The event that started the hold goes on up to the parents of the widget it
// was at; nothing else is let through. An event object may well be made
// again at the same address, so the same object counts only on its way up.
bool InputRouter::isTail(QObject* watched, const QEvent* event) {
    if (tail_ == nullptr || event != tail_ || int(event->type()) != tailType_ ||
        keyOf(event) != tailKey_ || !watched->isWidgetType() || !tailAt_ ||
        !tailAt_->isWidgetType())
        return false;
    if (!static_cast<QWidget*>(watched)->isAncestorOf(static_cast<QWidget*>(tailAt_.data())))
        return false;
    tailAt_ = watched;
    return true;
}

QObject* InputRouter::replayTarget(const Kept& kept) const {
    QObject* original = kept.target.data();
    const QEvent::Type type = kept.event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::InputMethod)
        return original; // a click acts where it was made
    // A key stays with the window it came to, and there goes to the control
    // that has the focus now: a kept click before it may have moved it. A
    // click into another window moves the window system's focus at once, so
    // the keys typed before that click must not follow it there. Only the
    // keys of a window that has gone meanwhile go to the one with the focus:
    // for a while after a dialog closes the keys still come to it, while the
    // window system types into the window under it.
    if (kept.atWindow) {
        auto* window = static_cast<QWindow*>(original);
        QWindow* focus = QGuiApplication::focusWindow();
        bool gone = window == nullptr || !window->isVisible();
        return gone && focus != nullptr && focus->isVisible() ? focus : window;
    }
    auto* widget = static_cast<QWidget*>(original);
    if (widget == nullptr)
        return nullptr;
    QWidget* focus =
        widget->isVisible() ? widget->window()->focusWidget() : QApplication::focusWidget();
    bool moved = focus != nullptr && focus != focusWidgetAtHold_ && focus->isVisible();
    return moved ? static_cast<QObject*>(focus) : original;
}

} // namespace sorvide::shell
