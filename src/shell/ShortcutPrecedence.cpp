#include "ShortcutPrecedence.h"

#include "InputRouter.h"

#include <QAction>
#include <QKeyEvent>

namespace sorvide::shell {

ShortcutPrecedence::ShortcutPrecedence(InputRouter& router, std::function<void()> refresh,
                                       QObject* parent)
    : QObject(parent), refresh_(std::move(refresh)) {
    router.setStage(InputRouter::Stage::Shortcuts, this,
                    [this](QObject* watched, QEvent* event) { return route(watched, event); });
}

void ShortcutPrecedence::add(QAction* action) {
    for (const QKeySequence& key : action->shortcuts())
        byKey_.insert(key, action);
}

QAction* ShortcutPrecedence::find(const QKeySequence& key) const {
    return byKey_.value(key, nullptr);
}

bool ShortcutPrecedence::route(QObject* watched, QEvent* event) {
    QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    QKeySequence sequence(key->keyCombination());
    QAction* action = find(sequence);
    if (action == nullptr)
        return false;
    // Only the editors and the output pane are overruled; the controls of
    // dialogs keep their own keys.
    if (!watched->inherits("QsciScintillaBase") && !watched->inherits("QPlainTextEdit"))
        return false;
    if (type == QEvent::ShortcutOverride) {
        if (refresh_)
            refresh_();
        if (action->isEnabled()) {
            // Not accepting the override lets the shortcut map fire the item.
            event->ignore();
            return true;
        }
        // A disabled item takes the key: let it come as a key press, then eat it.
        event->accept();
        return true;
    }
    return !action->isEnabled();
}

} // namespace sorvide::shell
