/*
 * A Scintilla editor that handles the keyboard through its own table. keyPressEvent looks a key up
 * there and runs the bound command through executeCommand, whose rows are either single Scintilla
 * messages or calls to methods that need several; unbound printable text goes to the base class.
 * Changes of the caret and of the overtype mode come back through SCN_UPDATEUI to updateUi, which
 * compares them with the values last seen and emits statusChanged for what differs. caretLine and
 * caretColumn count from 1, while Scintilla's messages count from 0, so the code converts between
 * the two.
 */
#include "CodeEditor.h"

#include "UndoGroup.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <Qsci/qscicommandset.h>
#include <algorithm>
#include <iterator>

namespace sorvide::editor {

namespace {

// The digit a key stands for: the digit keys themselves, and the symbols the
// shifted digit keys type on a US layout (Ctrl+Shift+1 arrives as "!").
int digitOf(int key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    // The index is the digit: ")" at 0 is the shifted 0, "!" at 1 the shifted 1.
    static constexpr int shifted[] = {Qt::Key_ParenRight,  Qt::Key_Exclam,    Qt::Key_At,
                                      Qt::Key_NumberSign,  Qt::Key_Dollar,    Qt::Key_Percent,
                                      Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk,
                                      Qt::Key_ParenLeft};
    const int* found = std::find(std::begin(shifted), std::end(shifted), key);
    return found == std::end(shifted) ? -1 : int(found - std::begin(shifted));
}

// Bare modifier keys come with empty text, and keys such as Escape with a control character;
// neither counts as typing.
bool isTypedText(const QString& text) {
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
}

} // namespace

CodeEditor::CodeEditor(QWidget* parent) : QsciScintilla(parent) {
    // utf8Text and loadUtf8 pass the buffer's bytes through unconverted and rely on this setting.
    setUtf8(true);
    setFont(editorFont());
    setMargins(0);
    setTabWidth(4);
    setIndentationsUseTabs(false);
    setTabIndents(true);
    setBackspaceUnindents(true);
    setAutoIndent(true);
    // The caret may stand beyond the end of a line, so its column is the text column plus the
    // virtual space. caretColumn adds the two and clampVirtualSpace limits them.
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, SCVS_USERACCESSIBLE | SCVS_RECTANGULARSELECTION);
    // Tracking only ever widens the scroll range, so it starts from 1 to fit the widest line shown
    // and not Scintilla's larger default.
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    viewport()->setCursor(Qt::IBeamCursor);
    // Also sets lastOverwrite_ to the real mode, against which updateUi compares.
    updateCaretStyle();

    // The built-in bindings of both QScintilla and Scintilla are removed, so a key passed on to
    // the base class has no command of its own to run beside the table's.
    standardCommands()->clearKeys();
    standardCommands()->clearAlternateKeys();
    SendScintilla(SCI_CLEARALLCMDKEYS);
    setKeyBindings(defaultKeyBindings());

    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, &CodeEditor::updateUi);
    // The scroll hint: the line that will be at the top while the bar is dragged.
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, [this](int value) {
        QToolTip::showText(QCursor::pos(), tr("Top Line: %1").arg(value + 1), this);
    });
}

QFont CodeEditor::editorFont() {
    // Scintilla sizes its styles in points; 13 pixels at the screen's resolution.
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen 96 dots per inch are assumed, which makes 13 pixels 13 * 72 / 96 = 9.75
    // points.
    qreal dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
    return chooseEditorFont(QFontDatabase::families(),
                            QFontDatabase::systemFont(QFontDatabase::FixedFont), 13.0 * 72.0 / dpi);
}

// Only a family that is really installed counts: asked for "Courier New",
// fontconfig would hand back whatever it substitutes, often a proportional font.
QFont CodeEditor::chooseEditorFont(const QStringList& families, const QFont& systemFixed,
                                   qreal pointSize) {
    const QString courier = QStringLiteral("Courier New");
    QFont font = families.contains(courier, Qt::CaseInsensitive) ? QFont(courier) : systemFixed;
    // The hints are set on the system font as well, so that font matching keeps to a fixed pitch
    // in either case.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(pointSize);
    return font;
}

