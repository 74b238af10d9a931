// Menus as the application builds them in code: items with a title, a tag, an action (the selector
// text), a key equivalent with its modifiers, a state, an enabled flag and a submenu. Validation asks
// the responder chain: an item is enabled when some responder takes its action and lets it through
// validateMenuItem. Menus are shared: a submenu lives while its item or another holder keeps it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/string.h"
#include "platform/views/event.h"

namespace platform
{

class Menu;
class Responder;

// The key of the item (a MenuItem*) in the user information of notification::kMenuWillSendAction.
inline constexpr const char* kMenuItemKey = "MenuItem";

// Item states.
enum
{
    kMixedState = -1,
    kOffState = 0,
    kOnState = 1,
};

class MenuItem
{
public:
    MenuItem(const String& title, const std::string& action, const String& keyEquivalent);
    static std::shared_ptr<MenuItem> separatorItem();

    bool isSeparatorItem() const { return m_bSeparator; }
    const String& title() const { return m_title; }
    void setTitle(const String& title) { m_title = title; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // The item's own tag: an action method asks its sender this whether it is a control or an item.
    int tagOfSelectedItem() const { return m_tag; }
    // The selector text; empty for none.
    const std::string& action() const { return m_action; }
    void setAction(const std::string& action) { m_action = action; }
    // Null sends the action along the responder chain.
    Responder* target() const { return m_pTarget; }
    void setTarget(Responder* target) { m_pTarget = target; }
    const String& keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const String& key) { m_keyEquivalent = key; }
    unsigned keyEquivalentModifierMask() const { return m_modifiers; }
    void setKeyEquivalentModifierMask(unsigned mask) { m_modifiers = mask; }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    bool isEnabled() const { return m_bEnabled; }
    void setEnabled(bool enabled) { m_bEnabled = enabled; }
    bool hasSubmenu() const { return m_submenu != nullptr; }
    const std::shared_ptr<Menu>& submenu() const { return m_submenu; }
    // The menu that holds the item; null while it is in none.
    Menu* menu() const { return m_pMenu; }
    // An object the item keeps alive for its owner (null: none).
    const std::shared_ptr<void>& representedObject() const { return m_representedObject; }
    void setRepresentedObject(std::shared_ptr<void> object) { m_representedObject = std::move(object); }

private:
    friend class Menu;
    String m_title;
    std::string m_action;
    String m_keyEquivalent;
    unsigned m_modifiers = kCommandKeyMask;
    int m_tag = 0;
    int m_state = kOffState;
    bool m_bEnabled = true;
    bool m_bSeparator = false;
    Responder* m_pTarget = nullptr;
    std::shared_ptr<Menu> m_submenu;
    Menu* m_pMenu = nullptr;
    std::shared_ptr<void> m_representedObject;
};

// Told before a menu shows, so that it can fill the menu then.
class MenuDelegate
{
public:
    virtual ~MenuDelegate() = default;
    virtual void menuNeedsUpdate(Menu& menu) = 0;
};

class Menu
{
public:
    static std::shared_ptr<Menu> create(const String& title = String());
    // Runs the deallocation hook while the items are still there.
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    const String& title() const { return m_title; }
    void setTitle(const String& title) { m_title = title; }
    int numberOfItems() const { return static_cast<int>(m_items.size()); }
    // Null outside 0 .. count - 1.
    MenuItem* itemAtIndex(int index) const;
    const std::vector<std::shared_ptr<MenuItem>>& itemArray() const { return m_items; }

    // An item already in a menu, or an index outside 0 .. count, is refused (false).
    bool insertItem(const std::shared_ptr<MenuItem>& item, int index);
    bool addItem(const std::shared_ptr<MenuItem>& item) { return insertItem(item, numberOfItems()); }
    std::shared_ptr<MenuItem> insertItemWithTitle(const String& title, const std::string& action,
                                                  const String& keyEquivalent, int index);
    std::shared_ptr<MenuItem> addItemWithTitle(const String& title, const std::string& action,
                                               const String& keyEquivalent);
    void removeItemAtIndex(int index);
    void removeItem(MenuItem* item);
    void removeAllItems();

    // -1 when not found.
    int indexOfItem(const MenuItem* item) const;
    int indexOfItemWithTag(int tag) const;
    int indexOfItemWithTitle(const String& title) const;
    int indexOfItemWithTarget(const Responder* target, const std::string& action) const;
    int indexOfItemWithSubmenu(const Menu* submenu) const;
    MenuItem* itemWithTag(int tag) const;
    MenuItem* itemWithTitle(const String& title) const;

    // Attaches a submenu to an item of this menu (null detaches it).
    void setSubmenu(const std::shared_ptr<Menu>& submenu, MenuItem* item);
    Menu* supermenu() const { return m_pSupermenu; }

    bool autoenablesItems() const { return m_bAutoenables; }
    void setAutoenablesItems(bool autoenables) { m_bAutoenables = autoenables; }
    MenuDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(MenuDelegate* delegate) { m_pDelegate = delegate; }

    // Enables each item with an action by asking the responder chain (when items are auto-enabled); an
    // item with a submenu is enabled while that menu, validated too, has an enabled item or a delegate
    // that fills it as it opens.
    void update();
    // What happens before the menu shows: the delegate fills it, then it is validated.
    void menuWillOpen();
    // Sends the item's action when it is enabled (posting notification::kMenuWillSendAction first); false
    // otherwise or when nobody takes it.
    bool performActionForItemAtIndex(int index);
    // The enabled item of this menu or its submenus with that key and exactly those modifiers (Command,
    // Shift, Option, Control; a capital letter counts as Shift with the letter), after validation,
    // performed; false when none.
    bool performKeyEquivalent(const String& key, unsigned modifiers);

    // Called as every menu goes away (the application releases what its items hold).
    static void setDeallocationHook(std::function<void(Menu&)> hook);
    // Called as this menu goes away, before the hook of every menu, while the items are still there.
    void setWillDeallocate(std::function<void(Menu&)> action) { m_willDeallocate = std::move(action); }

private:
    Menu() = default;
    // Items came or went: the menu bars follow when this menu is part of the main menu.
    void structureChanged();

    String m_title;
    std::vector<std::shared_ptr<MenuItem>> m_items;
    Menu* m_pSupermenu = nullptr;
    MenuDelegate* m_pDelegate = nullptr;
    bool m_bAutoenables = true;
    std::function<void(Menu&)> m_willDeallocate;
};

// The application's main menu; null until one is set. Setting it (and adding or removing items of it or
// of its submenus, except while a menu is filled before it shows) shows it anew in the windows' menu bars.
std::shared_ptr<Menu> mainMenu();
void setMainMenu(const std::shared_ptr<Menu>& menu);

// ---- context menus
// The window controller that shows a view pops a menu up at the pointer; false when the view has no
// controller or the menu was not shown. Windows install the presenter; without one the display backend
// pops the menu up at the pointer itself, and headless nothing shows.
using ContextMenuPresenter = std::function<bool(const std::shared_ptr<Menu>& menu, void* view)>;
void setContextMenuPresenter(ContextMenuPresenter presenter);
bool popUpContextMenu(const std::shared_ptr<Menu>& menu, void* view);

} // namespace platform
