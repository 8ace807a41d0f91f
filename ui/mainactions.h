#pragma once
// The main window's command vocabulary as data: every action with its component name (the key
// of the rights table), caption, category, the menu it sits in and its Tag. The window builds
// its QActions and menus from this, the rights engine and the tests read it.

#include <vector>

namespace vb {

struct MainActionDef {
    const char *name;
    const char *caption;
    const char *category;
    // The submenu action (or plain submenu) the action is an item of; empty: on no menu, or a
    // top-level menu itself.
    const char *menu;
    int tag;
};

// Submenus that are not actions (names starting si_): rights do not reach them, year rules do.
struct MainMenuDef {
    const char *name;
    const char *caption;
    const char *menu;
};

const std::vector<MainActionDef> &MainActionDefs();
const std::vector<MainMenuDef> &MainMenuDefs();

} // namespace vb