QList<CodeEditor::KeyBinding> CodeEditor::defaultKeyBindings() {
    using C = Command;
    const auto S = Qt::ShiftModifier;
    const auto Ct = Qt::ControlModifier;
    const auto A = Qt::AltModifier;
    const auto N = Qt::NoModifier;
    // Return and Enter are separate keys in Qt, and Shift+Tab can arrive as Backtab or as Tab, so
    // each form has its own row. A key must appear once only, because setKeyBindings lets a later
    // row replace an earlier one.
    QList<KeyBinding> table = {
        {N | Qt::Key_Up, C::Up},
        {S | Qt::Key_Up, C::SelUp},
        {Ct | Qt::Key_Up, C::ScrollUp},
        {N | Qt::Key_Down, C::Down},
        {S | Qt::Key_Down, C::SelDown},
        {Ct | Qt::Key_Down, C::ScrollDown},
        {N | Qt::Key_Left, C::Left},
        {S | Qt::Key_Left, C::SelLeft},
        {Ct | Qt::Key_Left, C::WordLeft},
        {Ct | S | Qt::Key_Left, C::SelWordLeft},
        {N | Qt::Key_Right, C::Right},
        {S | Qt::Key_Right, C::SelRight},
        {Ct | Qt::Key_Right, C::WordRight},
        {Ct | S | Qt::Key_Right, C::SelWordRight},
        {N | Qt::Key_PageUp, C::PageUp},
        {S | Qt::Key_PageUp, C::SelPageUp},
        {Ct | Qt::Key_PageUp, C::PageTop},
        {Ct | S | Qt::Key_PageUp, C::SelPageTop},
        {N | Qt::Key_PageDown, C::PageDown},
        {S | Qt::Key_PageDown, C::SelPageDown},
        {Ct | Qt::Key_PageDown, C::PageBottom},
        {Ct | S | Qt::Key_PageDown, C::SelPageBottom},
        {N | Qt::Key_Home, C::LineStart},
        {S | Qt::Key_Home, C::SelLineStart},
        {Ct | Qt::Key_Home, C::EditorTop},
        {Ct | S | Qt::Key_Home, C::SelEditorTop},
        {N | Qt::Key_End, C::LineEnd},
        {S | Qt::Key_End, C::SelLineEnd},
        {Ct | Qt::Key_End, C::EditorBottom},
        {Ct | S | Qt::Key_End, C::SelEditorBottom},
        {N | Qt::Key_Insert, C::ToggleMode},
        {S | Qt::Key_Insert, C::Paste},
        {Ct | Qt::Key_Insert, C::Copy},
        {N | Qt::Key_Delete, C::DeleteChar},
        {S | Qt::Key_Delete, C::Cut},
        {N | Qt::Key_Backspace, C::DeleteLastChar},
        {S | Qt::Key_Backspace, C::DeleteLastChar},
        {Ct | Qt::Key_Backspace, C::DeleteLastWord},
        {N | Qt::Key_Return, C::LineBreak},
        {N | Qt::Key_Enter, C::LineBreak},
        {N | Qt::Key_Tab, C::Tab},
        {S | Qt::Key_Backtab, C::ShiftTab},
        {S | Qt::Key_Tab, C::ShiftTab},
        {A | Qt::Key_Backspace, C::Undo},
        {S | A | Qt::Key_Backspace, C::Redo},
        {Ct | Qt::Key_A, C::SelectAll},
        {Ct | Qt::Key_C, C::Copy},
        {Ct | Qt::Key_V, C::Paste},
        {Ct | Qt::Key_X, C::Cut},
        {Ct | Qt::Key_Z, C::Undo},
        {Ct | Qt::Key_Y, C::Redo},
        {Ct | Qt::Key_M, C::LineBreak},
        {Ct | Qt::Key_N, C::InsertLine},
        {Ct | Qt::Key_T, C::DeleteEndOfWord},
        {Ct | S | Qt::Key_Y, C::DeleteEndOfLine},
        {Ct | S | Qt::Key_I, C::BlockIndent},
        {Ct | S | Qt::Key_U, C::BlockUnindent},
        {Ct | S | Qt::Key_N, C::NormalSelect},
        {Ct | S | Qt::Key_C, C::ColumnSelect},
        {Ct | S | Qt::Key_L, C::LineSelect},
        {Ct | S | Qt::Key_B, C::MatchBracket},
    };
    // The digit is carried as the command's argument: Ctrl+3 goes to bookmark 3, and Ctrl+Shift+3
    // sets it.
    for (int digit = 0; digit <= 9; ++digit) {
        auto key = Qt::Key(Qt::Key_0 + digit);
        table.append({Ct | key, C::GotoBookmark, digit});
        table.append({Ct | S | key, C::SetBookmark, digit});
    }
    return table;
}

