#pragma once

#include <QString>
#include <vector>

namespace sorvide::shell {

// The command tables: one entry per menu item or tool-bar button. The main
// window builds its menus, tool bars and their start-up enabling from them.

enum class ItemKind { Command, Separator, Submenu, SubmenuEnd };

struct MenuItemSpec {
    ItemKind kind = ItemKind::Command;
    const char* name = "";
    const char* caption = "";
    const char* shortcut = "";
    const char* hint = "";
    bool disabledAtStart = false;
    bool checkable = false;
};

struct MenuSpec {
    const char* name;
    const char* caption;
    const char* hint;
    std::vector<MenuItemSpec> items;
};

struct ToolButtonSpec {
    const char* name;
    const char* action; // the menu item it shares its command with
    const char* hint;
    const char* icon; // icon theme name; "" for the function keys, which show their name
};

struct ToolBarSpec {
    const char* name;
    std::vector<ToolButtonSpec> buttons;
};

const std::vector<MenuSpec>& mainMenuTable();
const std::vector<ToolBarSpec>& toolBarTable();

// "Tip|Long hint" split into its two parts; a hint without a bar serves as both.
QString shortHint(const QString& hint);
QString longHint(const QString& hint);

} // namespace sorvide::shell
