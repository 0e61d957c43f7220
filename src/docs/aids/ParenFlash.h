#pragma once

#include "EditorText.h"
#include "ParenScan.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QsciScintilla;

namespace sorvide::shell {
class InputRouter;
}

namespace sorvide::docs {

// Shows the "(" matching a ")" just typed: the caret stands on it in
// overwrite form for kFlashMilliseconds, then returns with the insert mode it
// had. Meanwhile no input is acted on: the input router holds every key,
// click and wheel turn, and they are acted on afterwards, in the order they
// came, at the place the caret returned to; everything else (timers, output
// arriving) goes on.
class ParenFlash : public QObject {
public:
    static constexpr int kFlashMilliseconds = 300;

    explicit ParenFlash(shell::InputRouter& router, QObject* parent = nullptr);
    ~ParenFlash() override;

    // Returns whether a flash started.
    bool flash(QsciScintilla& editor, const SymbolTest& isSymbolAt);
    bool active() const { return active_; }

private:
    void tick();
    void finish();

    shell::InputRouter& router_;
    bool active_ = false;
    QPointer<QsciScintilla> editor_;
    SavedSelection savedSelection_;
    bool savedOverwrite_ = false;
    long savedCaretStyle_ = 0;
    QElapsedTimer clock_;
    QTimer timer_;
};

} // namespace sorvide::docs