// lookup_ holds indexes into bindings_, so the two must be replaced together. If a key occurs
// twice, its last row wins.
void CodeEditor::setKeyBindings(const QList<KeyBinding>& bindings) {
    bindings_ = bindings;
    lookup_.clear();
    for (qsizetype i = 0; i < bindings_.size(); ++i)
        lookup_.insert(bindings_[i].key.toCombined(), i);
}

bool CodeEditor::event(QEvent* e) {
    // Leaving the override unaccepted lets every shortcut of the window's menus
    // and actions take its key before the editor sees it.
    if (e->type() == QEvent::ShortcutOverride) {
        // Returning here keeps the base class from accepting the key. If no shortcut takes it, it
        // comes back as an ordinary key press.
        e->ignore();
        return true;
    }
    return QsciScintilla::event(e);
}

void CodeEditor::keyPressEvent(QKeyEvent* e) {
    // Other modifier flags are dropped, above all the keypad's, so that the keypad's arrows and
    // Enter find the same rows as the main keys.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                         Qt::AltModifier | Qt::MetaModifier);
    int key = e->key();
    // Ctrl+Shift+1 may arrive as "!" and is turned back into the digit 1 to find its bookmark row.
    // With Shift alone the key is left as it is, so "!" can still be typed.
    if ((mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier)) {
        int digit = digitOf(key);
        if (digit >= 0)
            key = Qt::Key_0 + digit;
    }
    auto found = lookup_.constFind(QKeyCombination(mods, Qt::Key(key)).toCombined());
    if (found != lookup_.constEnd()) {
        const KeyBinding& binding = bindings_[*found];
        executeCommand(binding.command, binding.argument);
        // A movement command may have carried the caret too far into virtual space; it is brought
        // back at once, before the next key acts on it.
        clampVirtualSpace();
        e->accept();
        return;
    }
    const bool chord = mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // An ignored key event goes on to the parent widget, so an unbound chord or function key is
    // not swallowed here.
    if (chord || !isTypedText(e->text())) {
        e->ignore();
        return;
    }
    // Only printable text gets this far, with no modifier but Shift.
    QsciScintilla::keyPressEvent(e);
}

