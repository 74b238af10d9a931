// A pop-up button: a menu of items (titles and tags) of which one is selected and shown. A press opens
// the menu in a window of its own (a child of the button's window) with the selected item over the
// button; choosing an item there (a click on it, a drag released on it, or the arrow keys and Return;
// tests call performClickOnItem) selects it and sends the button's action, once, to its target, or
// along the responder chain when it has none. Escape, a press elsewhere in the window or the button's
// losing the focus closes the menu unchanged. Drawn with cairo like every plain view.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/string.h"
#include "platform/views/view.h"

namespace platform
{

class Menu;
class MenuItem;
class Window;

class PopUpButton : public View
{
public:
    explicit PopUpButton(Rect frame = {});
    ~PopUpButton() override;

    const std::shared_ptr<Menu>& menu() const { return m_menu; }
    int numberOfItems() const;
    // Null outside 0 .. count - 1.
    MenuItem* itemAtIndex(int index) const;
    // Adds an item with the title and tag 0 (an item of the same title goes first: titles are unique
    // in a pop-up). The first item of an empty pop-up becomes the selected one.
    void addItemWithTitle(const String& title);
    void addItemsWithTitles(const std::vector<String>& titles);
    void insertItemWithTitle(const String& title, int index);
    void removeItemAtIndex(int index);
    void removeAllItems();

    // -1 when not found.
    int indexOfItemWithTag(int tag) const;
    int indexOfItemWithTitle(const String& title) const;
    int indexOfItem(const MenuItem* item) const;

    // The selected item; null (index -1) when none is.
    MenuItem* selectedItem() const;
    int indexOfSelectedItem() const;
    String titleOfSelectedItem() const;
    // An index outside the items (-1 among them) leaves no item selected.
    void selectItemAtIndex(int index);
    void selectItem(const MenuItem* item);
    void selectItemWithTitle(const String& title);
    // The tag of the selected item; 0 when none is selected.
    int tagOfSelectedItem() const override;
    // Selects the item with the tag; false (the selection kept) when no item has it.
    bool selectItemWithTag(int tag);

    Responder* target() const { return m_pTarget; }
    void setTarget(Responder* target) { m_pTarget = target; }
    const std::string& action() const { return m_action; }
    void setAction(const std::string& action) { m_action = action; }
    bool isEnabled() const { return m_bEnabled; }
    // Disabling closes an open menu.
    void setEnabled(bool enabled);

    // A user's choice: a disabled button or an item outside the menu does nothing (false); otherwise
    // the item is selected and the action sent with the button as sender. False when nobody took it.
    bool performClickOnItem(int index);

    // The open menu: shown while its window is (a child of the button's window). Opening needs an
    // enabled button in a window and at least one item; the selected item starts highlighted.
    bool isMenuOpen() const { return m_menuWindow != nullptr; }
    void openMenu();
    void closeMenu();
    Window* menuWindow() const { return m_menuWindow.get(); }
    // The item the open menu highlights (Return chooses it); -1 for none or a closed menu.
    int highlightedIndex() const { return isMenuOpen() ? m_highlighted : -1; }
    void highlightItemAtIndex(int index);
    // The row of the open menu's window at a point in that window's base coordinates; -1 off the items.
    int indexOfItemAtMenuPoint(Point point) const;
    // Each row's place in the menu's window (base coordinates); empty for a closed menu.
    Rect rectOfItemInMenu(int index) const;

    bool acceptsFirstResponder() const override { return m_bEnabled; }
    bool resignFirstResponder() override;
    void viewWillMoveToWindow(Window* window) override;
    // A press opens the menu (or closes an open one); a drag onto an item and its release there
    // choose it, a release elsewhere off the button closes the menu.
    void mouseDown(const Event& event) override;
    void mouseDragged(const Event& event) override;
    void mouseUp(const Event& event) override;
    // Closed: Space and the arrows open the menu. Open: the arrows move the highlight over the usable
    // items, Return, Enter and Space choose the highlighted one, Escape closes.
    void keyDown(const Event& event) override;
    void drawRect(Rect dirtyRect) override;

private:
    // Chosen from the open menu: the menu closes, then the item is taken as performClickOnItem does.
    void chooseFromMenu(int index);
    // The next usable item from the index in the step's direction; -1 when there is none.
    int usableFrom(int index, int step) const;
    // The row of the menu's window under a point of this button's window, -1 when none.
    int indexUnderWindowPoint(Point locationInWindow) const;

    std::shared_ptr<Menu> m_menu;
    // Follows the item as others come and go; expired or gone from the menu: none selected.
    std::weak_ptr<MenuItem> m_selected;
    Responder* m_pTarget = nullptr;
    std::string m_action;
    std::unique_ptr<Window> m_menuWindow;
    // A menu closed by a click on itself stays, hidden, until the next opens or the button goes.
    std::unique_ptr<Window> m_retiredMenu;
    int m_highlighted = -1;
    bool m_bEnabled = true;
    bool m_bTracking = false;
    bool m_bDragged = false;
};

} // namespace platform

using NSPopUpButton = platform::PopUpButton;
