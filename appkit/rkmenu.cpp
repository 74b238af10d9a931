/*
 * Puts commands behind platform menu items. One wrapper serves as an item's target and as its
 * represented object, so choosing the item reaches Invoke through the action table, and validation
 * reaches GetState. The target is given as a plain pointer while the represented object is the
 * shared pointer that keeps the wrapper alive, so teardown clears the target and action before it
 * drops the object.
 */
#include "appkit/rkmenu.h"

#include "appkit/uicommand.h"
#include "platform/views/platformselectors.h"

namespace appkit
{

RKCommandWrapper::~RKCommandWrapper()
{
    if (m_command != nullptr)
        m_command->Release();
}

std::shared_ptr<RKCommandWrapper> RKCommandWrapper::wrapperWithCommand(tavrel::ui::Command* command)
{
    return std::make_shared<RKCommandWrapper>(command);
}

void RKCommandWrapper::invokeCommand(void*)
{
    if (m_command != nullptr)
        m_command->Invoke();
}

const platform::ActionTable* RKCommandWrapper::actionTable() const
{
    static const platform::ActionTable table = {
        {platform::selector::kInvokeCommand, platform::Action<&RKCommandWrapper::invokeCommand>},
    };
    return &table;
}

bool RKCommandWrapper::validateMenuItem(platform::MenuItem& item)
{
    // The item may be off only because the last validation here said so; the flag undoes that.
    // After a disabled answer the flag is true, so enabled is true and clear state bits bring the
    // item back. With the flag false, an item that is off stays off.
    const bool enabled = item.isEnabled() || m_bDisabledItem;
    if (m_command == nullptr)
        return enabled;
    const unsigned long state = m_command->GetState();
    item.setState((state & tavrel::ui::kCommandChecked) != 0 ? platform::kOnState : platform::kOffState);
    m_bDisabledItem = (state & (tavrel::ui::kCommandDisabled | tavrel::ui::kCommandUnavailable)) != 0;
    return m_bDisabledItem ? false : enabled;
}

std::shared_ptr<platform::MenuItem> addItemWithTitle(platform::Menu& menu, const platform::String& title,
                                                     tavrel::ui::Command* command)
{
    std::shared_ptr<platform::MenuItem> item =
        menu.addItemWithTitle(title, platform::selector::kInvokeCommand, platform::String());
    std::shared_ptr<RKCommandWrapper> wrapper = RKCommandWrapper::wrapperWithCommand(command);
    // The pointer must be read before the move on the next step, which leaves wrapper empty.
    item->setTarget(wrapper.get());
    item->setRepresentedObject(std::move(wrapper));
    return item;
}

void ReleaseRepresentedObjectsOnMenu(platform::Menu& menu)
{
    for (const std::shared_ptr<platform::MenuItem>& item : menu.itemArray())
    {
        if (item->hasSubmenu())
            ReleaseRepresentedObjectsOnMenu(*item->submenu());
        // An item that outlives its menu must not send its action to a freed wrapper, nor along the
        // responder chain in its place.
        if (item->target() != nullptr && item->target() == item->representedObject().get())
        {
            item->setTarget(nullptr);
            item->setAction(std::string());
        }
        item->setRepresentedObject(nullptr);
    }
}

std::shared_ptr<platform::Menu> RKMenu::create(const platform::String& title)
{
    std::shared_ptr<platform::Menu> menu = platform::Menu::create(title);
    // The hook gets the menu as an argument and captures nothing; a captured shared pointer would
    // make the menu keep itself alive.
    menu->setWillDeallocate([](platform::Menu& m) { ReleaseRepresentedObjectsOnMenu(m); });
    return menu;
}

} // namespace appkit