// Returns false without changing the text when there is nothing to align to, and the caller then
// sends an ordinary tab. With "foo  bar" above and the caret at column 1 (from 0), the target is 5
// and four spaces are inserted.
bool CodeEditor::smartTab() {
    // Smart tabs: the caret goes to where the next word starts on the nearest
    // non-blank line above; a block selection or no such word tabs as usual.
    int fromLine = 0;
    int fromIndex = 0;
    int toLine = 0;
    int toIndex = 0;
    getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
    // A selection over several lines is left to SCI_TAB, which indents those lines.
    if (hasSelectedText() && fromLine != toLine)
        return false;
    int line = caretLine() - 1;
    // Counted from 0 and including virtual space, so it can be used as an index into the expanded
    // line.
    int column = caretColumn() - 1;
    QString above;
    // If all lines above are blank, the text found has no word in it, and the search below runs
    // off its end.
    for (int l = line - 1; l >= 0 && above.trimmed().isEmpty(); --l)
        above = text(l);
    QString expanded;
    // Tabs become spaces so that an index equals a screen column. With a tab width of 4, a tab at
    // column 2 adds 4 - 2 = 2 spaces.
    for (QChar c : above) {
        if (c == u'\r' || c == u'\n')
            break;
        if (c == u'\t')
            expanded += QString(tabWidth() - expanded.size() % tabWidth(), u' ');
        else
            expanded += c;
    }
    qsizetype target = column;
    // Leaves the word above the caret first, then the blanks after it. A caret below a blank skips
    // only the blanks.
    while (target < expanded.size() && !expanded[target].isSpace())
        ++target;
    while (target < expanded.size() && expanded[target].isSpace())
        ++target;
    // Reaching the end means that the line above is too short or has no further word.
    if (target >= expanded.size() || target <= column)
        return false;
    // SCI_REPLACESEL expects a terminated string, which QByteArray provides. It also replaces a
    // selection that lies within one line.
    QByteArray spaces(target - column, ' ');
    SendScintilla(SCI_REPLACESEL, spaces.constData());
    return true;
}

void CodeEditor::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QsciScintilla::mouseDoubleClickEvent(e);
        return;
    }
    // Scintilla's own double-click also selects a run of punctuation, which
    // would take the "(" and leave the caret after it.
    const QPoint at = e->position().toPoint();
    auto place = static_cast<unsigned long>(
        SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(at.x()), long(at.y())));
    // The last argument restricts both searches to word characters. In "foo(bar)" position 3, just
    // before "(", gives start 0 and end 3: "foo" is selected and the caret stays before the
    // bracket. With no word character on either side, start equals end and only the caret is
    // placed.
    long start = SendScintilla(SCI_WORDSTARTPOSITION, place, 1L);
    long end = SendScintilla(SCI_WORDENDPOSITION, place, 1L);
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(start), end);
    e->accept();
}

void CodeEditor::contextMenuEvent(QContextMenuEvent* e) {
    // The shared popup menu comes with the editing aids; the component's own
    // menu is never shown.
    e->accept();
}

namespace {

// A command that is one Scintilla message without arguments.
template <unsigned int Message> void send(CodeEditor& editor, int) {
    // The unused int gives the function the type of Row::run, so that an instance can stand in the
    // command table directly.
    editor.SendScintilla(Message);
}

template <int Mode> void selectionMode(CodeEditor& editor, int) {
    editor.SendScintilla(QsciScintilla::SCI_SETSELECTIONMODE, Mode);
}

} // namespace

