/*
 * Holds the menus and tool bars as constant tables, built on first use from small helpers that
 * make one entry at a time. A menu is a flat list in which a submenu is bracketed by an opening
 * and a closing entry. Tool bar buttons refer to menu items by name, so the two tables must agree
 * on those strings. The function key entries come from one shared helper and go into both tables.
 * The hint functions at the end split the combined hint texts that the tables carry.
 */
#include "Commands.h"

namespace sorvide::shell {

namespace {

// The fields are filled by position, so the order must match MenuItemSpec; the closing false is
// checkable. The pointers are stored as given, so the text must live as long as the tables, as
// string literals do.
MenuItemSpec item(const char* name, const char* caption, const char* shortcut, const char* hint,
                  bool disabled = false) {
    return {ItemKind::Command, name, caption, shortcut, hint, disabled, false};
}

// Takes no shortcut; a checkable entry that needs one gets it afterwards, as Output does in
// buildMenus().
MenuItemSpec check(const char* name, const char* caption, const char* hint) {
    return {ItemKind::Command, name, caption, "", hint, false, true};
}

// The member defaults make the remaining strings empty rather than null, so code that walks the
// list can read them for this kind too.
MenuItemSpec separator() {
    return {ItemKind::Separator};
}

// The entries after this one belong to the submenu until submenuEnd(), so a call needs that
// partner later in the same list.
MenuItemSpec submenu(const char* name, const char* caption, const char* shortcut,
                     const char* hint) {
    return {ItemKind::Submenu, name, caption, shortcut, hint};
}

MenuItemSpec submenuEnd() {
    return {ItemKind::SubmenuEnd};
}

// The three arrays are parallel: index 0 gives KeysF2Item, F2 and the F2 hint, index 10 gives
// those of F12. F1 is not among them; the Topic Search item has it as its shortcut.
std::vector<MenuItemSpec> functionKeyItems() {
    static const char* const names[] = {"KeysF2Item",  "KeysF3Item",  "KeysF4Item", "KeysF5Item",
                                        "KeysF6Item",  "KeysF7Item",  "KeysF8Item", "KeysF9Item",
                                        "KeysF10Item", "KeysF11Item", "KeysF12Item"};
    static const char* const keys[] = {"F2", "F3", "F4",  "F5",  "F6", "F7",
                                       "F8", "F9", "F10", "F11", "F12"};
    static const char* const hints[] = {"F2|Shortcut key to excute the function (F2)",
                                        "F3|Shortcut key to excute the function (F3)",
                                        "F4|Shortcut key to excute the function (F4)",
                                        "F5|Shortcut key to excute the function (F5)",
                                        "F6|Shortcut key to excute the function (F6)",
                                        "F7|Shortcut key to excute the function (F7)",
                                        "F8|Shortcut key to excute the function (F8)",
                                        "F9|Shortcut key to excute the function (F9)",
                                        "F10|Shortcut key to excute the function (F10)",
                                        "F11|Shortcut key to excute the function (F11)",
                                        "F12|Shortcut key to excute the function (F12)"};
    std::vector<MenuItemSpec> items;
    items.reserve(std::size(names));
    // The bound is written out, so it has to change together with the arrays: a larger number
    // reads past their end, a smaller one drops the last keys.
    for (int i = 0; i < 11; ++i)
        items.push_back(item(names[i], "Function", keys[i], hints[i]));
    return items;
}

std::vector<MenuSpec> buildMenus() {
    std::vector<MenuSpec> menus;
    // A trailing true marks an item as disabled at start: Save, Save As and Close All have it,
    // while New, Open and Close do not.
    menus.push_back(
        {"FileMenu",
         "&File",
         "File related commands",
         {item("FileNewItem", "&New...", "Ctrl+N", "New|Creates a new document"),
          item("FileOpenItem", "&Open...", "Ctrl+O", "Open|Opens a document"), separator(),
          item("FileSaveItem", "&Save", "Ctrl+S", "Save|Saves current document", true),
          item("FileSaveAsItem", "Save &As...", "",
               "Save As|Saves current document with a new name", true),
          item("FileCloseItem", "C&lose", "", "Close|Closes current document"),
          item("FileCloseAllItem", "Close All", "", "Close|Closes all the documents", true),
          separator(),
          item("FilePageSetupItem", "Page Set&up...", "",
               "Page Setup|Changes the page layout settings"),
          item("FilePrintItem", "&Print", "Ctrl+P",
               "Print|Prints all or part of the current document"),
          separator(),
          item("FileExitItem", "E&xit", "",
               "Exit|Quits the application; prompts to save documents")}});
    // The hints of Go To Line Number and Paren Matching contain no bar, so shortHint() and
    // longHint() both return their full text.
    menus.push_back(
        {"EditMenu",
         "&Edit",
         "Edit commands",
         {item("EditUndoItem", "&Undo", "Ctrl+Z", "Undo|Undoes the last action"),
          item("EditRedoItem", "&Redo", "Ctrl+Y", "Redo|Redoes the previous undone action", true),
          separator(),
          item("EditCutItem", "Cu&t", "Ctrl+X",
               "Cut|Cuts the selection and puts it on the Clipboard"),
          item("EditCopyItem", "&Copy", "Ctrl+C",
               "Copy|Copies the selection and puts it on the Clipboard"),
          item("EditPasteItem", "&Paste", "Ctrl+V",
               "Paste|Inserts the Clipboard contents at the insertion point"),
          item("EditDeleteItem", "&Delete", "Ctrl+Del", "Delete|Deletes the selection"),
          separator(),
          item("EditSelectAllItem", "Select &All", "Ctrl+A",
               "Select All|Selects the entire document"),
          separator(),
          item("EditFindItem", "&Find...", "Ctrl+F", "Find|Finds the specified text", true),
          item("EditReplaceItem", "R&eplace...", "Ctrl+H",
               "Replace|Replaces the specified text with different text", true),
          item("EditGoToItem", "&Go To Line Number...", "Ctrl+G", "Moves to a specified line",
               true),
          separator(),
          check("ParenMatchingItem", "Paren Matching",
                "Enables/Disables the paren matching function")}});
    // This menu grows in its own vector because a loop adds the function keys in the middle. The
    // submenu opens at index 4, the eleven keys take 5 to 15 and the closing entry is 16.
    std::vector<MenuItemSpec> process = {
        item("ProcessLoadItem", "&Load", "Ctrl+L", "Load|Loads the current document", true),
        item("ProcessReplayItem", "&Replay", "Ctrl+R", "Replay|Replays the sound"),
        item("ProcessInfoItem", "&Info", "Ctrl+I", "Info|Shows the system status"),
        item("ProcessSPlotItem", "S&-Plot", "Ctrl+-", "S-Plot|Plot the signal"),
        submenu("ProcessFuncKeysItem", "Function &Keys", "Ctrl+K",
                "Function Keys|Shortcut keys to excute special named functions")};
    for (const MenuItemSpec& key : functionKeyItems())
        process.push_back(key);
    // Ends the bracket, so that Break and the items after it belong to the Process menu itself and
    // not to Function Keys.
    process.push_back(submenuEnd());
    process.push_back(separator());
    process.push_back(
        item("ProcessBreakItem", "&Break", "Ctrl+B", "Break|Breaks the current process"));
    process.push_back(item("ProcessContinueItem", "&Continue", "Ctrl+E",
                           "Continue|Continues current breaked process"));
    process.push_back(item("ProcessTopItem", "&Top", "Ctrl+T", "Top|Jumps back to top level"));
    process.push_back(
        item("ProcessUpItem", "&Up", "Ctrl+U", "Up|Jumps back to previous break level"));
    process.push_back(separator());
    process.push_back(item("ProcessRestartItem", "Re&start Interpreter", "Ctrl+Shift+R",
                           "Restart Interpreter|Ends the interpreter and starts a new one"));
    menus.push_back({"ProcessMenu", "&Process", "Process Commands", process});
    menus.push_back(
        {"WindowMenu",
         "&Window",
         "Window related commands",
         {check("WindowOutputItem", "&Output", "Output|Views the output"),
          item("WindowClearOutputItem", "C&lear Output", "",
               "Clear Output|Clears the output window"),
          item("WindowSaveOutputItem", "&Save Output As...", "",
               "Save Output As|Saves the text of the output window to a file"),
          separator(),
          item("WindowTileItem", "Tile &Horizontally", "",
               "Tile Horizontally|Tiles all windows horizontally"),
          item("WindowTileVerticallyItem", "&Tile Vertically", "",
               "Tile Vertically|Tiles all windows vertically"),
          item("WindowCascadeItem", "&Cascade", "", "Cascade|Cascades all windows"),
          item("WindowMinimizeAllItem", "&Minimize All", "", "Minimize All|Minimizes all windows"),
          item("WindowArrangeAllItem", "&Arrange", "", "Arrange|Arranges all windows")}});
    // back() is the Window menu only until Help is pushed, and items[0] is Output only while it is
    // listed first. Moving either would give the shortcut to another item.
    menus.back().items[0].shortcut = "Alt+O";
    menus.push_back({"HelpMenu",
                     "&Help",
                     "Help topics",
                     {item("HelpContentsItem", "&Contents", "", "Displays the table of contents"),
                      item("HelpIndexItem", "&Topic Search", "F1", "Searches the related topic"),
                      item("HelpTipsItem", "&SorvIDE Tips", "", ""), separator(),
                      item("HelpAboutItem", "&About...", "",
                           "About|Displays program information, version number, and copyright")}});
    return menus;
}

// The second field of a button is the name of its menu item, so renaming an item in buildMenus()
// means renaming it here too. Hints are written out separately: the plot button says "Plot the
// data" where its menu item says "Plot the signal", so an edited menu hint does not reach the
// button.
std::vector<ToolBarSpec> buildToolBars() {
    std::vector<ToolBarSpec> bars = {
        {"FileSpeedBar",
         {{"SpeedButtonNew", "FileNewItem", "New|Creates a new document", "document-new"},
          {"SpeedButtonOpen", "FileOpenItem", "Open|Opens a document", "document-open"},
          {"SpeedButtonSave", "FileSaveItem", "Save|Saves current document", "document-save"}}},
        {"LoadSpeedBar",
         {{"SpeedButtonLoad", "ProcessLoadItem", "Load|Loads the current document", "go-next"},
          {"SpeedButtonSound", "ProcessReplayItem", "Replay|Replays the sound",
           "audio-volume-high"},
          {"SpeedButtonInfo", "ProcessInfoItem", "Info|Shows the system status",
           "dialog-information"},
          {"SpeedButtonPlot", "ProcessSPlotItem", "Plot|Plot the data", "plot"}}},
        {"ProcessSpeedBar",
         {{"SpeedButtonBreak", "ProcessBreakItem", "Break|Breaks the current process",
           "process-stop"},
          {"SpeedButtonContinue", "ProcessContinueItem",
           "Continue|Continues current breaked process", "media-playback-start"},
          {"SpeedButtonTop", "ProcessTopItem", "Top|Jumps back to top level", "go-top"},
          {"SpeedButtonUp", "ProcessUpItem", "Up|Jumps back to previous break level", "go-up"},
          {"SpeedButtonRestart", "ProcessRestartItem",
           "Restart Interpreter|Ends the interpreter and starts a new one", "view-refresh"}}}};
    ToolBarSpec keys{"FuncKeysSpeedBar", {}};
    static const char* const names[] = {"SpeedButtonF2",  "SpeedButtonF3", "SpeedButtonF4",
                                        "SpeedButtonF5",  "SpeedButtonF6", "SpeedButtonF7",
                                        "SpeedButtonF8",  "SpeedButtonF9", "SpeedButtonF10",
                                        "SpeedButtonF11", "SpeedButtonF12"};
    // Paired with names by position, so SpeedButtonF2 gets KeysF2Item, and names needs an entry
    // for every item. The vector is gone after the return, but the buttons keep pointers to string
    // literals, which last for the whole program.
    std::vector<MenuItemSpec> items = functionKeyItems();
    for (size_t i = 0; i < items.size(); ++i)
        keys.buttons.push_back({names[i], items[i].name, items[i].hint, ""});
    bars.push_back(keys);
    return bars;
}

} // namespace

// The table is built on the first call, which C++ guarantees happens once even with several
// threads. Later calls return the same object, so references into it stay valid.
const std::vector<MenuSpec>& mainMenuTable() {
    static const std::vector<MenuSpec> menus = buildMenus();
    return menus;
}

// Does not depend on mainMenuTable(), since the builder makes its own function key items; either
// table may be asked for first.
const std::vector<ToolBarSpec>& toolBarTable() {
    static const std::vector<ToolBarSpec> bars = buildToolBars();
    return bars;
}

// "Save|Saves current document" gives "Save".
QString shortHint(const QString& hint) {
    qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

// Only the first bar splits, so "A|B|C" gives "B|C" here and "A" in shortHint(). A bar at the very
// end gives an empty string.
QString longHint(const QString& hint) {
    qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

} // namespace sorvide::shell
