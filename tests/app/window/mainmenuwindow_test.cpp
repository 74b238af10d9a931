// The main menu on an X server (ctest starts this program under xvfb-run): the model window's menu
// bar shows the menus of the table in order, their items with their shortcuts (Ctrl for Command, the
// camera tools' keys), and, after validation, the check marks and enabled states the application
// delegate gives them; an item chosen through the bar runs its action.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/inspectors/shadowpanelcontroller.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/mainmenu.h"
#include "app/shell/modelrunner.h"
#include "appkit/inspector.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtreadback.h"
#include "tests/app/window/frontwindow_helpers.h"

namespace fs = std::filesystem;
using platform::qt::ShownMenuItem;

namespace
{

struct Seen
{
    bool bChecked = false;
    std::vector<std::string> bar;
    std::map<std::string, std::vector<ShownMenuItem>> menus;
    bool bTriggered = false;
    int shadowStateAfter = 0;
    std::vector<ShownMenuItem> windowAfter;
};

const ShownMenuItem* Item(const std::vector<ShownMenuItem>& items, const std::string& title)
{
    for (const ShownMenuItem& item : items)
        if (item.title == title)
            return &item;
    return nullptr;
}

} // namespace

TEST(MainMenuWindowTest, TheMenuBarShowsTheTableValidatedAndItsItemsRunTheirActions)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_mainmenuwindow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    fs::copy_file("bin/Resources/Samples/red-box.kvr", dir / "box.kvr", fs::copy_options::overwrite_existing);

    platform::Application::shared().reset();
    Seen seen;
    auto& loop = platform::RunLoop::main();
    loop.reset();
    std::function<void()> look;
    look = [&]
    {
        KorvantaController* pController = ShownModelController();
        platform::Window* pWindow = pController != nullptr ? pController->window() : nullptr;
        // The keyboard shortcuts reach the menus after the model's first picture, no key pressed.
        const std::vector<ShownMenuItem> camera = pWindow != nullptr
                                                      ? platform::qt::shownMenuItems(*pWindow, {"Camera"})
                                                      : std::vector<ShownMenuItem>();
        const ShownMenuItem* pOrbit = Item(camera, "Orbit");
        if (pOrbit == nullptr || pOrbit->shortcut.empty())
        {
            loop.performAfterDelay(0.1, look);
            return;
        }
        seen.bChecked = true;
        seen.bar = platform::qt::shownMenuBarTitles(*pWindow);
        for (const char* menu : {"File", "Edit", "Camera", "Window", "Help"})
            seen.menus[menu] = platform::qt::shownMenuItems(*pWindow, {menu});
        seen.bTriggered = platform::qt::triggerShownMenuItem(*pWindow, {"Window"}, "Shadow Settings");
        seen.shadowStateAfter = appkit::RKInspector::state(ShadowPanelController::kClassName);
        seen.windowAfter = platform::qt::shownMenuItems(*pWindow, {"Window"});
        pWindow->performClose(nullptr);
    };
    loop.performAfterDelay(0.1, look);
    const platform::RunLoop::Id guard =
        loop.performAfterDelay(60.0, [] { platform::Application::shared().terminate(); });
    std::ostringstream out, err;
    const int status = RunCommandLine({(dir / "box.kvr").string()}, out, err);
    loop.cancelTimer(guard);
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(seen.bChecked);

    // The bar: the table's menus in order, "Plugins" before the last.
    std::vector<std::string> table;
    for (const MainMenuEntry& menu : MainMenuTable())
        table.push_back(menu.title);
    table.insert(table.end() - 1, "Plugins");
    EXPECT_EQ(seen.bar, table);

    // Each shown menu lists the table's items in order, separators included.
    for (const MainMenuEntry& menu : MainMenuTable())
    {
        if (seen.menus.count(menu.title) == 0)
            continue;
        SCOPED_TRACE(menu.title);
        std::vector<ShownMenuItem> shown = seen.menus[menu.title];
        // The window menu lists the open document windows after its own items: the one model's window,
        // checked.
        if (menu.title == "Window")
        {
            ASSERT_EQ(shown.size(), menu.items.size() + 2);
            EXPECT_TRUE(shown[menu.items.size()].separator);
            EXPECT_EQ(shown.back().title, "box - Korvanta");
            EXPECT_TRUE(shown.back().checked);
            EXPECT_TRUE(shown.back().enabled);
            shown.resize(menu.items.size());
        }
        ASSERT_EQ(shown.size(), menu.items.size());
        for (size_t i = 0; i < shown.size(); ++i)
        {
            EXPECT_EQ(shown[i].separator, menu.items[i].isSeparator()) << i;
            // Validation titles Undo and Redo after the operation they would undo: none yet.
            const bool bUndoRedo = menu.items[i].tag == 301 || menu.items[i].tag == 302;
            EXPECT_EQ(shown[i].title, bUndoRedo ? menu.items[i].title + " " : menu.items[i].title) << i;
            EXPECT_EQ(shown[i].submenu, !menu.items[i].items.empty() || menu.items[i].tag == kEditItemMenuTag)
                << i;
        }
    }

    const struct
    {
        const char* menu;
        const char* title;
        const char* shortcut;
    } shortcuts[] = {
        {"File", "New", "Ctrl+N"},
        {"File", "Open...", "Ctrl+O"},
        {"File", "Save", "Ctrl+S"},
        {"File", "Print...", "Ctrl+P"},
        {"Edit", "Undo ", "Ctrl+Z"},
        {"Edit", "Redo ", "Ctrl+Shift+Z"},
        {"Edit", "Cut", "Ctrl+X"},
        {"Edit", "Copy", "Ctrl+C"},
        {"Edit", "Paste", "Ctrl+V"},
        {"File", "Quit", "Ctrl+Q"},
        {"Window", "Minimize", "Ctrl+M"},
        {"Help", "Contact Us", ""},
        // The camera tools' keys, from the keyboard shortcuts.
        {"Camera", "Orbit", "O"},
        {"Camera", "Pan", "H"},
        {"Camera", "Zoom", "Z"},
        {"Camera", "Zoom Window", "Shift+W"},
        {"Camera", "Zoom Extents", "Shift+Z"},
    };
    for (const auto& c : shortcuts)
    {
        const ShownMenuItem* item = Item(seen.menus[c.menu], c.title);
        ASSERT_NE(item, nullptr) << c.title;
        EXPECT_EQ(item->shortcut, c.shortcut) << c.title;
    }

    // Validated by the delegate with the window open: the hidden shadow inspector and Model Info panel
    // are not checked; both, and the help links, are enabled.
    const struct
    {
        const char* menu;
        const char* title;
        bool checked;
        bool enabled;
    } states[] = {
        {"Window", "Shadow Settings", false, true},
        {"Window", "Model Info", false, true},
        {"Window", "Show Inspectors", false, true},
        {"Help", "Korvanta Help Center", false, true},
        {"Help", "About Korvanta", false, true},
        {"File", "Quit", false, true},
        {"Edit", "Undo ", false, false},
        {"Edit", "Redo ", false, false},
    };
    for (const auto& c : states)
    {
        const ShownMenuItem* item = Item(seen.menus[c.menu], c.title);
        ASSERT_NE(item, nullptr) << c.title;
        EXPECT_EQ(item->checked, c.checked) << c.title;
        EXPECT_EQ(item->enabled, c.enabled) << c.title;
    }

    EXPECT_TRUE(seen.bTriggered);
    // The item showed the inspector expanded, and the menu checks it now.
    EXPECT_EQ(seen.shadowStateAfter, 1);
    const ShownMenuItem* pShadows = Item(seen.windowAfter, "Shadow Settings");
    ASSERT_NE(pShadows, nullptr);
    EXPECT_TRUE(pShadows->checked);

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}