// Runs a command by using its enumeration value as an index into the table. `argument` matters
// only to the two bookmark commands; the other rows ignore it.
void CodeEditor::executeCommand(Command command, int argument) {
    using C = Command;
    using E = CodeEditor;
    struct Row {
        Command command;
        // A plain function pointer: lambdas without captures convert to it, which allows the table
        // to be constexpr and checked at compile time.
        void (*run)(CodeEditor& editor, int argument);
    };
    // One row per command, in the order of the enumeration.
    static constexpr Row kCommands[] = {
        {C::Up, send<SCI_LINEUP>},
        {C::SelUp, send<SCI_LINEUPEXTEND>},
        {C::ScrollUp, send<SCI_LINESCROLLUP>},
        {C::Down, send<SCI_LINEDOWN>},
        {C::SelDown, send<SCI_LINEDOWNEXTEND>},
        {C::ScrollDown, send<SCI_LINESCROLLDOWN>},
        {C::Left, send<SCI_CHARLEFT>},
        {C::SelLeft, send<SCI_CHARLEFTEXTEND>},
        {C::WordLeft, send<SCI_WORDLEFT>},
        {C::SelWordLeft, send<SCI_WORDLEFTEXTEND>},
        {C::Right, send<SCI_CHARRIGHT>},
        {C::SelRight, send<SCI_CHARRIGHTEXTEND>},
        {C::WordRight, send<SCI_WORDRIGHT>},
        {C::SelWordRight, send<SCI_WORDRIGHTEXTEND>},
        {C::PageUp, send<SCI_PAGEUP>},
        {C::SelPageUp, send<SCI_PAGEUPEXTEND>},
        {C::PageTop, [](E& e, int) { e.moveToPageEdge(false, false); }},
        {C::SelPageTop, [](E& e, int) { e.moveToPageEdge(false, true); }},
        {C::PageDown, send<SCI_PAGEDOWN>},
        {C::SelPageDown, send<SCI_PAGEDOWNEXTEND>},
        {C::PageBottom, [](E& e, int) { e.moveToPageEdge(true, false); }},
        {C::SelPageBottom, [](E& e, int) { e.moveToPageEdge(true, true); }},
        {C::LineStart, send<SCI_HOME>},
        {C::SelLineStart, send<SCI_HOMEEXTEND>},
        {C::EditorTop, send<SCI_DOCUMENTSTART>},
        {C::SelEditorTop, send<SCI_DOCUMENTSTARTEXTEND>},
        {C::LineEnd, send<SCI_LINEEND>},
        {C::SelLineEnd, send<SCI_LINEENDEXTEND>},
        {C::EditorBottom, send<SCI_DOCUMENTEND>},
        {C::SelEditorBottom, send<SCI_DOCUMENTENDEXTEND>},
        {C::ToggleMode,
         [](E& e, int) {
             e.SendScintilla(SCI_EDITTOGGLEOVERTYPE);
             // This updates lastOverwrite_ too, so updateUi sees no difference afterwards and does
             // not report the same change a second time.
             e.updateCaretStyle();
             emit e.statusChanged(InsertMode);
         }},
        {C::Copy, [](E& e, int) { e.copy(); }},
        {C::Cut, [](E& e, int) { e.cut(); }},
        {C::Paste, [](E& e, int) { e.paste(); }},
        {C::DeleteChar, send<SCI_CLEAR>},
        {C::DeleteLastChar, send<SCI_DELETEBACK>},
        {C::DeleteLastWord, send<SCI_DELWORDLEFT>},
        {C::LineBreak, [](E& e, int) { e.lineBreakTrimmed(); }},
        {C::InsertLine, [](E& e, int) { e.insertLineBreakAfterCaret(); }},
        {C::Tab,
         [](E& e, int) {
             if (!e.smartTab())
                 e.SendScintilla(SCI_TAB);
         }},
        {C::ShiftTab, send<SCI_BACKTAB>},
        {C::Undo, [](E& e, int) { e.undo(); }},
        {C::Redo, [](E& e, int) { e.redo(); }},
        {C::SelectAll, [](E& e, int) { e.selectAll(); }},
        {C::DeleteEndOfWord, send<SCI_DELWORDRIGHTEND>},
        {C::DeleteEndOfLine, send<SCI_DELLINERIGHT>},
        {C::BlockIndent, [](E& e, int) { e.indentBlock(true); }},
        {C::BlockUnindent, [](E& e, int) { e.indentBlock(false); }},
        {C::NormalSelect, selectionMode<SC_SEL_STREAM>},
        {C::ColumnSelect, selectionMode<SC_SEL_RECTANGLE>},
        {C::LineSelect, selectionMode<SC_SEL_LINES>},
        {C::MatchBracket, [](E& e, int) { e.moveToMatchingBrace(); }},
        {C::GotoBookmark,
         [](E& e, int bookmark) {
             // The message takes a bit mask: bookmark 3 is looked for with 8. It returns -1 when
             // no line has the marker, and the caret then stays where it is.
             long line = e.SendScintilla(SCI_MARKERNEXT, 0, long(1) << bookmark);
             if (line >= 0)
                 e.SendScintilla(SCI_GOTOLINE, static_cast<unsigned long>(line));
         }},
        {C::SetBookmark,
         [](E& e, int bookmark) {
             // The marker is removed everywhere first, so that a bookmark stands on one line at
             // most. Setting it again moves it.
             e.SendScintilla(SCI_MARKERDELETEALL, bookmark);
             e.SendScintilla(SCI_MARKERADD, static_cast<unsigned long>(e.caretLine() - 1),
                             bookmark);
         }},
    };
    // The count is taken from SetBookmark as the last enumerator. A command added after it needs
    // its row here and a new name in this check.
    static_assert(std::size(kCommands) == std::size_t(C::SetBookmark) + 1, "one row per command");
    // The call below indexes without searching, so a row out of place would silently run another
    // command; this stops the build instead.
    static_assert(
        [] {
            for (std::size_t i = 0; i < std::size(kCommands); ++i)
                if (kCommands[i].command != Command(i))
                    return false;
            return true;
        }(),
        "rows in the order of the commands");
    kCommands[static_cast<std::size_t>(command)].run(*this, argument);
}

