#pragma once

#include "EditorText.h"
#include "ParenScan.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QKeyEvent;
class QsciScintilla;

namespace sorvide::shell {
class InputRouter;
}

namespace sorvide::docs {

// The Lisp editing aids as operations on any QsciScintilla editor.

// Selects from a "(" right of the caret through its matching ")", the caret
// staying before the "(". Without a "(" there the editor's own selection
// stays; without a match the selection is left empty at the "(".
void selectCompleteParagraph(QsciScintilla& editor);

// Brings a caret standing more than one place past the end of its line back
// to just after the line's last character.
void clampCaretToLineEnd(QsciScintilla& editor);

// True for the release of the key that typed ")": Qt::Key_ParenRight with
// Shift or no modifier, or the 0 key with exactly Shift where that types ")".
// Auto-repeat releases never count.
bool isParenKeyRelease(const QKeyEvent& event);

// Remembers the physical key that typed the last ")", so that its release is
// recognised whatever the keyboard layout, also when Shift went up first and
// the release reports the unshifted key.
class ParenKey {
public:
    void pressed(const QKeyEvent& event);
    // True for the release of that key, or of the ")" key itself, with exactly
    // Shift or no modifier held; auto-repeats never count.
    bool released(const QKeyEvent& event);

private:
    bool armed_ = false;
    quint32 scanCode_ = 0;
    int key_ = 0;
};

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
