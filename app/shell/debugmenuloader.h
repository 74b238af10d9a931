// The developer menu: built by the nib "DebugMenu", appended to the main menu under "Debug" and
// removed again. Other parts show their developer features only while it is shown; they ask through
// IsDebugMenuDisplayed. There is at most one loader, made on first request and kept for the
// process; while none exists the debug menu counts as not shown.
#pragma once

#include <memory>

#include "platform/views/responder.h"
#include "platform/views/view.h"

namespace platform
{
class Menu;
class MenuItem;
} // namespace platform

// notification::kToggleDebugMenu is posted after each toggle with the loader as object and this key (a
// bool) in the user information.
extern const char* const kDebugMenuDisplayedKey; // "DebugMenuDisplayed"

class DebugMenuLoader : public platform::Object, public platform::Responder
{
public:
    // Registers the nib "DebugMenu"; done as the program starts.
    static void registerNib();
    // Made (and its nib loaded) on the first call.
    static DebugMenuLoader& sharedLoader();
    // False while no loader exists; asking makes none.
    static bool isSharedMenuDisplayed();
    // Whether the loader exists.
    static bool isDebugMenuEnabled();
    // Takes the debug menu out of the main menu and forgets the loader (tests).
    static void resetSharedLoader();

    ~DebugMenuLoader() override;
    DebugMenuLoader(const DebugMenuLoader&) = delete;
    DebugMenuLoader& operator=(const DebugMenuLoader&) = delete;

    // Appends the "Debug" item (made once, then reused) at the end of the main menu.
    void installDebugMenu();
    void removeDebugMenu();
    // Installs or removes, then posts the toggle notification with the new state.
    void toggleDebugMenu();
    bool isMenuDisplayed() const { return isInstalled; }

    const std::shared_ptr<platform::Menu>& debugMenu() const { return m_debugMenu; }
    void setDebugMenu(std::shared_ptr<platform::Menu> menu) { m_debugMenu = std::move(menu); }
    const std::shared_ptr<platform::MenuItem>& debugMenuItem() const { return m_debugMenuItem; }

    // The developer menu's items: each does nothing.
    const platform::ActionTable* actionTable() const override;

private:
    DebugMenuLoader();

    std::shared_ptr<platform::Menu> m_debugMenu;
    std::shared_ptr<platform::MenuItem> m_debugMenuItem;
    bool isInstalled = false;
};
