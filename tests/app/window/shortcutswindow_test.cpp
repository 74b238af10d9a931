// The keyboard shortcuts that ship, on an X server (ctest starts this program under xvfb-run) and through
// the window system's keys only: the program starts with no shortcuts file of the user's, reads the one
// in its resources, and each of its keys pressed on the model window does what the file says: a tool's
// key makes that tool the active one, Shift+Z zooms to the model's extents. Ctrl with a tool's key is
// the menus' and picks no tool. The start logs no font it could not find.
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/preferences/macshortcutmanager.h"
#include "app/preferences/shortcutfile.h"
#include "app/shell/modelrunner.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "platform/application/application.h"
#include "platform/base/bundle.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/window_helpers.h"
#include "view/toolmanager.h"

namespace fs = std::filesystem;

namespace
{

// What each command of the shipped file does, as the test sees it: the tool it makes active, or 0 for
// the zoom to the extents.
const std::map<std::string, UINT> kToolOfCommand = {
    {"selectOrbitTool:", 10508},      {"selectDollyTool:", 10523}, {"selectZoomTool:", 10509},
    {"selectZoomWindowTool:", 10526}, {"viewZoomExtents:", 0},
};
// A tool none of the file's keys picks, made active before each key so that every key has work to do.
constexpr UINT kLookAround = 10525;

struct Pressed
{
    std::string shortcut; // "Shift+Z"
    std::string command;
    UINT activeBefore = 0;
    UINT activeAfter = 0;
    bool bCameraMoved = false;
};

struct Seen
{
    std::string reached;
    std::vector<Pressed> pressed;
    UINT afterCtrlKey = 0;
};

QWidget* WindowWidget(KorvantaController* pController)
{
    platform::Window* pWindow = pController != nullptr ? pController->window() : nullptr;
    if (pWindow == nullptr || !pWindow->isVisible())
        return nullptr;
    QWidget* pWidget = platform::qt::widgetOfWindowPeer(pWindow->peer());
    if (pWidget == nullptr || !pWidget->isVisible())
        return nullptr;
    pWidget = pWidget->window();
    if (!pWidget->isActiveWindow())
    {
        pWidget->activateWindow();
        QApplication::setActiveWindow(pWidget);
    }
    return pWidget->isActiveWindow() ? pWidget : nullptr;
}

// The file's modifier bits as the keys a Linux user holds: Shift, Alt for Option, Super for Control.
Qt::KeyboardModifiers ModifiersOf(unsigned flags)
{
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    if (flags & kShortcutShift)
        modifiers |= Qt::ShiftModifier;
    if (flags & kShortcutOption)
        modifiers |= Qt::AltModifier;
    if (flags & kShortcutControl)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

} // namespace

TEST(ShortcutsWindowTest, EachShippedShortcutDoesWhatTheFileSays)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_shortcutswindow_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path savedDefaults = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    // The user's support folder of the test's own: no shortcuts file there yet.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const std::string savedDataHome = dataHome != nullptr ? dataHome : "";
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    const fs::path box = dir / "box.kvr";
    ASSERT_TRUE(WriteRedBox(box));

    std::vector<ShortcutFileTriple> shipped;
    ASSERT_TRUE(ReadShortcutFile(platform::Bundle::main().pathForResource("Shortcuts", "plist"), shipped));
    ASSERT_FALSE(shipped.empty());
    for (const ShortcutFileTriple& triple : shipped)
        ASSERT_EQ(kToolOfCommand.count(triple.command.ToUTF8()), 1u) << triple.command.ToUTF8();

    platform::Application::shared().reset();
    auto& loop = platform::RunLoop::main();
    loop.reset();
    Seen seen;
    KorvantaController* pController = nullptr;
    QWidget* pWindow = nullptr;
    CToolManager* pTools = nullptr;
    CCamera cameraBefore;

