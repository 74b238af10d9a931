// The inspector stack on a 1600 x 1000 desktop (an X server of the test's own): the program opens
// "box.kvr" and the user opens every inspector from the Window menu, then quits by closing the window.
// Each panel lies whole on the screen, none on another. The program started again (a process of its
// own, as a user starts it, in the same home) shows the same panels in the same order, each whole and
// as high as before, not cut to its title bar.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "appkit/inspector.h"
#include "appkit/inspectorpanel.h"
#include "platform/base/defaults.h"
#include "platform/qt/qtreadback.h"
#include "platform/views/window.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/toolbar_helpers.h"
#include "tests/support/childrun.h"
#include "tests/support/xserver.h"

#include "app/modelwindow/korvantacontroller.h"

// Last: Xlib's macros would change the names of the headers above.
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace
{

// The Window menu's inspectors.
const std::vector<std::string> kInspectorItems = {"Display Settings", "Shadow Settings", "Fog",
                                                  "Screen Images", "Scenes"};

struct Shown
{
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;
};

// The shown top-level windows of the titles on the X server, as it places them; those not showing
// are missing.
std::vector<Shown> ShownWindows(const std::string& display, const std::vector<std::string>& titles)
{
    std::vector<Shown> shown;
    Display* pDisplay = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (pDisplay == nullptr)
        return shown;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(pDisplay, DefaultRootWindow(pDisplay), &rootReturn, &parent, &children, &count) != 0)
    {
        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes attributes;
            char* name = nullptr;
            if (XGetWindowAttributes(pDisplay, children[i], &attributes) == 0 ||
                attributes.map_state != IsViewable || XFetchName(pDisplay, children[i], &name) == 0)
                continue;
            if (name != nullptr && std::find(titles.begin(), titles.end(), name) != titles.end())
                shown.push_back({name, attributes.x, attributes.y, attributes.width, attributes.height});
            XFree(name);
        }
        XFree(children);
    }
    XCloseDisplay(pDisplay);
    // The stack's order: columns from left to right, each from top to bottom.
    std::sort(shown.begin(), shown.end(),
              [](const Shown& a, const Shown& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return shown;
}

std::string Describe(const std::vector<Shown>& panels)
{
    std::ostringstream text;
    for (const Shown& p : panels)
        text << p.title << " " << p.x << "," << p.y << " " << p.width << "x" << p.height << "; ";
    return text.str();
}

// Every panel whole inside the screen and none over another.
void ExpectWholeAndApart(const std::vector<Shown>& panels, int width, int height)
{
    for (size_t i = 0; i < panels.size(); ++i)
    {
        const Shown& p = panels[i];
        EXPECT_GE(p.x, 0) << p.title;
        EXPECT_GE(p.y, 0) << p.title;
        EXPECT_LE(p.x + p.width, width) << p.title;
        EXPECT_LE(p.y + p.height, height) << p.title;
        for (size_t j = i + 1; j < panels.size(); ++j)
        {
            const Shown& q = panels[j];
            const bool apart = p.x + p.width <= q.x || q.x + q.width <= p.x || p.y + p.height <= q.y ||
                               q.y + q.height <= p.y;
            EXPECT_TRUE(apart) << p.title << " lies over " << q.title;
        }
    }
}

class InspectorStackWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("kv_inspectorstack_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "home");
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

} // namespace

TEST_F(InspectorStackWindowTest, EveryInspectorStaysWholeOnA1600By1000ScreenAcrossARestart)
{
    kvtest::XServer server;
    std::string error;
    if (!server.start(&error, {"-screen", "0", "1600x1000x24"}))
        GTEST_SKIP() << error;
    ASSERT_TRUE(WriteRedBox(m_dir / "box.kvr"));

    // The first start: the program in a process of the test's own on that server.
    std::string childErrors;
    const int status = testsupport::runChild(
        "InspectorStackChildWindowTest.OpensEveryInspectorFromTheWindowMenu",
        {"DISPLAY=" + server.display(), "KV_STACK_TEST_DIR=" + m_dir.string()}, &childErrors);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << childErrors;
    std::vector<Shown> first;
    std::ifstream in(m_dir / "first.txt");
    for (Shown p; std::getline(in, p.title, '\t') && in >> p.x >> p.y >> p.width >> p.height; in.ignore())
        first.push_back(p);
    ASSERT_EQ(first.size(), kInspectorItems.size()) << Describe(first);
    ExpectWholeAndApart(first, 1600, 1000);
    std::vector<std::string> titles;
    for (const Shown& p : first)
        titles.push_back(p.title);

    // The second start: the program itself, in the home of the first.
    const std::string program = (fs::current_path() / "bin" / "Korvanta").string();
    std::vector<std::string> environment = {
        "HOME=" + (m_dir / "home").string(), "XDG_CONFIG_HOME=" + (m_dir / "config").string(),
        "XDG_DATA_HOME=" + (m_dir / "data").string(), "DISPLAY=" + server.display()};
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry = *e;
        if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
            entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0)
            environment.push_back(entry);
    }
    std::vector<std::string> arguments = {program, (m_dir / "box.kvr").string()};
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    std::vector<Shown> second;
    // Each look a tenth of a second apart, a minute at most, until every panel shows and stays put.
    std::vector<Shown> previous;
    for (int attempt = 0; attempt < 600; ++attempt)
    {
        second = ShownWindows(server.display(), titles);
        if (second.size() == titles.size() && Describe(second) == Describe(previous))
            break;
        previous = second;
        ::usleep(100000);
    }
    ::kill(child, SIGTERM);
    int childStatus = 0;
    ::waitpid(child, &childStatus, 0);

    ASSERT_EQ(second.size(), first.size()) << Describe(second);
    ExpectWholeAndApart(second, 1600, 1000);
    // The same order, and each panel as high as it was: whole, not its title bar only.
    EXPECT_EQ(Describe(second), Describe(first));
}

TEST(InspectorStackChildWindowTest, OpensEveryInspectorFromTheWindowMenu)
{
    const char* dirText = std::getenv("KV_STACK_TEST_DIR");
    if (dirText == nullptr)
        GTEST_SKIP() << "run by InspectorStackWindowTest";
    const fs::path dir = dirText;
    // Where the program keeps its defaults under the home its second start is given.
    platform::UserDefaults::standard().setFile(dir / "config" / "Korvanta" / "defaults.conf");
    std::vector<std::string> titles;
    std::vector<Shown> shown;
    Script script;
    for (const std::string& item : kInspectorItems)
        script.add(
            [item]
            {
                KorvantaController* pController = Controller();
                if (pController == nullptr)
                    return false;
                platform::qt::triggerShownMenuItem(*pController->window(), {"Window"}, item);
                return true;
            });
    // Every panel shows on the X server where the program placed it.
    script.add(
        [&]
        {
            titles.clear();
            for (appkit::RKInspectorPanel* pPanel : appkit::RKInspectorPanel::openPanels())
                titles.push_back(pPanel->title().utf8());
            shown = ShownWindows("", titles);
            return titles.size() == kInspectorItems.size() && shown.size() == titles.size();
        });
    std::string errors;
    EXPECT_EQ(RunWithScript({(dir / "box.kvr").string()}, script, kInspectorItems.size() + 1, &errors), 0);
    EXPECT_EQ(errors, "");
    std::ofstream out(dir / "first.txt");
    for (const Shown& p : shown)
        out << p.title << '\t' << p.x << ' ' << p.y << ' ' << p.width << ' ' << p.height << '\n';
}