// Moves the caret to the first or last line on the screen and keeps its column. With `extend` the
// anchor stays, so the selection grows or shrinks.
void CodeEditor::moveToPageEdge(bool bottom, bool extend) {
    long first = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    long visible = first;
    if (bottom)
        visible += std::max(0L, SendScintilla(SCI_LINESONSCREEN) - 1);
    // Screen lines and document lines differ when text is folded or wrapped, so the line is worked
    // out on the screen and then converted.
    long line = SendScintilla(SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(visible));
    line = std::min(line, SendScintilla(SCI_GETLINECOUNT) - 1);
    long caret = SendScintilla(SCI_GETCURRENTPOS);
    long column = SendScintilla(SCI_GETCOLUMN, static_cast<unsigned long>(caret));
    // On a line too short for the column this gives the line's end.
    long pos = SendScintilla(SCI_FINDCOLUMN, static_cast<unsigned long>(line), column);
    if (extend)
        SendScintilla(SCI_SETCURRENTPOS, static_cast<unsigned long>(pos));
    else
        SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(pos));
    // Makes the new place the column that later Up and Down commands aim for; otherwise they would
    // return to the old one.
    SendScintilla(SCI_CHOOSECARETX);
}

void CodeEditor::indentBlock(bool indent) {
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    if (lineFrom < 0) {
        lineFrom = lineTo = caretLine() - 1;
    } else if (indexTo == 0 && lineTo > lineFrom) {
        --lineTo; // a selection ending at a line's start leaves that line alone
    }
    // Makes the changes to all lines a single undo step.
    UndoGroup group(*this);
    for (int line = lineFrom; line <= lineTo; ++line) {
        // The parameter hides the method of the same name, hence the explicit this.
        if (indent)
            this->indent(line);
        else
            unindent(line);
    }
}

void CodeEditor::lineBreakTrimmed() {
    // Trailing blanks are not kept on the line that the caret leaves.
    UndoGroup group(*this);
    long caret = SendScintilla(SCI_GETCURRENTPOS);
    // Trimming applies to a plain caret within the text. A selection is itself replaced by the
    // line break, and a caret in virtual space is past the line's end.
    if (SendScintilla(SCI_GETSELECTIONEMPTY) &&
        SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL) == 0) {
        long lineStart = SendScintilla(
            SCI_POSITIONFROMLINE, static_cast<unsigned long>(SendScintilla(
                                      SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret))));
        long start = caret;
        // Stops at the line's start, so a line of blanks is emptied but the line before is not
        // touched. With "foo  bar" and the caret at 5, `start` becomes 3 and two blanks go.
        while (start > lineStart) {
            long c = SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(start - 1));
            if (c != ' ' && c != '\t')
                break;
            --start;
        }
        if (start < caret) {
            SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(start), caret - start);
        }
    }
    // Comes after the deletion, so the break lands right behind the last kept character. The group
    // lets one undo restore both.
    SendScintilla(SCI_NEWLINE);
}

void CodeEditor::insertLineBreakAfterCaret() {
    long caret = SendScintilla(SCI_GETCURRENTPOS);
    long mode = SendScintilla(SCI_GETEOLMODE);
    const char* eol = mode == SC_EOL_CR ? "\r" : mode == SC_EOL_LF ? "\n" : "\r\n";
    // The break goes in at the caret, and the rest of the line moves down. A selection is not
    // replaced.
    SendScintilla(SCI_INSERTTEXT, static_cast<uintptr_t>(caret), eol);
    // Keeps the caret in front of the new break and drops any selection, which is what sets this
    // apart from LineBreak.
    SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(caret));
}

