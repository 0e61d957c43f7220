#pragma once

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <functional>

class QAction;
class QEvent;

namespace sorvide::shell {

class InputRouter;

// Menu shortcuts are tried before a text control's own key bindings: a key
// that a menu item carries runs that item wherever the focus is, and when the
// item is disabled the key is taken all the same and nothing runs. It is the
// input router's Shortcuts stage.
class ShortcutPrecedence : public QObject {
    Q_OBJECT
public:
    // refresh brings the actions' enabled state up to date before a key is judged.
    ShortcutPrecedence(InputRouter& router, std::function<void()> refresh, QObject* parent);

    void add(QAction* action);

private:
    bool route(QObject* watched, QEvent* event);
    QAction* find(const QKeySequence& key) const;

    std::function<void()> refresh_;
    QHash<QKeySequence, QAction*> byKey_;
};

} // namespace sorvide::shell
