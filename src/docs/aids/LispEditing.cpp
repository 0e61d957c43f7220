#include "LispEditing.h"

#include "InputRouter.h"

#include <QApplication>
#include <QKeyEvent>
#include <Qsci/qsciscintilla.h>

namespace sorvide::docs {

void selectCompleteParagraph(QsciScintilla& editor) {
    EditorLines lines(editor);
    TextPos caret = caretPos(editor);
    ParagraphScan scan = scanParagraph(lines, caret);
    if (!scan.atOpenParen)
        return;
    long start = positionOf(editor, caret);
    long end = scan.end ? positionOf(editor, *scan.end) : start;
    // The caret ends before the "(", the selection's far end after the ")".
    // Set as a user's selection is, so that it is drawn as one and Cut and
    // Copy take it.
    editor.SendScintilla(QsciScintilla::SCI_SETSEL, static_cast<unsigned long>(end), start);
}

void clampCaretToLineEnd(QsciScintilla& editor) {
    TextPos caret = caretPos(editor);
    int length = int(EditorLines(editor).line(caret.line).size());
    if (clampedCaretColumn(caret.column, length) == caret.column)
        return;
    // Beyond the end the caret is the line's end plus virtual space.
    auto main =
        static_cast<unsigned long>(editor.SendScintilla(QsciScintilla::SCI_GETMAINSELECTION));
    editor.SendScintilla(QsciScintilla::SCI_SETSELECTIONNCARETVIRTUALSPACE, main, 0L);
}

bool isParenKeyRelease(const QKeyEvent& event) {
    if (event.type() != QEvent::KeyRelease || event.isAutoRepeat())
        return false;
    Qt::KeyboardModifiers held = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                      Qt::AltModifier | Qt::MetaModifier);
    if (event.key() == Qt::Key_ParenRight)
        return held == Qt::NoModifier || held == Qt::ShiftModifier;
    return event.key() == Qt::Key_0 && held == Qt::ShiftModifier &&
           event.text() == QLatin1String(")");
}

void ParenKey::pressed(const QKeyEvent& event) {
    if (event.isAutoRepeat() || event.text() != QLatin1String(")"))
        return;
    armed_ = true;
    scanCode_ = event.nativeScanCode();
    key_ = event.key();
}

bool ParenKey::released(const QKeyEvent& event) {
    if (event.isAutoRepeat())
        return false;
    bool same =
        armed_ && (scanCode_ != 0 ? event.nativeScanCode() == scanCode_ : event.key() == key_);
    if (same)
        armed_ = false;
    if (isParenKeyRelease(event))
        return true;
    Qt::KeyboardModifiers held = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                      Qt::AltModifier | Qt::MetaModifier);
    return same && (held == Qt::NoModifier || held == Qt::ShiftModifier);
}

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
    editor.viewport()->repaint();
    router_.hold();
    clock_.start();
    timer_.start(kFlashMilliseconds);
    return true;
}

void ParenFlash::tick() {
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
    if (QsciScintilla* editor = editor_.data()) {
        restoreSelection(*editor, savedSelection_);
        editor->setOverwriteMode(savedOverwrite_);
        editor->SendScintilla(QsciScintilla::SCI_SETCARETSTYLE,
                              static_cast<unsigned long>(savedCaretStyle_));
    }
    editor_.clear();
}

} // namespace sorvide::docs
