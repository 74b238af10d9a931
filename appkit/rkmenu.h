// Commands in platform menus. An item added for a command targets a wrapper that runs the command
// and asks it whether the item is enabled and checked; the item keeps the wrapper, and the wrapper
// the caller's reference to the command. An RKMenu lets go of its items' wrappers, its submenus'
// included, as it goes away.
#pragma once

#include <memory>
#include <string>

#include "platform/menus/menu.h"
#include "platform/views/responder.h"

namespace tavrel::ui
{
class Command;
}

namespace appkit
{

class RKCommandWrapper : public platform::Responder
{
public:
    // Takes over the caller's reference (no AddRef).
    explicit RKCommandWrapper(tavrel::ui::Command* command) : m_command(command) {}
    // Gives the reference back.
    ~RKCommandWrapper() override;
    static std::shared_ptr<RKCommandWrapper> wrapperWithCommand(tavrel::ui::Command* command);

    tavrel::ui::Command* command() const { return m_command; }
    void invokeCommand(void* sender);
    const platform::ActionTable* actionTable() const override;
    // Checked for state bit 8; disabled for bit 1 or 2, else as the item was.
    bool validateMenuItem(platform::MenuItem& item) override;

private:
    tavrel::ui::Command* m_command;
    // Whether the item is off because of this command: menus keep the last answer as the item's
    // state, and a command that becomes available again must bring its item back.
    bool m_bDisabledItem = false;
};

// Adds an item with the title and no key equivalent that runs the command; the item keeps the
// wrapper, which takes the caller's reference.
std::shared_ptr<platform::MenuItem> addItemWithTitle(platform::Menu& menu, const platform::String& title,
                                                     tavrel::ui::Command* command);
// Lets every item of the menu and its submenus drop what it keeps (its command wrapper).
void ReleaseRepresentedObjectsOnMenu(platform::Menu& menu);

// Menus that release their command wrappers as they go.
class RKMenu
{
public:
    static std::shared_ptr<platform::Menu> create(const platform::String& title = platform::String());
};

} // namespace appkit