// The view points into Scintilla's own buffer and is not a copy. It holds only until the text
// changes, so it must not be kept across an edit.
QByteArrayView CodeEditor::utf8Text() const {
    auto* text = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return QByteArrayView(text, SendScintilla(SCI_GETLENGTH));
}

// Replaces the whole text and leaves it unmodified, with nothing to undo and the caret at the
// start. `utf8` must not be a view from this editor's utf8Text, because the buffer is cleared
// before it is read.
void CodeEditor::loadUtf8(QByteArrayView utf8) {
    // Recording is off while the text is exchanged, so the load itself cannot be undone.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    SendScintilla(SCI_CLEARALL);
    // Reserves the space in one go, so that appending need not enlarge the buffer.
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(utf8.size() + 1));
    SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(utf8.size()), utf8.data());
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    // The older undo steps refer to the text that is gone. The save point after this marks the new
    // text as unmodified.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
    SendScintilla(SCI_GOTOPOS, 0UL);
}

int CodeEditor::caretLine() const {
    long caret = SendScintilla(SCI_GETCURRENTPOS);
    return int(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret))) + 1;
}

// Tabs count with their full width, and virtual space is added: a caret 5 columns past a line of
// 10 is in column 16.
int CodeEditor::caretColumn() const {
    long caret = SendScintilla(SCI_GETCURRENTPOS);
    long column = SendScintilla(SCI_GETCOLUMN, static_cast<unsigned long>(caret));
    return int(column + SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL)) + 1;
}

// Takes the mode from Scintilla rather than from a parameter, so the caret's shape and
// lastOverwrite_ agree with the editor whoever changed the mode.
void CodeEditor::updateCaretStyle() {
    bool overwrite = SendScintilla(SCI_GETOVERTYPE) != 0;
    SendScintilla(SCI_SETCARETSTYLE, overwrite ? CARETSTYLE_BLOCK : CARETSTYLE_LINE);
    lastOverwrite_ = overwrite;
}

void CodeEditor::clampVirtualSpace() {
    // Virtual space ends at the last column a caret may reach.
    long virtualSpace = SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL);
    if (virtualSpace == 0)
        return;
    long caret = SendScintilla(SCI_GETCURRENTPOS);
    long column = SendScintilla(SCI_GETCOLUMN, static_cast<unsigned long>(caret));
    // kMaxColumn counts from 1 and the column here from 0, hence the 1 taken off. Text already
    // longer than the limit leaves no virtual space at all.
    long allowed = std::max(0L, kMaxColumn - 1 - column);
    if (virtualSpace > allowed) {
        // The anchor gets the same value, so a plain caret does not turn into a selection of
        // virtual space.
        SendScintilla(SCI_SETSELECTIONNCARETVIRTUALSPACE, 0UL, allowed);
        SendScintilla(SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0UL, allowed);
    }
}

void CodeEditor::updateUi(int updated) {
    if (updated & SC_UPDATE_SELECTION)
        clampVirtualSpace(); // the mouse may have put the caret far out
    // The caret is read after the clamping above, so listeners are told the place where it really
    // ends up.
    StatusChanges changes;
    int line = caretLine();
    int column = caretColumn();
    if (line != lastLine_)
        changes |= CaretY;
    if (column != lastColumn_)
        changes |= CaretX;
    // Stored before the signal goes out, so an update set off by a listener does not report the
    // same move again.
    lastLine_ = line;
    lastColumn_ = column;
    // Catches a change of mode that did not come through ToggleMode.
    if ((SendScintilla(SCI_GETOVERTYPE) != 0) != lastOverwrite_) {
        updateCaretStyle();
        changes |= InsertMode;
    }
    // Updates that leave caret and mode alone, such as scrolling, emit nothing.
    if (changes)
        emit statusChanged(changes);
}

} // namespace sorvide::editor
