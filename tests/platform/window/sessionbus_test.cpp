// Runs that must not speak to a desktop session: where there is no session bus, a window's menu bar
// starts no bus connection to look for a global menu; the one thread Qt's X11 platform still starts
// (its accessibility bridge, at the first window shown) does not make the leak check of a test program
// fail, and a block our code loses is still reported, by the check that runs as the tests end.
#include <gtest/gtest.h>

#include <QtWidgets/QMenuBar>

#include <dirent.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/application/backend.h"
#include "platform/menus/menu.h"
#include "platform/qt/qtbackend.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
#include "tests/platform/window/window_helpers.h"

namespace
{

// The names of this process's threads.
std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
        return names;
    while (const dirent* entry = ::readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    ::closedir(tasks);
    return names;
}

bool HasBusThread()
{
    for (const std::string& name : ThreadNames())
    {
        if (name == "QDBusConnection")
            return true;
    }
    return false;
}

std::shared_ptr<platform::Menu> MainMenu()
{
    using platform::Menu;
    const std::shared_ptr<Menu> main = Menu::create(u"Main");
    const std::shared_ptr<Menu> file = Menu::create(u"File");
    file->addItemWithTitle(u"Close", "performClose:", u"w");
    main->setSubmenu(file, main->addItemWithTitle(u"File", "", u"").get());
    return main;
}

const char kRoadVariable[] = "KV_SESSION_BUS_TEST_ROAD";

// What the leak check should find: a block of ours that nothing points to any more. Its stack slot is
// written over by the calls that follow.
[[gnu::noinline]] void LoseABlock()
{
    volatile char* lost = new char[173];
    lost[0] = 1;
}

void SayWhenTheExitHandlersRun()
{
    std::fprintf(stderr, "exit handlers run\n");
}

// Run by the tests below, in a process where nothing else has started Qt's bus connection.
TEST(SessionBusTest, ChildOnItsRoad)
{
    const char* road = std::getenv(kRoadVariable);
    if (road == nullptr)
        GTEST_SKIP() << "run by the tests below";
    const std::string which = road;
    ASSERT_FALSE(HasBusThread()) << "the platform's start";
    if (which == "leak")
    {
        std::atexit(&SayWhenTheExitHandlersRun);
        LoseABlock();
    }
    platform::setMainMenu(MainMenu());
    platform::Window window(platform::Rect{100, 100, 300, 200},
                            platform::kTitledWindowMask | platform::kClosableWindowMask);
    window.setContentView(std::make_unique<platform::View>(platform::Rect{0, 0, 300, 200}));
    platform::backend().mainMenuChanged(platform::mainMenu());
    if (which == "menu bar")
    {
        auto* peer = dynamic_cast<platform::qt::WindowPeerImpl*>(window.peer());
        ASSERT_NE(peer, nullptr);
        ASSERT_NE(peer->menuBar(), nullptr);
        EXPECT_FALSE(peer->menuBar()->isNativeMenuBar());
        EXPECT_FALSE(HasBusThread()) << "the menu bar looked for a global menu on a bus that is not there";
    }
    window.makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(windowtest::processEventsUntil([&] { return window.isVisible(); }));
    window.close();
    platform::setMainMenu(nullptr);
    platform::backend().mainMenuChanged(nullptr);
}

struct Road
{
    std::string err;
    int status = -1;
};

Road RunRoad(const std::string& road)
{
    Road result;
    result.status = windowtest::runChild("SessionBusTest.ChildOnItsRoad",
                                         {std::string(kRoadVariable) + "=" + road}, &result.err);
    return result;
}

// The test command names a bus address where nothing listens: no global menu can be offered there.
TEST(SessionBusTest, AWindowsMenuBarStartsNoBusConnection)
{
    ASSERT_FALSE(platform::sessionBusMayBeThere(std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                                                std::getenv("XDG_RUNTIME_DIR")))
        << "run under the test command's environment";
    const Road road = RunRoad("menu bar");
    ASSERT_TRUE(WIFEXITED(road.status)) << road.err;
    EXPECT_EQ(WEXITSTATUS(road.status), 0) << road.err;
}

#if defined(__SANITIZE_ADDRESS__)
TEST(SessionBusTest, ABlockOurCodeLosesIsReportedAsTheTestsEndWhileQtsThreadsRun)
{
    const Road road = RunRoad("leak");
    ASSERT_TRUE(WIFEXITED(road.status)) << road.err;
    EXPECT_NE(WEXITSTATUS(road.status), 0) << road.err;
    const size_t report = road.err.find("ERROR: LeakSanitizer: detected memory leaks");
    ASSERT_NE(report, std::string::npos) << road.err;
    // Our block alone, found by the check at the tests' end, before the exit handlers run.
    EXPECT_NE(road.err.find("Direct leak of 173 byte(s) in 1 object(s)"), std::string::npos) << road.err;
    EXPECT_NE(road.err.find("SUMMARY: AddressSanitizer: 173 byte(s) leaked in 1 allocation(s)."),
              std::string::npos)
        << road.err;
    EXPECT_NE(road.err.find("LoseABlock"), std::string::npos) << road.err;
    EXPECT_EQ(road.err.find("exit handlers run"), std::string::npos) << road.err;
}

// A window shown starts Qt's bus thread for accessibility; its end at exit leaves nothing to report.
TEST(SessionBusTest, AWindowShownLeavesNothingForTheLeakCheck)
{
    const Road road = RunRoad("window");
    ASSERT_TRUE(WIFEXITED(road.status)) << road.err;
    EXPECT_EQ(WEXITSTATUS(road.status), 0) << road.err;
    EXPECT_EQ(road.err.find("LeakSanitizer"), std::string::npos) << road.err;
}
#endif

} // namespace
