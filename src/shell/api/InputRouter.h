#pragma once

#include <QObject>
#include <QPointer>
#include <array>
#include <deque>
#include <functional>
#include <memory>

class QEvent;
class QWidget;

namespace sorvide::shell {

// The one application-wide filter for input. Every key, mouse and focus event
// meets its parts in this order, whatever order they were made in:
//
//  1. the input hold: while it is on (the paren flash), keys, clicks, wheel
//     turns and typed text are kept, and acted on when it ends, in the order
//     they came; no shortcut fires meanwhile;
//  2. MenuState: the enabling rules of the menus a key belongs to, and the
//     editor popup's own keys;
//  3. Shortcuts: menu shortcuts before the editors' own key bindings;
//  4. EditorAids: what the Lisp editing aids watch in the editors (the ")"
//     key, double-clicks, the caret clamp on click and focus, the context
//     menu).
//
// A stage returns true when it took the event; later stages do not see it.
class InputRouter : public QObject {
    Q_OBJECT
public:
    enum class Stage { MenuState, Shortcuts, EditorAids };
    using Handler = std::function<bool(QObject* watched, QEvent* event)>;

    // Watches the whole application from construction to destruction.
    explicit InputRouter(QObject* parent = nullptr);
    ~InputRouter() override;

    // One handler per stage; it goes when `owner` is destroyed.
    void setStage(Stage stage, QObject* owner, Handler handler);

    // From now on input is kept. The rest of the event being routed right now
    // (the key release that started the hold, on its way to the parents)
    // still goes through.
    void hold();
    // Ends the hold and acts on what was kept, oldest first. A kept event may
    // start a new hold; what is left then waits for that one to end.
    void release();
    // Ends the hold and forgets what was kept.
    void discard();
    bool holding() const { return holding_; }

    // The widget the menu commands act on: the one with the keyboard focus,
    // or, while the menu bar or a menu has the keyboard, the one that had it
    // before.
    QWidget* focusedControl() const;

signals:
    void focusedControlChanged(QWidget* now);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Kept {
        QPointer<QObject> target;
        bool atWindow = false; // the target is a window, not a widget
        std::unique_ptr<QEvent> event;
    };
    struct StageSlot {
        QPointer<QObject> owner;
        Handler handler;
    };

    bool keep(QObject* watched, QEvent* event);
    bool isTail(QObject* watched, const QEvent* event);
    QObject* replayTarget(const Kept& kept) const;

    void focusChanged(QWidget* now);

    std::array<StageSlot, 3> stages_;
    QPointer<QWidget> focusedControl_;
    std::deque<Kept> kept_;
    bool holding_ = false;
    QPointer<QObject> focusWidgetAtHold_;
    const QEvent* routing_ = nullptr;
    QObject* routingTo_ = nullptr;
    const QEvent* tail_ = nullptr;
    QPointer<QObject> tailAt_;
    int tailType_ = 0;
    int tailKey_ = 0;
};

} // namespace sorvide::shell
