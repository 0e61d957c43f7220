#include "LispEditing.h"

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
    auto start = static_cast<unsigned long>(positionOf(editor, caret));
    long end = scan.end ? positionOf(editor, *scan.end) : long(start);
    // The caret ends before the "(", the selection's far end after the ")".
    editor.SendScintilla(QsciScintilla::SCI_SETSELECTION, start, end);
    editor.SendScintilla(QsciScintilla::SCI_SCROLLCARET);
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

ParenFlash::ParenFlash(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ParenFlash::tick);
}

ParenFlash::~ParenFlash() {
    if (active_)
        qApp->removeEventFilter(this);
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
    // Installed last, this filter sees input before every other one.
    qApp->installEventFilter(this);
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
    replay();
}

void ParenFlash::finish() {
    qApp->removeEventFilter(this);
    active_ = false;
    if (QsciScintilla* editor = editor_.data()) {
        restoreSelection(*editor, savedSelection_);
        editor->setOverwriteMode(savedOverwrite_);
        editor->SendScintilla(QsciScintilla::SCI_SETCARETSTYLE,
                              static_cast<unsigned long>(savedCaretStyle_));
    }
    editor_.clear();
}

void ParenFlash::replay() {
    // A replayed ")" may start the next flash; what is left waits for it.
    while (!held_.empty() && !active_) {
        std::unique_ptr<QEvent> event = std::move(held_.front());
        held_.pop_front();
        // Keys go where the focus is now, as they would have on arrival.
        if (QWidget* target = QApplication::focusWidget())
            QApplication::sendEvent(target, event.get());
    }
}

bool ParenFlash::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Keys arrive at the focus widget first; at another one they are the
        // tail of a key passed on to the parents before the flash began, such
        // as the release of the ")" itself.
        if (watched != QApplication::focusWidget())
            return false;
        if (event->type() != QEvent::ShortcutOverride)
            held_.push_back(std::unique_ptr<QEvent>(event->clone()));
        // Claiming the override keeps every shortcut from firing; accepting
        // the key keeps it from travelling on to the parents.
        event->accept();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        event->accept();
        return true;
    default:
        return false;
    }
}

} // namespace sorvide::docs
