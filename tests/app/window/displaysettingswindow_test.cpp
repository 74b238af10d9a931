// The Display Settings inspector used with the pointer on an X server (ctest starts this program under
// xvfb-run): with "box.kvr" open, Window > Display Settings shows the inspector; each of its edge
// colours is chosen from the Edges pop-up's menu and each check box of the edge effects clicked where
// the X server shows it. Every change lands in the model's rendering options, the program asserts
// nothing on its standard error on the way, and each change is one undo step of the model's.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/inspectors/displaypanelcontroller.h"
#include "app/modelwindow/korvantacontroller.h"
#include "appkit/inspector.h"
#include "appkit/inspectormanager.h"
#include "appkit/inspectorpanel.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/qt/qtreadback.h"
#include "platform/views/button.h"
#include "platform/views/popupbutton.h"
#include "platform/views/window.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/window_helpers.h"
#include "tests/support/xstacking.h"

namespace fs = std::filesystem;

// A namespace of its own: the window tests are compiled together.
namespace displaysettingswindow
{

bool Until(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition())
    {
        if (timer.elapsed() > 5000)
            return false;
        Settle();
    }
    return true;
}

std::vector<QWidget*> ShownWindows()
{
    std::vector<QWidget*> shown;
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (pWidget->isVisible() && pWidget->windowHandle() != nullptr)
            shown.push_back(pWidget);
    return shown;
}

// A point of a window's base coordinates (from the bottom left of its content) on the screen.
QPoint OnScreen(const platform::Window& window, platform::Point base)
{
    QWidget* pContent = platform::qt::widgetOfWindowPeer(window.peer());
    if (pContent == nullptr)
        return QPoint(-1, -1);
    return pContent->mapToGlobal(QPoint(static_cast<int>(std::lround(base.x)),
                                        static_cast<int>(std::lround(pContent->height() - base.y))));
}

QPoint MiddleOnScreen(const platform::View& view)
{
    const platform::Rect b = view.bounds();
    return OnScreen(*view.window(),
                    view.convertPointToView({b.x + b.width / 2, b.y + b.height / 2}, nullptr));
}

// A click where the X server shows the point on top, once the window there is the one expected.
bool ClickAbove(QPoint global, const platform::Window& expected)
{
    QWidget* pContent = platform::qt::widgetOfWindowPeer(expected.peer());
    QWidget* pExpected = pContent != nullptr ? pContent->window() : nullptr;
    if (pExpected == nullptr ||
        !Until([&] { return kvtest::WidgetOnTopAt(global, ShownWindows()) == pExpected; }))
        return false;
    const bool bClicked = kvtest::ClickOnTopAt(global, ShownWindows());
    Settle();
    return bClicked;
}

// The item of the pop-up's menu chosen as the pointer chooses it; false when a click found no window.
bool Choose(platform::PopUpButton& button, int item)
{
    if (button.window() == nullptr || !ClickAbove(MiddleOnScreen(button), *button.window()) ||
        !button.isMenuOpen() || button.menuWindow() == nullptr)
        return false;
    const platform::Rect row = button.rectOfItemInMenu(item);
    const bool bChosen = ClickAbove(OnScreen(*button.menuWindow(), {row.x + 30, row.y + row.height / 2}),
                                    *button.menuWindow());
    if (button.isMenuOpen())
        button.closeMenu();
    return bChosen;
}

struct Change
{
    std::string what;
    bool bClicked = false;
    std::string settings; // the rendering options' values the case reads, after the click
    std::string errors;   // the program's standard error during the click
};

} // namespace displaysettingswindow

using namespace displaysettingswindow;

