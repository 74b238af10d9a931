// Inspectors across a restart on an X server (ctest starts this program under xvfb-run): the program
// opens "box.kvr" and the user opens the shadow inspector from the Window menu, then quits by closing
// the window. Meanwhile the inspector's place was left off the screen (a screen that is gone). The
// program started again (a process of its own, as a user starts it) brings the inspector back by
// itself, whole on the screen, as the X server shows it.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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
#include "platform/qt/qtreadback.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"

// Last: Xlib's macros would change the names of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
    std::string title; // the panel's
};

struct XRect
{
    int x = 0, y = 0, width = 0, height = 0;
};

// The place of the shown top-level window of that title on the X server, once there is one (each
// look a tenth of a second apart, a minute at most); nothing when none shows.
std::optional<XRect> WaitForWindow(const std::string& title, XRect* pScreen)
{
    Display* pDisplay = XOpenDisplay(nullptr);
    if (pDisplay == nullptr)
        return std::nullopt;
    const Window root = DefaultRootWindow(pDisplay);
    *pScreen = {0, 0, DisplayWidth(pDisplay, DefaultScreen(pDisplay)),
                DisplayHeight(pDisplay, DefaultScreen(pDisplay))};
    std::optional<XRect> found;
    for (int attempt = 0; attempt < 600 && !found; ++attempt)
    {
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(pDisplay, root, &rootReturn, &parent, &children, &count) != 0)
        {
            for (unsigned i = 0; i < count && !found; ++i)
            {
                XWindowAttributes attributes;
                char* name = nullptr;
                if (XGetWindowAttributes(pDisplay, children[i], &attributes) == 0 ||
                    attributes.map_state != IsViewable || XFetchName(pDisplay, children[i], &name) == 0)
                    continue;
                if (name != nullptr && title == name)
                    found = XRect{attributes.x, attributes.y, attributes.width, attributes.height};
                XFree(name);
            }
            XFree(children);
        }
        if (!found)
            ::usleep(100000);
    }
    XCloseDisplay(pDisplay);
    return found;
}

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
        KorvantaController* pController = ShownModelController();
        platform::Window* pWindow = pController != nullptr ? pController->window() : nullptr;
        if (pWindow == nullptr)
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
    fs::create_directories(dir / "home");
    auto& defaults = platform::UserDefaults::standard();
    const fs::path saved = defaults.file();
    // Where the program keeps its defaults under the home its second start is given.
    defaults.setFile(dir / "config" / "Korvanta" / "defaults.conf");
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
                      {
                          first.frameKey = pShadows->frameKey();
                          if (pShadows->inspectorPanel() != nullptr)
                              first.title = pShadows->inspectorPanel()->title().utf8();
                      }
                  }),
              0);
    ASSERT_TRUE(first.bChecked);
    EXPECT_FALSE(first.bShownAtStart);
    EXPECT_TRUE(first.bTriggered);
    EXPECT_TRUE(first.bShown);
    ASSERT_FALSE(first.frameKey.empty());
    ASSERT_FALSE(first.title.empty());
    EXPECT_EQ(defaults.stringForKey("OpenInspectors"), ShadowPanelController::kClassName);
    // The panel stood on a screen to the right of this one, gone now.
    defaults.setString(first.frameKey, "5000 3000 250 200 4000 0 1600 1200");
    defaults.setFile(saved);

    // The second start: the program itself, in the home of the first.
    const std::string program = (fs::current_path() / "bin" / "Korvanta").string();
    std::vector<std::string> environment = {"HOME=" + (dir / "home").string(),
                                            "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                            "XDG_DATA_HOME=" + (dir / "data").string()};
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry = *e;
        if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
            entry.rfind("XDG_DATA_HOME=", 0) != 0)
            environment.push_back(entry);
    }
    std::vector<std::string> arguments = {program, (dir / "box.kvr").string()};
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    XRect screen;
    const std::optional<XRect> panel = WaitForWindow(first.title, &screen);
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(panel.has_value()) << "the inspector did not come back";
    EXPECT_GE(panel->x, screen.x);
    EXPECT_GE(panel->y, screen.y);
    EXPECT_LE(panel->x + panel->width, screen.x + screen.width);
    EXPECT_LE(panel->y + panel->height, screen.y + screen.height);
    EXPECT_GT(panel->width, 10);

    fs::remove_all(dir);
}
