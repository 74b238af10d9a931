// Inspectors across a restart on an X server (ctest starts this program under xvfb-run): the program
// opens "box.kvr" and the user opens the shadow inspector from the Window menu, then quits by closing
// the window. Meanwhile the inspector's place was left off the screen (a screen that is gone). The
// next start brings the inspector back by itself, whole on the screen.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/inspectors/shadowpanelcontroller.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "appkit/inspector.h"
#include "appkit/inspectormanager.h"
#include "appkit/inspectorpanel.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/qt/qtreadback.h"
#include "tests/app/window/redbox_helpers.h"

namespace fs = std::filesystem;

namespace
{

struct Seen
{
    bool bChecked = false;
    bool bShownAtStart = false; // the inspector before anything was chosen
    bool bTriggered = false;
    bool bShown = false;
    std::string frameKey;
    QRect screen;
    QRect panel; // the inspector's panel as the window system shows it
};

appkit::RKInspector* Shadows()
{
    return appkit::RKInspectorManager::inspectorForClass(ShadowPanelController::kClassName, false);
}

// Runs the program on the file; the action runs once its window shows, and closes it after.
int RunUntilWindowShows(const fs::path& file, const std::function<void(platform::Window&)>& action)
{
    platform::Application::shared().reset();
    auto& loop = platform::RunLoop::main();
    loop.reset();
    std::function<void()> look;
    look = [&]
    {
        auto& documents = KorvantaDocumentController::shared();
        KorvantaController* pController =
            documents.documents().size() == 1 ? documents.documents()[0]->firstController() : nullptr;
        platform::Window* pWindow = pController != nullptr ? pController->window() : nullptr;
        if (pWindow == nullptr || !pWindow->isVisible())
        {
            loop.performAfterDelay(0.1, look);
            return;
        }
        action(*pWindow);
        pWindow->performClose(nullptr);
    };
    loop.performAfterDelay(0.1, look);
    const platform::RunLoop::Id guard =
        loop.performAfterDelay(60.0, [] { platform::Application::shared().terminate(); });
    std::ostringstream out, err;
    const int status = RunCommandLine({file.string()}, out, err);
    loop.cancelTimer(guard);
    EXPECT_EQ(err.str(), "");
    return status;
}

} // namespace

TEST(InspectorsWindowTest, TheInspectorsOpenAtQuitComeBackOnTheScreenAtTheNextStart)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_inspectorswindow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto& defaults = platform::UserDefaults::standard();
    const fs::path saved = defaults.file();
    defaults.setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));

    Seen first;
    EXPECT_EQ(RunUntilWindowShows(
                  dir / "box.kvr",
                  [&](platform::Window& window)
                  {
                      first.bChecked = true;
                      first.bShownAtStart =
                          appkit::RKInspector::isPanelShown(ShadowPanelController::kClassName);
                      first.bTriggered =
                          platform::qt::triggerShownMenuItem(window, {"Window"}, "Shadow Settings");
                      first.bShown = appkit::RKInspector::isPanelShown(ShadowPanelController::kClassName);
                      if (appkit::RKInspector* pShadows = Shadows())
                          first.frameKey = pShadows->frameKey();
                  }),
              0);
    ASSERT_TRUE(first.bChecked);
    EXPECT_FALSE(first.bShownAtStart);
    EXPECT_TRUE(first.bTriggered);
    EXPECT_TRUE(first.bShown);
    ASSERT_FALSE(first.frameKey.empty());
    // The panel stood on a screen to the right of this one, gone now.
    defaults.setString(first.frameKey, "5000 3000 250 200 4000 0 1600 1200");

    Seen second;
    EXPECT_EQ(RunUntilWindowShows(
                  dir / "box.kvr",
                  [&](platform::Window&)
                  {
                      second.bChecked = true;
                      second.bShown = appkit::RKInspector::isPanelShown(ShadowPanelController::kClassName);
                      second.screen = QGuiApplication::primaryScreen()->availableGeometry();
                      appkit::RKInspector* pShadows = Shadows();
                      appkit::RKInspectorPanel* pPanel =
                          pShadows != nullptr ? pShadows->inspectorPanel() : nullptr;
                      QWidget* pContent =
                          pPanel != nullptr ? platform::qt::widgetOfWindowPeer(pPanel->peer()) : nullptr;
                      if (pContent != nullptr)
                          second.panel = pContent->window()->geometry();
                  }),
              0);
    ASSERT_TRUE(second.bChecked);
    EXPECT_TRUE(second.bShown);
    EXPECT_FALSE(second.panel.isEmpty());
    EXPECT_TRUE(second.screen.contains(second.panel)) << second.panel.x() << "," << second.panel.y() << " "
                                                      << second.panel.width() << "x" << second.panel.height();

    defaults.setFile(saved);
    fs::remove_all(dir);
}