TEST(DisplaySettingsWindowTest, EveryEdgeChoiceOfTheInspectorLandsAsAnUndoStepWithoutAsserting)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir =
        fs::temp_directory_path() / ("kv_displaysettingswindow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));

    using Outlets = DisplayPanelController_VIEWER_ONLY::Outlets;
    // Each case: what the pointer does in the inspector, and the settings it reads back afterwards.
    struct Case
    {
        const char* what;
        std::function<bool(const Outlets&)> act;
        std::function<std::string(CRenderingOptions&)> read;
        std::string expected;
    };
    auto edges = [](CRenderingOptions& o)
    { return std::to_string(o.GetEdgeDisplayMode()) + " " + std::to_string(o.GetEdgeColorMode()); };
    auto click = [](platform::Button* pBox)
    {
        return pBox != nullptr && pBox->window() != nullptr &&
               ClickAbove(MiddleOnScreen(*pBox), *pBox->window());
    };
    const std::vector<Case> cases = {
        {"Edges > By Axis",
         [](const Outlets& o) { return o.edgeDsiplayPopup && Choose(*o.edgeDsiplayPopup, 2); }, edges, "1 2"},
        {"Edges > By Material",
         [](const Outlets& o) { return o.edgeDsiplayPopup && Choose(*o.edgeDsiplayPopup, 1); }, edges, "1 0"},
        {"Edges > In One Colour",
         [](const Outlets& o) { return o.edgeDsiplayPopup && Choose(*o.edgeDsiplayPopup, 0); }, edges, "1 1"},
        {"Display Edges off", [&](const Outlets& o) { return click(o.edgeDisplayOn); }, edges, "0 1"},
        {"Display Edges on", [&](const Outlets& o) { return click(o.edgeDisplayOn); }, edges, "1 1"},
        {"Profiles", [&](const Outlets& o) { return click(o.profileCheck); },
         [](CRenderingOptions& o) { return std::to_string(o.GetDrawSilhouettes()); }, ""},
        {"Depth Cue", [&](const Outlets& o) { return click(o.depthQueCheck); },
         [](CRenderingOptions& o) { return std::to_string(o.GetDrawDepthQue()); }, ""},
        {"Extension", [&](const Outlets& o) { return click(o.extensionCheck); },
         [](CRenderingOptions& o) { return std::to_string(o.GetExtendLines()); }, ""},
        {"Endpoints", [&](const Outlets& o) { return click(o.lineEndCheck); },
         [](CRenderingOptions& o) { return std::to_string(o.GetDrawLineEnds()); }, ""},
    };

    bool bShown = false;
    int undoBefore = -1, undoAfter = -1;
    std::vector<Change> changes;
    std::vector<std::string> before; // the check boxes' settings before their click
    const ProgramRun run = RunUntilModelWindowShows(
        dir / "box.kvr",
        [&](KorvantaController& controller)
        {
            CKorvantaModel* pModel = controller.getModel();
            CRenderingOptions* pOptions = pModel != nullptr ? pModel->GetRenderingOptions() : nullptr;
            CUndoManager* pUndo = pModel != nullptr ? pModel->GetUndoManager() : nullptr;
            if (pOptions == nullptr || pUndo == nullptr)
                return;
            undoBefore = pUndo->GetUndoStackSize();
            bShown =
                platform::qt::triggerShownMenuItem(*controller.window(), {"Window"}, "Display Settings") &&
                appkit::RKInspector::isPanelShown(DisplayPanelController_VIEWER_ONLY::kClassName);
            auto* pPanel = dynamic_cast<DisplayPanelController_VIEWER_ONLY*>(
                appkit::RKInspectorManager::inspectorForClass(DisplayPanelController_VIEWER_ONLY::kClassName,
                                                              false));
            if (pPanel == nullptr || pPanel->window() == nullptr)
                return;
            // The inspector is the key window, as after the user's first click on it.
            pPanel->window()->makeKeyWindow();
            Settle();
            for (const Case& c : cases)
            {
                Change change;
                change.what = c.what;
                before.push_back(c.read(*pOptions));
                testing::internal::CaptureStderr();
                change.bClicked = c.act(pPanel->outlets());
                Settle();
                change.errors = testing::internal::GetCapturedStderr();
                change.settings = c.read(*pOptions);
                changes.push_back(change);
            }
            undoAfter = pUndo->GetUndoStackSize();
        });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    ASSERT_TRUE(bShown);
    ASSERT_EQ(changes.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        EXPECT_TRUE(changes[i].bClicked);
        // A check box turns its setting over; the pop-up's items set what they name.
        const std::string expected =
            !cases[i].expected.empty() ? cases[i].expected : (before[i] == "0" ? "1" : "0");
        EXPECT_EQ(changes[i].settings, expected);
        EXPECT_EQ(changes[i].errors.find("failed assertion"), std::string::npos) << changes[i].errors;
    }
    // Each choice that changed a setting is an edit the user can undo.
    int changed = 0;
    for (size_t i = 0; i < changes.size(); ++i)
        changed += changes[i].settings != before[i] ? 1 : 0;
    EXPECT_GE(undoBefore, 0);
    EXPECT_GT(changed, 0);
    EXPECT_EQ(undoAfter, undoBefore + changed);

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}
