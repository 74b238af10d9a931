/*
 * Builds the developer menu through a nib function and moves it in and out of the main menu.
 * registerNib must have run before the first sharedLoader(), because the constructor loads the
 * nib, whose function hands the menu back through setDebugMenu. The loader sits in one static slot
 * that the queries inspect without filling. Whether the menu counts as shown rests on isInstalled,
 * not on a search of the main menu.
 */
#include "app/shell/debugmenuloader.h"

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "appkit/nib.h"
#include "platform/base/notifications.h"
#include "platform/menus/menu.h"
#include "view/document/shellservices.h"

const char* const kDebugMenuDisplayedKey = "DebugMenuDisplayed";

namespace
{

const char* const kDebugTitle = "Debug";

// Returns the slot itself by reference, so callers can test it, fill it or empty it.
std::unique_ptr<DebugMenuLoader>& SharedSlot()
{
    static std::unique_ptr<DebugMenuLoader> s_loader;
    return s_loader;
}

void DebugItemDoesNothing(platform::Responder&, void*) {}

// The nib's items: the 3D-text test and the four crash tests, which this build keeps harmless.
bool BuildDebugMenuNib(platform::Object& owner)
{
    // The owner arrives as a plain Object; one of another class is turned down before a menu is
    // made.
    auto* pLoader = dynamic_cast<DebugMenuLoader*>(&owner);
    if (pLoader == nullptr)
        return false;
    std::shared_ptr<platform::Menu> menu = platform::Menu::create(platform::String::fromUTF8(kDebugTitle));
    const struct
    {
        const char* title;
        const char* action;
    } items[] = {
        {"3D Text", selector::kDo3DText},
        {"Crash: Memory", selector::kCrashMemory},
        {"Crash: Divide by Zero", selector::kCrashDivideByZero},
        {"Crash: Stack Overflow", selector::kCrashStackOverflow},
        {"Crash: Null Pointer", selector::kCrashNullPointer},
    };
    // The target is the loader itself, whose actionTable() holds these same five selectors; an
    // item added here needs an entry there too.
    for (const auto& entry : items)
        menu->addItemWithTitle(platform::String::fromUTF8(entry.title), entry.action, platform::String())
            ->setTarget(pLoader);
    pLoader->setDebugMenu(std::move(menu));
    return true;
}

} // namespace

DebugMenuLoader& DebugMenuLoader::sharedLoader()
{
    std::unique_ptr<DebugMenuLoader>& slot = SharedSlot();
    if (slot == nullptr)
        slot.reset(new DebugMenuLoader());
    return *slot;
}

bool DebugMenuLoader::isSharedMenuDisplayed()
{
    return SharedSlot() != nullptr && SharedSlot()->isMenuDisplayed();
}

bool DebugMenuLoader::isDebugMenuEnabled()
{
    return SharedSlot() != nullptr;
}

void DebugMenuLoader::resetSharedLoader()
{
    // The item leaves the main menu while the loader still exists, since the entries below it have
    // the loader as their target.
    if (SharedSlot() != nullptr && SharedSlot()->isInstalled)
        SharedSlot()->removeDebugMenu();
    SharedSlot().reset();
}

void DebugMenuLoader::registerNib()
{
    appkit::registerNib("DebugMenu", &BuildDebugMenuNib);
}

DebugMenuLoader::DebugMenuLoader()
{
    // A nib that fails leaves the menu missing and the item without a submenu.
    appkit::loadNibNamed("DebugMenu", *this);
}

DebugMenuLoader::~DebugMenuLoader() = default;

void DebugMenuLoader::installDebugMenu()
{
    if (m_debugMenuItem == nullptr)
    {
        m_debugMenuItem = std::make_shared<platform::MenuItem>(platform::String::fromUTF8(kDebugTitle),
                                                               std::string(), platform::String());
        if (m_debugMenu != nullptr)
            m_debugMenu->setTitle(platform::String::fromUTF8(kDebugTitle));
    }
    // Without a main menu nothing is appended, yet isInstalled still becomes true; InstallMainMenu
    // then sees the menu as shown and installs it in the new bar.
    if (std::shared_ptr<platform::Menu> main = platform::mainMenu())
    {
        // Leaving the old menu first lets a second call move the item, to the end or to a new bar,
        // instead of adding it twice.
        if (m_debugMenuItem->menu() != nullptr)
            m_debugMenuItem->menu()->removeItem(m_debugMenuItem.get());
        main->addItem(m_debugMenuItem);
        // A menu takes a submenu only for an item it holds.
        if (!m_debugMenuItem->hasSubmenu() && m_debugMenu != nullptr)
            main->setSubmenu(m_debugMenu, m_debugMenuItem.get());
    }
    isInstalled = true;
}

void DebugMenuLoader::removeDebugMenu()
{
    if (m_debugMenuItem != nullptr && m_debugMenuItem->menu() != nullptr)
        m_debugMenuItem->menu()->removeItem(m_debugMenuItem.get());
    isInstalled = false;
}

void DebugMenuLoader::toggleDebugMenu()
{
    if (isInstalled)
        removeDebugMenu();
    else
        installDebugMenu();
    // Sent after isInstalled has changed, so an observer that asks isSharedMenuDisplayed() gets
    // the same answer as the notification carries.
    platform::NotificationCenter::defaultCenter().postNotificationName(
        notification::kToggleDebugMenu, this, {{kDebugMenuDisplayedKey, isInstalled}});
}

const platform::ActionTable* DebugMenuLoader::actionTable() const
{
    static const platform::ActionTable table = {
        {selector::kDo3DText, &DebugItemDoesNothing},
        {selector::kCrashMemory, &DebugItemDoesNothing},
        {selector::kCrashDivideByZero, &DebugItemDoesNothing},
        {selector::kCrashStackOverflow, &DebugItemDoesNothing},
        {selector::kCrashNullPointer, &DebugItemDoesNothing},
    };
    return &table;
}
