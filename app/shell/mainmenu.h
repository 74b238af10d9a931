// The application's main menu, built from one table: File (ending with Quit), Edit (with the item
// menu), View, Camera, Window (listing the document windows after its own items) and Help (ending with
// About), as Linux desktops place them; "Plugins" goes before the last menu and "Debug" is
// appended while the debug menu is shown. Items carry the actions and tags (command ids) of the
// command table; the application delegate's own actions are sent to the delegate directly, the
// others go along the responder chain (the model window's controller and its document).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform
{
class Menu;
class Responder;
} // namespace platform

// Tags of the main menu's items that hold the menus.
enum
{
    kFileMenuTag = 1,
    kEditMenuTag = 2,
    kViewMenuTag = 3,
    kCameraMenuTag = 4,
    kPluginsMenuTag = 100,
    // The item of the Edit menu whose submenu the selection fills.
    kEditItemMenuTag = 21531,
};

// One row of the table: an item, a separator (empty title and action) or a menu (its items).
struct MainMenuEntry
{
    std::string title;
    std::string action;
    int tag = 0;
    // The key equivalent, lower case; empty for none. Command shows as Ctrl on Linux.
    std::string key;
    // The platform's key masks (platform/views/event.h); with a key, the Command mask but for the
    // Delete key, which the window gives the menu only when no view took it.
    unsigned modifiers = 0;
    // Sent to the application delegate rather than along the responder chain.
    bool toDelegate = false;
    std::vector<MainMenuEntry> items;

    bool isSeparator() const { return title.empty() && action.empty(); }
};

// The menus of the main menu in their order (without "Plugins" and "Debug").
const std::vector<MainMenuEntry>& MainMenuTable();
// A new main menu from the table with "Plugins" before the last menu; the delegate's items target
// the delegate (null: they go along the chain as well).
std::shared_ptr<platform::Menu> BuildMainMenu(platform::Responder* delegate);
// Builds the main menu, makes it the application's, and appends "Debug" when the debug menu is
// shown. Answers the menu.
std::shared_ptr<platform::Menu> InstallMainMenu(platform::Responder* delegate);
// The submenu of the main menu's item with the tag; null without a main menu or such an item.
std::shared_ptr<platform::Menu> MainMenuSubmenu(int tag);
// The "Plugins" menu of the main menu; null without one.
std::shared_ptr<platform::Menu> PluginsMenu();
