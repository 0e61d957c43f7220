#pragma once

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <functional>

class QAction;

namespace sorvide::shell {

// Menu shortcuts are tried before a text control's own key bindings: a key
// that a menu item carries runs that item wherever the focus is, and when the
// item is disabled the key is taken all the same and nothing runs.
class ShortcutPrecedence : public QObject {
    Q_OBJECT
public:
    // refresh brings the actions' enabled state up to date before a key is judged.
    ShortcutPrecedence(std::function<void()> refresh, QObject* parent);

    void add(QAction* action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* find(const QKeySequence& key) const;

    std::function<void()> refresh_;
    QHash<QKeySequence, QAction*> byKey_;
};

} // namespace sorvide::shell