    std::vector<std::pair<std::string, std::function<bool()>>> steps;
    steps.emplace_back("the model's window in front",
                       [&]
                       {
                           const auto& documents = KorvantaDocumentController::shared().documents();
                           pController = documents.size() == 1
                                             ? KorvantaController::controllerForDocument(*documents[0])
                                             : nullptr;
                           pWindow = WindowWidget(pController);
                           if (pWindow == nullptr)
                               return false;
                           pTools = pController->getDocument()->GetToolManager();
                           return true;
                       });
    for (size_t i = 0; i < shipped.size(); ++i)
    {
        steps.emplace_back("the key of " + shipped[i].command.ToUTF8(),
                           [&, i]
                           {
                               const ShortcutFileTriple& triple = shipped[i];
                               pController->selectTurnTool(nullptr);
                               Pressed pressed;
                               pressed.command = triple.command.ToUTF8();
                               pressed.activeBefore = pTools->GetActiveToolId();
                               ShortcutEntry entry;
                               entry.m_bControl = (triple.flags & kShortcutControl) != 0;
                               entry.m_bOption = (triple.flags & kShortcutOption) != 0;
                               entry.m_bShift = (triple.flags & kShortcutShift) != 0;
                               entry.m_key = triple.key;
                               CString text;
                               GetShortcutManager()->FormatShortcut(entry, text);
                               pressed.shortcut = text.ToUTF8();
                               seen.pressed.push_back(pressed);
                               cameraBefore = pController->GetMacView()->GetViewDefinition()->GetCamera();
                               const auto key = static_cast<Qt::Key>(Qt::Key_A + (triple.key - u'a'));
                               Key(pWindow, key, ModifiersOf(triple.flags));
                               return true;
                           });
        steps.emplace_back("what the key did",
                           [&]
                           {
                               Pressed& pressed = seen.pressed.back();
                               pressed.activeAfter = pTools->GetActiveToolId();
                               const CCamera& now =
                                   pController->GetMacView()->GetViewDefinition()->GetCamera();
                               pressed.bCameraMoved = (now.GetEye() - cameraBefore.GetEye()).Length() > 1e-6;
                               return true;
                           });
    }
    steps.emplace_back("Ctrl with a tool's key, nothing to undo",
                       [&]
                       {
                           pController->selectTurnTool(nullptr);
                           Key(pWindow, Qt::Key_Z, Qt::ControlModifier);
                           return true;
                       });
    steps.emplace_back("the tool stays",
                       [&]
                       {
                           seen.afterCtrlKey = pTools->GetActiveToolId();
                           return true;
                       });

    size_t next = 0;
    std::function<void()> tick;
    tick = [&]
    {
        if (next < steps.size() && steps[next].second())
            seen.reached = steps[next++].first;
        if (next >= steps.size())
        {
            if (pController != nullptr && pController->window() != nullptr)
                pController->window()->performClose(nullptr);
            platform::Application::shared().terminate();
            return;
        }
        loop.performAfterDelay(0.1, tick, platform::kCommonRunLoopModes);
    };
    loop.performAfterDelay(0.1, tick);
    const platform::RunLoop::Id guard =
        loop.performAfterDelay(60.0, [] { platform::Application::shared().terminate(); });
    std::vector<std::string> logged;
    platform::setLogSink([&](const std::string& line) { logged.push_back(line); });
    std::ostringstream out, err;
    const int status = RunCommandLine({box.string()}, out, err);
    loop.cancelTimer(guard);
    platform::setLogSink({});

    EXPECT_EQ(status, 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(seen.reached, "the tool stays");
    ASSERT_EQ(seen.pressed.size(), shipped.size());
    for (const Pressed& pressed : seen.pressed)
    {
        const UINT tool = kToolOfCommand.at(pressed.command);
        EXPECT_EQ(pressed.activeBefore, kLookAround) << pressed.shortcut;
        if (tool != 0)
            EXPECT_EQ(pressed.activeAfter, tool) << pressed.shortcut << " " << pressed.command;
        else
            EXPECT_TRUE(pressed.bCameraMoved) << pressed.shortcut << " " << pressed.command;
    }
    // The keys the issue names, as the preferences and tool tips show them.
    std::vector<std::string> shortcuts;
    for (const Pressed& pressed : seen.pressed)
        shortcuts.push_back(pressed.shortcut);
    for (const char* expected : {"O", "H", "Z", "Shift+Z"})
        EXPECT_NE(std::find(shortcuts.begin(), shortcuts.end(), expected), shortcuts.end()) << expected;
    EXPECT_EQ(seen.afterCtrlKey, kLookAround);
    // The fonts the program names for the Mac are found without a word.
    for (const std::string& line : logged)
        EXPECT_EQ(line.find("Could not find font"), std::string::npos) << line;
    // The shipped file was copied to the user's folder for the next start.
    EXPECT_TRUE(fs::exists(CMacShortcutManager::DefaultFilePath()));

    if (savedDataHome.empty())
        ::unsetenv("XDG_DATA_HOME");
    else
        ::setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
    platform::UserDefaults::standard().setFile(savedDefaults);
    fs::remove_all(dir);
}
