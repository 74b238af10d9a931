/*
 * Checks how a settings inspector takes its name, views and sizes from a nib, how its detail view
 * and menu item behave, and how real clicks reach the model's options. Two small controllers feed
 * the first tests: one is served by a builder function registered as a nib, the other names a nib
 * that is not registered. The fixture registers nib and classes before an inspector is asked for
 * by name. The last test runs the display and fog panels with Qt peers and clicks their controls.
 */
#include "app/inspectors/settingspanelcontroller.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/inspectors/displaypanelcontroller.h"
#include "app/inspectors/fogsettingscontroller.h"
#include "appkit/nib.h"
#include "model/scenes/viewdefinition.h"
#include "platform/menus/menu.h"
#include "platform/qt/qtbackend.h"
#include "platform/views/button.h"
#include "platform/views/slider.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
#include "tests/app/settingspanel_helpers.h"
#include "tests/support/offscreenqt_helpers.h"

namespace
{

using settingstest::SettingsPanelTest;

// A settings inspector whose nib window is resizable with a minimum of 200 x 150 and comes with a
// detail view 80 high.
class SizedSettings : public SettingsPanelController
{
public:
    // Must match the name registered in SetUp, which is how the loader finds the builder function.
    std::string nibName() const override { return "SizedSettingsNib"; }
};

// One whose nib does not load.
class MissingSettings : public SettingsPanelController
{
public:
    std::string nibName() const override { return "NoSuchNib"; }
};

// Plays the part of a nib: it fills the owner's outlets and returns true for loaded. The reference
// cast throws if the owner is of another class, so a wrong registration shows at once.
bool BuildSizedSettingsNib(platform::Object& owner)
{
    auto& controller = dynamic_cast<SizedSettings&>(owner);
    auto window = std::make_unique<platform::Window>(
        platform::Rect{0, 0, 240, 180}, platform::kTitledWindowMask | platform::kResizableWindowMask);
    window->setTitle(platform::String::fromUTF8("Sized Settings"));
    // Differs from the 240 x 180 content on purpose, so the tests can tell the minimum size from
    // the view's own size.
    window->setMinSize({200, 150});
    controller.setDetailViewOutlet(std::make_unique<platform::View>(platform::Rect{0, 0, 240, 80}));
    // The controller takes ownership of both the window and its content view, as it did of the
    // detail view above.
    controller.setWindowOutlet(std::move(window),
                               std::make_unique<platform::View>(platform::Rect{0, 0, 240, 180}));
    return true;
}

class SettingsPanelControllerTest : public SettingsPanelTest
{
protected:
    void SetUp() override
    {
        SettingsPanelTest::SetUp();
        // Nib and classes are registered after the base fixture is ready and before a test asks
        // for an inspector, since the shared instance is looked up by class name.
        appkit::registerNib("SizedSettingsNib", &BuildSizedSettingsNib);
        RegisterSettingsPanelClass<SizedSettings>("SizedSettings");
        RegisterSettingsPanelClass<MissingSettings>("MissingSettings");
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, so the base fixture is taken down last.
        appkit::unregisterNib("SizedSettingsNib");
        SettingsPanelTest::TearDown();
    }
    // Gives null both when no such inspector exists and when it is not a settings inspector, so
    // callers assert on the result first.
    static SettingsPanelController* inspector(const std::string& name)
    {
        return dynamic_cast<SettingsPanelController*>(appkit::RKInspector::sharedInstance(name));
    }
};

TEST_F(SettingsPanelControllerTest, TheNibWindowGivesNameViewAndMinimumSize)
{
    SettingsPanelController* sized = inspector("SizedSettings");
    ASSERT_NE(sized, nullptr);
    // The name is the nib window's title, with a space, and not the registered class name
    // "SizedSettings".
    EXPECT_EQ(sized->name(), "Sized Settings");
    ASSERT_NE(sized->mainView(), nullptr);
    EXPECT_EQ(sized->mainView()->window(), nullptr) << "the content left the nib's window";
    EXPECT_EQ(sized->nibWindow(), nullptr);
    EXPECT_TRUE(sized->resizable());
    // A resizable nib window makes the content view stretch in both directions, so that it follows
    // the panel it is moved into.
    EXPECT_EQ(sized->mainView()->autoresizingMask(),
              platform::kViewWidthSizable | platform::kViewHeightSizable);
    EXPECT_EQ(sized->mainViewSize(), (platform::Size{240, 180}));

    appkit::RKInspector::showPanel("SizedSettings", nullptr);
    ASSERT_TRUE(sized->isExpanded());
    EXPECT_EQ(appkit::RKInspector::state("SizedSettings"), 1);
    EXPECT_EQ(sized->inspectorPanel()->title().utf8(), "Sized Settings");
    EXPECT_EQ(sized->minSize(), (platform::Size{200, 150}));
    sized->showDetailView(nullptr);
    ASSERT_TRUE(sized->isDetailViewShown());
    // The detail view's height is added to the minimum: 150 + 80 = 230, with the width unchanged.
    // Hiding it must take the 80 off again.
    EXPECT_EQ(sized->minSize(), (platform::Size{200, 230}));
    sized->hideDetailView(nullptr);
    EXPECT_EQ(sized->minSize(), (platform::Size{200, 150}));
    // Asked to load again while its panel shows the views, it keeps them.
    platform::View* shownView = sized->mainView();
    EXPECT_TRUE(sized->loadNIBFile());
    // The same pointer is required: building new views here would pull the shown ones out from
    // under the open panel.
    EXPECT_EQ(sized->mainView(), shownView);
    EXPECT_EQ(shownView->window(), sized->inspectorPanel());
}

TEST_F(SettingsPanelControllerTest, ANibThatDoesNotLoadLeavesTheClassName)
{
    SettingsPanelController* missing = inspector("MissingSettings");
    ASSERT_NE(missing, nullptr);
    // With no window to give a title, the registered class name stands in as the name.
    EXPECT_EQ(missing->name(), "MissingSettings");
    // A further attempt fails again and must leave the controller without a half-built view.
    EXPECT_FALSE(missing->loadNIBFile());
    EXPECT_EQ(missing->mainView(), nullptr);
    EXPECT_FALSE(missing->resizable());
}

TEST_F(SettingsPanelControllerTest, TheDetailItemNamesTheStepAndNeedsADetailView)
{
    SettingsPanelController* sized = inspector("SizedSettings");
    appkit::RKInspector::showPanel("SizedSettings", nullptr);
    platform::MenuItem item(platform::String::fromUTF8("x"), "toggleDetail:", platform::String());
    // The item starts with a wrong title and a set check mark, so the test sees validation
    // overwrite both.
    item.setState(platform::kOnState);
    EXPECT_TRUE(sized->validateMenuItem(item));
    EXPECT_EQ(item.title().utf8(), "Show Details");
    EXPECT_EQ(item.state(), platform::kOffState);

    // The command through the responder: the menu item is no button of the inspector.
    ASSERT_TRUE(sized->performSelector("toggleDetail:", &item));
    EXPECT_TRUE(sized->isDetailViewShown());
    EXPECT_TRUE(sized->validateMenuItem(item));
    // The title tells what the command would do next, so it changes once the detail view is shown.
    EXPECT_EQ(item.title().utf8(), "Hide Details");

    // Without a detail view the item is disabled.
    auto* display = inspector(DisplayPanelController_VIEWER_ONLY::kClassName);
    ASSERT_NE(display, nullptr);
    // The display panel has loaded its main view, so the refusal below is due to the lack of a
    // detail view and not to a failed nib.
    ASSERT_NE(display->mainView(), nullptr);
    platform::MenuItem other(platform::String::fromUTF8("x"), "toggleDetail:", platform::String());
    EXPECT_FALSE(display->validateMenuItem(other));
    // The title is set even though the item is disabled.
    EXPECT_EQ(other.title().utf8(), "Show Details");

    // Other actions are left alone.
    platform::MenuItem unrelated(platform::String::fromUTF8("Keep"), "somethingElse:", platform::String());
    // Validation acts on the item's action; for one it does not know it answers true and leaves
    // the title as it was.
    EXPECT_TRUE(display->validateMenuItem(unrelated));
    EXPECT_EQ(unrelated.title().utf8(), "Keep");
}

// The settings inspectors under the Qt backend on Qt's off-screen platform: their panels and controls
// get peers, and clicks at the controls' places change the model's settings.
class SettingsPanelsUnderQtTest : public UnderOffscreenQt<SettingsPanelTest>
{
};

TEST_F(SettingsPanelsUnderQtTest, ClicksOnTheControlsChangeTheSettings)
{
    options().SetRenderMode(2);
    // Set before the panel opens, so the box comes up checked and the first click has to switch
    // the edges off.
    options().SetEdgeDisplayMode(1);
    appkit::RKInspector::togglePanel(DisplayPanelController_VIEWER_ONLY::kClassName, nullptr);
    auto& display = dynamic_cast<DisplayPanelController_VIEWER_ONLY&>(
        *appkit::RKInspector::sharedInstance(DisplayPanelController_VIEWER_ONLY::kClassName));
    ASSERT_NE(display.inspectorPanel(), nullptr);
    EXPECT_TRUE(display.inspectorPanel()->isVisible());
    platform::Button& box = *display.outlets().edgeDisplayOn;
    // A click is aimed at the control's place in its window, so the box must already sit in the
    // panel.
    ASSERT_EQ(box.window(), display.inspectorPanel());
    EXPECT_NE(display.inspectorPanel()->peer(), nullptr);
    EXPECT_NE(box.peer(), nullptr);
    ASSERT_EQ(box.state(), 1);
    // Read just before the click, so redraws caused by opening the panel do not count. The click
    // must cause exactly one.
    const int before = redraws();
    click(box);
    EXPECT_EQ(options().GetEdgeDisplayMode(), 0);
    EXPECT_EQ(box.state(), 0);
    EXPECT_EQ(redraws(), before + 1);
    click(box);
    EXPECT_EQ(options().GetEdgeDisplayMode(), 1);

    // The fog switch, clicked, turns fog on from unset distances: the sliders stand at 20 and 80.
    CViewDefinition definition;
    // Fixed near and far distances give the fog a known depth range to work out its own distances
    // from.
    definition.SetUseForcedNearFar(true, 10.0, 1000.0);
    // Lends the view a local object, which must be taken back before the function ends.
    view.answers.pViewDefinition = &definition;
    // Negative distances mean unset here, so the switch has to supply a start and an end itself.
    options().SetFogStartDist(-1.0);
    options().SetFogEndDist(-1.0);
    appkit::RKInspector::togglePanel(FogSettingsController::kClassName, nullptr);
    auto& fog = dynamic_cast<FogSettingsController&>(
        *appkit::RKInspector::sharedInstance(FogSettingsController::kClassName));
    ASSERT_TRUE(fog.isExpanded());
    ASSERT_TRUE(fog.inspectorPanel()->isVisible());
    click(*fog.outlets().displayFogSwitch);
    EXPECT_TRUE(options().GetDisplayFog());
    EXPECT_FLOAT_EQ(fog.outlets().startSlider->doubleValue(), 20.0);
    EXPECT_FLOAT_EQ(fog.outlets().endSlider->doubleValue(), 80.0);
    // The definition goes out of scope on return, and the fixture's view outlives it, so the
    // pointer is cleared first.
    view.answers.pViewDefinition = nullptr;
}

} // namespace
