/*
 * Keeps a tree of menus and items, validates it, and turns choices and key presses into actions
 * sent to responders. A menu shares ownership of its items, while items and submenus point back
 * with plain pointers that insertion, removal and destruction have to keep in step. Changes of
 * structure climb to the topmost menu and reach the backend when that is the main menu. Validation
 * comes before a menu opens and before a key is matched, because both go by the enabled states it
 * sets.
 */
#include "platform/menus/menu.h"

#include <algorithm>
#include <utility>

#include "platform/application/backend.h"
#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "platform/views/responder.h"

namespace platform
{

namespace
{

std::function<void(Menu&)>& DeallocationHook()
{
    static std::function<void(Menu&)> hook;
    return hook;
}

std::shared_ptr<Menu>& MainMenu()
{
    static std::shared_ptr<Menu> menu;
    return menu;
}

// Menus being filled before they show: the menu bar is not rebuilt under an open menu.
int g_openingDepth = 0;

// Submenus validated inside their menu's validation; a menu that holds itself is walked this deep only.
constexpr int kMaxMenuDepth = 64;
// Shared by the nested update() calls of all menus; it is 0 again when the outermost returns.
int g_updateDepth = 0;

// The modifiers a key equivalent is told by.
constexpr unsigned kKeyEquivalentModifiers =
    kCommandKeyMask | kShiftKeyMask | kAlternateKeyMask | kControlKeyMask;

// A capital letter stands for Shift with the letter, in an item's key as in a typed one.
std::pair<std::u16string, unsigned> FoldedKey(const String& key, unsigned modifiers)
{
    std::u16string units = key.units();
    modifiers &= kKeyEquivalentModifiers;
    // "S" with Command and "s" with Command and Shift both become "s" with Command and Shift, so
    // they compare equal. Longer keys and letters outside A to Z stay as they are.
    if (units.size() == 1 && units[0] >= u'A' && units[0] <= u'Z')
    {
        units[0] = static_cast<char16_t>(units[0] - u'A' + u'a');
        modifiers |= kShiftKeyMask;
    }
    return {units, modifiers};
}

ContextMenuPresenter& Presenter()
{
    static ContextMenuPresenter presenter;
    return presenter;
}

} // namespace

MenuItem::MenuItem(const String& title, const std::string& action, const String& keyEquivalent)
    : m_title(title), m_action(action), m_keyEquivalent(keyEquivalent)
{
}

std::shared_ptr<MenuItem> MenuItem::separatorItem()
{
    auto item = std::make_shared<MenuItem>(String(), std::string(), String());
    item->m_bSeparator = true;
    // A disabled item is refused by performActionForItemAtIndex, and update() leaves a separator
    // without a submenu as it is.
    item->m_bEnabled = false;
    return item;
}

std::shared_ptr<Menu> Menu::create(const String& title)
{
    std::shared_ptr<Menu> menu(new Menu);
    menu->m_title = title;
    return menu;
}

Menu::~Menu()
{
    // Both hooks run while the items are still attached, so they can look through the menu.
    if (m_willDeallocate)
        m_willDeallocate(*this);
    if (DeallocationHook())
        DeallocationHook()(*this);
    // Items and submenus may live on through other references, so their pointers to this menu are
    // cleared. A submenu since attached elsewhere names another supermenu and is left alone.
    for (const std::shared_ptr<MenuItem>& item : m_items)
    {
        item->m_pMenu = nullptr;
        if (item->m_submenu && item->m_submenu->m_pSupermenu == this)
            item->m_submenu->m_pSupermenu = nullptr;
    }
}

void Menu::setDeallocationHook(std::function<void(Menu&)> hook)
{
    DeallocationHook() = std::move(hook);
}

MenuItem* Menu::itemAtIndex(int index) const
{
    // An index out of range gives null, so the -1 of a failed search can be passed straight in, as
    // itemWithTag and itemWithTitle do.
    return index >= 0 && index < numberOfItems() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

bool Menu::insertItem(const std::shared_ptr<MenuItem>& item, int index)
{
    // An index equal to the count appends. An item that already belongs to a menu is refused, not
    // moved: remove it there first.
    if (!item || item->m_pMenu != nullptr || index < 0 || index > numberOfItems())
        return false;
    item->m_pMenu = this;
    if (item->m_submenu)
        item->m_submenu->m_pSupermenu = this;
    m_items.insert(m_items.begin() + index, item);
    structureChanged();
    return true;
}

std::shared_ptr<MenuItem> Menu::insertItemWithTitle(const String& title, const std::string& action,
                                                    const String& keyEquivalent, int index)
{
    auto item = std::make_shared<MenuItem>(title, action, keyEquivalent);
    return insertItem(item, index) ? item : nullptr;
}

std::shared_ptr<MenuItem> Menu::addItemWithTitle(const String& title, const std::string& action,
                                                 const String& keyEquivalent)
{
    return insertItemWithTitle(title, action, keyEquivalent, numberOfItems());
}

void Menu::removeItemAtIndex(int index)
{
    if (index < 0 || index >= numberOfItems())
        return;
    // The item may hold the last reference to a submenu whose hook looks at this menu: detach first.
    std::shared_ptr<MenuItem> item = m_items[static_cast<size_t>(index)];
    m_items.erase(m_items.begin() + index);
    // Without an owner the item can be inserted again, here or in another menu.
    item->m_pMenu = nullptr;
    if (item->m_submenu && item->m_submenu->m_pSupermenu == this)
        item->m_submenu->m_pSupermenu = nullptr;
    structureChanged();
}

void Menu::removeItem(MenuItem* item)
{
    // An item that is not in this menu gives -1, which removeItemAtIndex ignores.
    removeItemAtIndex(indexOfItem(item));
}

void Menu::removeAllItems()
{
    // Goes from the end so that no remaining item has to shift. Each removal reports a change of
    // its own.
    while (!m_items.empty())
        removeItemAtIndex(numberOfItems() - 1);
}

int Menu::indexOfItem(const MenuItem* item) const
{
    for (int i = 0; i < numberOfItems(); ++i)
    {
        if (m_items[static_cast<size_t>(i)].get() == item)
            return i;
    }
    return -1;
}

int Menu::indexOfItemWithTag(int tag) const
{
    for (int i = 0; i < numberOfItems(); ++i)
    {
        if (m_items[static_cast<size_t>(i)]->tag() == tag)
            return i;
    }
    return -1;
}

int Menu::indexOfItemWithTitle(const String& title) const
{
    for (int i = 0; i < numberOfItems(); ++i)
    {
        if (m_items[static_cast<size_t>(i)]->title() == title)
            return i;
    }
    return -1;
}

int Menu::indexOfItemWithTarget(const Responder* target, const std::string& action) const
{
    for (int i = 0; i < numberOfItems(); ++i)
    {
        const MenuItem& item = *m_items[static_cast<size_t>(i)];
        // A null target finds items that have none, and an empty action leaves the action out of
        // the comparison.
        if (item.target() == target && (action.empty() || item.action() == action))
            return i;
    }
    return -1;
}

int Menu::indexOfItemWithSubmenu(const Menu* submenu) const
{
    for (int i = 0; i < numberOfItems(); ++i)
    {
        // A null submenu finds the first item without one.
        if (m_items[static_cast<size_t>(i)]->submenu().get() == submenu)
            return i;
    }
    return -1;
}

MenuItem* Menu::itemWithTag(int tag) const
{
    return itemAtIndex(indexOfItemWithTag(tag));
}

MenuItem* Menu::itemWithTitle(const String& title) const
{
    return itemAtIndex(indexOfItemWithTitle(title));
}

void Menu::setSubmenu(const std::shared_ptr<Menu>& submenu, MenuItem* item)
{
    // The item has to be in this menu already, since the submenu's pointer back is set to this
    // menu.
    if (item == nullptr || item->m_pMenu != this)
        return;
    // The old submenu is let go before the new one is attached, so setting the same one again ends
    // with its pointer in place.
    if (item->m_submenu && item->m_submenu->m_pSupermenu == this)
        item->m_submenu->m_pSupermenu = nullptr;
    item->m_submenu = submenu;
    if (submenu)
        submenu->m_pSupermenu = this;
    structureChanged();
}

void Menu::structureChanged()
{
    // Changes a delegate makes while it fills a menu are not reported, nor is anything before a
    // main menu is set.
    if (g_openingDepth > 0 || MainMenu() == nullptr)
        return;
    // A chain of supermenus that loops is walked once.
    const Menu* root = this;
    for (int depth = 0; root->m_pSupermenu != nullptr && depth < 64; ++depth)
        root = root->m_pSupermenu;
    // Context menus and menus not attached to the bar have another root, and their changes stay
    // unreported.
    if (root == MainMenu().get())
        backend().mainMenuChanged(MainMenu());
}

void Menu::update()
{
    // Without automatic enabling, the states set by hand stay, and the submenus are not walked
    // from here either.
    if (!m_bAutoenables)
        return;
    for (const std::shared_ptr<MenuItem>& item : m_items)
    {
        if (item->hasSubmenu())
        {
            // An item that only opens its menu has nothing to send: it is live while the menu has a
            // live item. A menu its delegate fills as it opens counts as live, its filling is not known yet.
            Menu& submenu = *item->submenu();
            if (g_updateDepth >= kMaxMenuDepth)
            {
                // At the depth limit the item is disabled without looking further, which ends the
                // walk through a menu that contains itself.
                item->setEnabled(false);
                continue;
            }
            ++g_updateDepth;
            // The submenu is validated first, because the loop below reads the states this call
            // sets.
            submenu.update();
            --g_updateDepth;
            bool live = submenu.m_pDelegate != nullptr;
            for (const std::shared_ptr<MenuItem>& inner : submenu.m_items)
                live = live || (!inner->isSeparatorItem() && inner->isEnabled());
            item->setEnabled(live);
            continue;
        }
        // An item without an action keeps the state its owner gave it.
        if (item->isSeparatorItem() || item->action().empty())
            continue;
        // Two conditions make an item live: some responder takes the action, and that responder
        // agrees when asked about this item.
        Responder* receiver = targetForAction(item->action(), item->target());
        item->setEnabled(receiver != nullptr && receiver->validateMenuItem(*item));
    }
}

void Menu::menuWillOpen()
{
    // A count, not a flag: a menu opened while another is being filled does not end the silence
    // early.
    ++g_openingDepth;
    if (m_pDelegate != nullptr)
        m_pDelegate->menuNeedsUpdate(*this);
    // Comes after the delegate, so that the items it has just added are validated too.
    update();
    --g_openingDepth;
}

bool Menu::performActionForItemAtIndex(int index)
{
    MenuItem* item = itemAtIndex(index);
    if (item == nullptr || !item->isEnabled() || item->action().empty())
        return false;
    // The item may be removed by its own action: keep it alive for the call.
    std::shared_ptr<MenuItem> keep = m_items[static_cast<size_t>(index)];
    // Observers hear of the choice before the action runs. They get a plain pointer to the item,
    // which keep holds valid even if one of them removes it from the menu.
    NotificationCenter::defaultCenter().postNotificationName(notification::kMenuWillSendAction, this,
                                                             {{kMenuItemKey, keep.get()}});
    return sendAction(keep->action(), keep->target(), keep.get());
}

bool Menu::performKeyEquivalent(const String& key, unsigned modifiers)
{
    if (key.length() == 0)
        return false;
    const std::pair<std::u16string, unsigned> typed = FoldedKey(key, modifiers);
    // States may be out of date since the menu was last open, and a disabled item must not answer
    // its key.
    update();
    for (int i = 0; i < numberOfItems(); ++i)
    {
        const std::shared_ptr<MenuItem> item = m_items[static_cast<size_t>(i)];
        if (item->hasSubmenu())
        {
            std::shared_ptr<Menu> submenu = item->submenu();
            // The key goes down as typed; the submenu folds it and validates itself again.
            // Submenus are searched at their place in the order, so an earlier one wins over a
            // later item with the same key.
            if (submenu->performKeyEquivalent(key, modifiers))
                return true;
            continue;
        }
        // A disabled item with the right key is passed over, so a later one with the same key can
        // still answer.
        if (!item->keyEquivalent().empty() &&
            FoldedKey(item->keyEquivalent(), item->keyEquivalentModifierMask()) == typed && item->isEnabled())
            return performActionForItemAtIndex(i);
    }
    return false;
}

std::shared_ptr<Menu> mainMenu()
{
    return MainMenu();
}

void setMainMenu(const std::shared_ptr<Menu>& menu)
{
    // Stored before the backend is told, so mainMenu() already returns the new menu during that
    // call.
    MainMenu() = menu;
    // The windows' menu bars follow.
    backend().mainMenuChanged(menu);
}

void setContextMenuPresenter(ContextMenuPresenter presenter)
{
    // An empty presenter hands context menus back to the backend.
    Presenter() = std::move(presenter);
}

bool popUpContextMenu(const std::shared_ptr<Menu>& menu, void* view)
{
    if (!menu)
        return false;
    // Without a presenter of the window's, the backend shows the menu at the pointer (headless: not).
    return Presenter() ? Presenter()(menu, view) : backend().popUpContextMenu(menu, view);
}

} // namespace platform
