/*
 * Moves the caret to a matching paren for a moment, then puts the editor back. flash() saves the
 * editor's state, changes it and starts a clock and a timer; tick() ends the wait through finish()
 * and only then lets the router pass on what it held. active_ keeps a second flash from starting
 * meanwhile and overwriting the saved state.
 */
#include "ParenFlash.h"

#include "InputRouter.h"

#include <Qsci/qsciscintilla.h>

namespace sorvide::docs {

ParenFlash::ParenFlash(shell::InputRouter& router, QObject* parent)
    : QObject(parent), router_(router) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ParenFlash::tick);
}

ParenFlash::~ParenFlash() {
    if (active_)
        router_.discard();
}

bool ParenFlash::flash(QsciScintilla& editor, const SymbolTest& isSymbolAt) {
    if (active_)
        return false;
    std::optional<TextPos> open =
        findMatchingOpenParen(EditorLines(editor), caretPos(editor), isSymbolAt);
    if (!open)
        return false;
    active_ = true;
    editor_ = &editor;
    savedSelection_ = saveSelection(editor);
    savedOverwrite_ = editor.overwriteMode();
    savedCaretStyle_ = editor.SendScintilla(QsciScintilla::SCI_GETCARETSTYLE);
    editor.SendScintilla(QsciScintilla::SCI_GOTOPOS,
                         static_cast<unsigned long>(positionOf(editor, *open)));
    editor.setOverwriteMode(true);
    editor.SendScintilla(QsciScintilla::SCI_SETCARETSTYLE,
                         static_cast<unsigned long>(QsciScintilla::CARETSTYLE_BLOCK));
    // Painted at once, so that the clock starts with the block caret already drawn.
    editor.viewport()->repaint();
    router_.hold();
    clock_.start();
    timer_.start(kFlashMilliseconds);
    return true;
}

void ParenFlash::tick() {
    // A timeout that comes early, say at 298 ms, waits out the remaining 2 ms.
    qint64 left = kFlashMilliseconds - clock_.elapsed();
    if (left > 0) {
        timer_.start(int(left));
        return;
    }
    finish();
    // A ")" among what was held may start the next flash; the rest waits for it.
    router_.release();
}

void ParenFlash::finish() {
    active_ = false;
    // Null when the editor was destroyed during the flash; then there is nothing to restore.
    if (QsciScintilla* editor = editor_.data()) {
        restoreSelection(*editor, savedSelection_);
        editor->setOverwriteMode(savedOverwrite_);
        editor->SendScintilla(QsciScintilla::SCI_SETCARETSTYLE,
                              static_cast<unsigned long>(savedCaretStyle_));
    }
    editor_.clear();
}

} // namespace sorvide::docs
