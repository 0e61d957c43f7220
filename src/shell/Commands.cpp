#include "Commands.h"

namespace {

MenuItemSpec Item(const char* name, const char* caption, const char* shortcut, const char* hint,
                  bool disabled = false) {
    return {ItemKind::Command, name, caption, shortcut, hint, disabled, false};
}

MenuItemSpec Check(const char* name, const char* caption, const char* hint) {
    return {ItemKind::Command, name, caption, "", hint, false, true};
}

MenuItemSpec Separator() {
    return {ItemKind::Separator};
}

MenuItemSpec Submenu(const char* name, const char* caption, const char* shortcut,
                     const char* hint) {
    return {ItemKind::Submenu, name, caption, shortcut, hint};
}

MenuItemSpec SubmenuEnd() {
    return {ItemKind::SubmenuEnd};
}

std::vector<MenuItemSpec> FunctionKeyItems() {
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
    for (int i = 0; i < 11; ++i)
        items.push_back(Item(names[i], "Function", keys[i], hints[i]));
    return items;
}

std::vector<MenuSpec> BuildMenus() {
    std::vector<MenuSpec> menus;
    menus.push_back(
        {"FileMenu",
         "&File",
         "File related commands",
         {Item("FileNewItem", "&New...", "Ctrl+N", "New|Creates a new document"),
          Item("FileOpenItem", "&Open...", "Ctrl+O", "Open|Opens a document"), Separator(),
          Item("FileSaveItem", "&Save", "Ctrl+S", "Save|Saves current document", true),
          Item("FileSaveAsItem", "Save &As...", "",
               "Save As|Saves current document with a new name", true),
          Item("FileCloseItem", "C&lose", "", "Close|Closes current document"),
          Item("FileCloseAllItem", "Close All", "", "Close|Closes all the documents", true),
          Separator(),
          Item("FilePageSetupItem", "Page Set&up...", "",
               "Page Setup|Changes the page layout settings"),
          Item("FilePrintItem", "&Print", "Ctrl+P",
               "Print|Prints all or part of the current document"),
          Separator(),
          Item("FileExitItem", "E&xit", "",
               "Exit|Quits the application; prompts to save documents")}});
    menus.push_back(
        {"EditMenu",
         "&Edit",
         "Edit commands",
         {Item("EditUndoItem", "&Undo", "Ctrl+Z", "Undo|Undoes the last action"),
          Item("EditRedoItem", "&Redo", "Ctrl+Y", "Redo|Redoes the previous undone action", true),
          Separator(),
          Item("EditCutItem", "Cu&t", "Ctrl+X",
               "Cut|Cuts the selection and puts it on the Clipboard"),
          Item("EditCopyItem", "&Copy", "Ctrl+C",
               "Copy|Copies the selection and puts it on the Clipboard"),
          Item("EditPasteItem", "&Paste", "Ctrl+V",
               "Paste|Inserts the Clipboard contents at the insertion point"),
          Item("EditDeleteItem", "&Delete", "Ctrl+Del", "Delete|Deletes the selection"),
          Separator(),
          Item("EditSelectAllItem", "Select &All", "Ctrl+A",
               "Select All|Selects the entire document"),
          Separator(),
          Item("EditFindItem", "&Find...", "Ctrl+F", "Find|Finds the specified text", true),
          Item("EditReplaceItem", "R&eplace...", "Ctrl+H",
               "Replace|Replaces the specified text with different text", true),
          Item("EditGoToItem", "&Go To Line Number...", "Ctrl+G", "Moves to a specified line",
               true),
          Separator(),
          Check("ParenMatchingItem", "Paren Matching",
                "Enables/Disables the paren matching function")}});
    std::vector<MenuItemSpec> process = {
        Item("ProcessLoadItem", "&Load", "Ctrl+L", "Load|Loads the current document", true),
        Item("ProcessReplayItem", "&Replay", "Ctrl+R", "Replay|Replays the sound"),
        Item("ProcessInfoItem", "&Info", "Ctrl+I", "Info|Shows the system status"),
        Item("ProcessSPlotItem", "S&-Plot", "Ctrl+-", "S-Plot|Plot the signal"),
        Submenu("ProcessFuncKeysItem", "Function &Keys", "Ctrl+K",
                "Function Keys|Shortcut keys to excute special named functions")};
    for (const MenuItemSpec& key : FunctionKeyItems())
        process.push_back(key);
    process.push_back(SubmenuEnd());
    process.push_back(Separator());
    process.push_back(
        Item("ProcessBreakItem", "&Break", "Ctrl+B", "Break|Breaks the current process"));
    process.push_back(Item("ProcessContinueItem", "&Continue", "Ctrl+E",
                           "Continue|Continues current breaked process"));
    process.push_back(Item("ProcessTopItem", "&Top", "Ctrl+T", "Top|Jumps back to top level"));
    process.push_back(
        Item("ProcessUpItem", "&Up", "Ctrl+U", "Up|Jumps back to previous break level"));
    menus.push_back({"ProcessMenu", "&Process", "Process Commands", process});
    menus.push_back(
        {"WindowMenu",
         "&Window",
         "Window related commands",
         {Check("WindowOutputItem", "&Output", "Output|Views the output"), Separator(),
          Item("WindowTileItem", "Tile &Horizontally", "",
               "Tile Horizontally|Tiles all windows horizontally"),
          Item("WindowTileVerticallyItem", "&Tile Vertically", "",
               "Tile Vertically|Tiles all windows vertically"),
          Item("WindowCascadeItem", "&Cascade", "", "Cascade|Cascades all windows"),
          Item("WindowMinimizeAllItem", "&Minimize All", "", "Minimize All|Minimizes all windows"),
          Item("WindowArrageAllItem", "&Arrange", "", "Arrange|Arranges all windows")}});
    menus.back().items[0].shortcut = "Alt+O";
    menus.push_back({"HelpMenu",
                     "&Help",
                     "Help topics",
                     {Item("HelpContentsItem", "&Contents", "", "Displays the table of contents"),
                      Item("HelpIndexItem", "&Topic Search", "F1", "Searches the related topic"),
                      Item("HelpTipsItem", "&SorvIDE Tips", "", ""), Separator(),
                      Item("HelpAboutItem", "&About...", "",
                           "About|Displays program information, version number, and copyright")}});
    return menus;
}

std::vector<ToolBarSpec> BuildToolBars() {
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
          {"SpeedButtonUp", "ProcessUpItem", "Up|Jumps back to previous break level", "go-up"}}}};
    ToolBarSpec keys{"FuncKeysSpeedBar", {}};
    static const char* const names[] = {"SpeedButtonF2",  "SpeedButtonF3", "SpeedButtonF4",
                                        "SpeedButtonF5",  "SpeedButtonF6", "SpeedButtonF7",
                                        "SpeedButtonF8",  "SpeedButtonF9", "SpeedButtonF10",
                                        "SpeedButtonF11", "SpeedButtonF12"};
    std::vector<MenuItemSpec> items = FunctionKeyItems();
    for (size_t i = 0; i < items.size(); ++i)
        keys.buttons.push_back({names[i], items[i].name, items[i].hint, ""});
    bars.push_back(keys);
    return bars;
}

} // namespace

const std::vector<MenuSpec>& MainMenuTable() {
    static const std::vector<MenuSpec> menus = BuildMenus();
    return menus;
}

const std::vector<ToolBarSpec>& ToolBarTable() {
    static const std::vector<ToolBarSpec> bars = BuildToolBars();
    return bars;
}

QString ShortHint(const QString& hint) {
    qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

QString LongHint(const QString& hint) {
    qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}
