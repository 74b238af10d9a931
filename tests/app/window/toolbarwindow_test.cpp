// The model window's toolbar on an X server (ctest starts this program under xvfb-run): a new document's
// window shows the toolbar's default items, each custom item's view inside the Qt toolbar, and a
// toolbar item added afterwards shows as a button with its tooltip.
#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/menus/toolbar.h"
#include "platform/qt/qtpeers.h"
#include "tests/app/window/frontwindow_helpers.h"

namespace fs = std::filesystem;

namespace
{

struct Seen
{
    bool bChecked = false;
    bool bToolBarShown = false;
    std::vector<std::string> items;
    std::vector<bool> viewsShown;
    std::vector<std::string> toolTips;
};

void Look(KorvantaController& controller, Seen& seen)
{
    seen.bChecked = true;
    platform::Window* pWindow = controller.window();
    auto* pPeer = dynamic_cast<platform::qt::WindowPeerImpl*>(pWindow->peer());
    platform::Toolbar* pToolbar = pWindow->toolbar();
    if (pPeer == nullptr || pToolbar == nullptr)
        return;
    QToolBar* pBar = pPeer->toolBar();
    seen.bToolBarShown = pBar != nullptr && pBar->isVisible();
    for (const auto& item : pToolbar->items())
    {
        seen.items.push_back(item->itemIdentifier());
        QWidget* pHost = item->view() != nullptr ? pPeer->toolbarHost(item->view()) : nullptr;
        seen.viewsShown.push_back(pHost != nullptr && pHost->isVisible());
    }
    // An item of an image and an action shows as a button of the Qt toolbar with the item's tooltip.
    pToolbar->insertItemWithItemIdentifier("ToggleShadows", 0);
    // The peer shows the toolbar anew: a bar of its own.
    pBar = pPeer->toolBar();
    if (pBar != nullptr)
        for (QAction* pAction : pBar->actions())
            if (!pAction->toolTip().isEmpty())
                seen.toolTips.push_back(pAction->toolTip().toStdString());
}

} // namespace

TEST(ToolbarWindowTest, TheToolbarShowsItsDefaultItems)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_toolbarwindow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");

    platform::Application::shared().reset();
    Seen seen;
    auto& loop = platform::RunLoop::main();
    loop.reset();
    std::function<void()> look;
    look = [&]
    {
        KorvantaController* pController = ShownModelController();
        if (pController == nullptr)
        {
            loop.performAfterDelay(0.1, look);
            return;
        }
        Look(*pController, seen);
        pController->window()->performClose(nullptr);
    };
    loop.performAfterDelay(0.1, look);
    const platform::RunLoop::Id guard =
        loop.performAfterDelay(60.0, [] { platform::Application::shared().terminate(); });
    std::ostringstream out, err;
    const int status = RunCommandLine({}, out, err);
    loop.cancelTimer(guard);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err.str(), "");
    ASSERT_TRUE(seen.bChecked);
    EXPECT_TRUE(seen.bToolBarShown);
    EXPECT_EQ(seen.items,
              (std::vector<std::string>{"DisplayStyle", "StandardViews", "Shadows", "Slideshow"}));
    EXPECT_EQ(seen.viewsShown, (std::vector<bool>{true, true, true, true}));
    EXPECT_NE(std::find(seen.toolTips.begin(), seen.toolTips.end(), "Shadows"), seen.toolTips.end());
    EXPECT_TRUE(KorvantaDocumentController::shared().documents().empty());

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}
