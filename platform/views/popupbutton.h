// A pop-up button: a menu of items (titles and tags) of which one is selected and shown. Choosing an
// item (a click steps to the next item, the arrow keys step either way, tests call performClickOnItem)
// selects it and sends the button's action to its target, or along the responder chain when it has
// none. Drawn with cairo like every plain view.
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
    void setEnabled(bool enabled) { m_bEnabled = enabled; }

    // A user's choice: a disabled button or an item outside the menu does nothing (false); otherwise
    // the item is selected and the action sent with the button as sender. False when nobody took it.
    bool performClickOnItem(int index);

    bool acceptsFirstResponder() const override { return m_bEnabled; }
    // A click released inside chooses the next enabled item, wrapping after the last.
    void mouseDown(const Event& event) override;
    void mouseUp(const Event& event) override;
    // Up and down arrows choose the item before and after the selected one.
    void keyDown(const Event& event) override;
    void drawRect(Rect dirtyRect) override;

private:
    void choose(int index);

    std::shared_ptr<Menu> m_menu;
    // Follows the item as others come and go; expired or gone from the menu: none selected.
    std::weak_ptr<MenuItem> m_selected;
    Responder* m_pTarget = nullptr;
    std::string m_action;
    bool m_bEnabled = true;
    bool m_bTracking = false;
};

} // namespace platform

using NSPopUpButton = platform::PopUpButton;
