/*
 * Drives the shadow inspector through its real controls and compares them with the model's shadow
 * settings in both directions. A test sets the settings, shows the panel, then either changes a
 * control and sends its action, or changes a setting and reads the control. The plain fixture
 * sends actions by hand, and the Qt one at the end repeats the box clicks through real widgets.
 * The settings live in the fixture's model, so a test that depends on a starting value sets it
 * before the panel is shown.
 */
#include "app/inspectors/shadowpanelcontroller.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/inspectors/shadowcontroller.h"
#include "model/options/shadowinfo.h"
#include "model/undo/undomanager.h"
#include "platform/qt/qtbackend.h"
#include "platform/views/button.h"
#include "platform/views/slider.h"
#include "platform/views/textfield.h"
#include "platform/views/view.h"
#include "tests/app/settingspanel_helpers.h"
#include "tests/support/offscreenqt_helpers.h"
#include "view/document/kvrnotificationcenter.h"

namespace
{

// The helpers mimic a user: a control's value is changed first and its action sent second, so the
// handler finds the control already in its new state.
class ShadowPanelTest : public settingstest::SettingsPanelTest
{
protected:
    void SetUp() override
    {
        settingstest::SettingsPanelTest::SetUp();
        // Registration comes before any test body, because shown() looks the panel up by its class
        // name.
        RegisterShadowPanels();
    }
    void TearDown() override { settingstest::SettingsPanelTest::TearDown(); }

    CShadowInfo& shadows() { return *m_pModel->GetShadowInfo(); }
    // The shared shadow inspector, shown and expanded.
    ShadowPanelController& shown()
    {
        // The panel is opened by a toggle, not by a plain show, so each test calls shown() just
        // once and keeps the reference.
        appkit::RKInspector::togglePanel(ShadowPanelController::kClassName, nullptr);
        auto* panel = dynamic_cast<ShadowPanelController*>(
            appkit::RKInspector::sharedInstance(ShadowPanelController::kClassName));
        EXPECT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isExpanded());
        return *panel;
    }
    static void type(platform::TextField& field, const char* text)
    {
        // Setting the string alone is not an edit; the action sent afterwards is what carries the
        // text to the settings.
        field.setStringValue(platform::String::fromUTF8(text));
        field.sendAction();
    }
    static void toggle(platform::Button& box)
    {
        // nextState() gives the state a click would lead to, so a box at 1 goes to 0 before its
        // target hears of it.
        box.setState(box.nextState());
        platform::sendAction(box.action(), box.target(), &box);
    }
};

TEST_F(ShadowPanelTest, TheNibMakesEveryOutletAndTheControlsShowTheSettings)
{
    shadows().SetDisplayShadows(true);
    shadows().SetDisplayOnAllFaces(false);
    shadows().SetEdgesCastShadows(true);
    shadows().SetLight(65);
    ShadowPanelController& panel = shown();
    EXPECT_EQ(panel.nibName(), "ShadowPanel");
    EXPECT_EQ(panel.name(), "Shadow Settings");
    ShadowController* pLarge = panel.shadowControllerLarge();
    ASSERT_NE(pLarge, nullptr);
    // The outlets have different control types; casting each to const void* lets one list hold
    // them all.
    for (const void* outlet :
         {(const void*)panel.shadowsOnFacesCheck, (const void*)panel.shadowsOnGroundCheck,
          (const void*)panel.shadowsFromEdgesCheck, (const void*)panel.shadowLightSlider,
          (const void*)panel.shadowDarkSlider, (const void*)panel.lightEdit, (const void*)panel.darkEdit,
          (const void*)pLarge->shadowTimeSlider, (const void*)pLarge->shadowDateSlider,
          (const void*)pLarge->sunriseLabel, (const void*)pLarge->sunsetLabel,
          (const void*)pLarge->shadowTimeEdit, (const void*)pLarge->shadowDateEdit,
          (const void*)pLarge->shadowCheck, (const void*)pLarge->sunForShadingCheck})
        EXPECT_NE(outlet, nullptr);
    EXPECT_EQ(panel.shadowsOnFacesCheck->state(), 0);
    EXPECT_EQ(panel.shadowsOnGroundCheck->state(), 1);
    EXPECT_EQ(panel.shadowsFromEdgesCheck->state(), 1);
    EXPECT_TRUE(panel.shadowsOnFacesCheck->isEnabled());
    EXPECT_EQ(panel.shadowLightSlider->intValue(), 65);
    EXPECT_EQ(panel.lightEdit->stringValue().utf8(), "65");
    // The test sets no dark level, so 20 is the one the fixture's model starts with.
    EXPECT_EQ(panel.darkEdit->stringValue().utf8(), "20");
    EXPECT_EQ(pLarge->shadowCheck->state(), 1);
    EXPECT_TRUE(pLarge->isActive());
    // Hidden shadows disable the targets; the notification brings the inspector up to date.
    shadows().SetDisplayShadows(false);
    EXPECT_FALSE(panel.shadowsOnGroundCheck->isEnabled());
    EXPECT_EQ(pLarge->shadowCheck->state(), 0);
    // Collapsed, it observes nothing.
    panel.collapse(nullptr);
    EXPECT_FALSE(pLarge->isActive());
    shadows().SetDisplayShadows(true);
    // Shadows are on again, yet the box still reads disabled: the stale state shows that the
    // collapsed panel missed the change.
    EXPECT_FALSE(panel.shadowsOnGroundCheck->isEnabled());
}

TEST_F(ShadowPanelTest, TheLastTargetClearedSetsTheOther)
{
    shadows().SetDisplayShadows(true);
    shadows().SetDisplayOnAllFaces(false);
    shadows().SetDisplayOnGroundPlane(true);
    ShadowPanelController& panel = shown();
    // Counted after the panel is up, so that redraws caused by showing it do not enter the sum.
    const int before = redraws();
    // While shadows are displayed at least one target stays on. Here ground goes 1 to 0 with faces
    // at 0, so faces becomes 1; the next toggle runs the same rule the other way.
    toggle(*panel.shadowsOnGroundCheck);
    EXPECT_FALSE(shadows().GetDisplayOnGroundPlane());
    EXPECT_TRUE(shadows().GetDisplayOnAllFaces());
    EXPECT_EQ(panel.shadowsOnFacesCheck->state(), 1);
    toggle(*panel.shadowsOnFacesCheck);
    EXPECT_FALSE(shadows().GetDisplayOnAllFaces());
    EXPECT_TRUE(shadows().GetDisplayOnGroundPlane());
    // Each click changes two settings but costs one redraw, hence two for the two clicks.
    EXPECT_EQ(redraws(), before + 2);

    // With shadows hidden both may be off.
    shadows().SetDisplayShadows(false);
    // Ground is on and faces off at this point, as before the first click, but now nothing takes
    // over.
    toggle(*panel.shadowsOnGroundCheck);
    EXPECT_FALSE(shadows().GetDisplayOnGroundPlane());
    EXPECT_FALSE(shadows().GetDisplayOnAllFaces());

    toggle(*panel.shadowsFromEdgesCheck);
    EXPECT_TRUE(shadows().GetEdgesCastShadows());
    // A sender that is not the box changes nothing.
    panel.caseShadowsFromEdgesClicked(nullptr);
    EXPECT_TRUE(shadows().GetEdgesCastShadows());
}

TEST_F(ShadowPanelTest, LightAndDarkFollowEitherControlAndShowWhatWasKept)
{
    ShadowPanelController& panel = shown();
    panel.shadowLightSlider->setIntValue(30);
    panel.shadowLightSlider->sendAction();
    EXPECT_EQ(shadows().GetLight(), 30);
    EXPECT_EQ(panel.lightEdit->stringValue().utf8(), "30");
    type(*panel.darkEdit, "45");
    EXPECT_EQ(shadows().GetDark(), 45);
    EXPECT_EQ(panel.shadowDarkSlider->intValue(), 45);
    // A level the settings do not take leaves the field showing the level kept.
    const int before = redraws();
    // An out-of-range level is refused, not clamped: 150 leaves 30, not some upper limit. The edit
    // still causes one redraw, and both the field and the slider go back to 30.
    type(*panel.lightEdit, "150");
    EXPECT_EQ(shadows().GetLight(), 30);
    EXPECT_EQ(panel.lightEdit->stringValue().utf8(), "30");
    EXPECT_EQ(panel.shadowLightSlider->intValue(), 30);
    EXPECT_EQ(redraws(), before + 1);
}

TEST_F(ShadowPanelTest, WithoutAnActiveViewTheControlsKeepTheirContents)
{
    ShadowPanelController& panel = shown();
    // The view is taken away only after the panel has filled its controls, so the field has
    // contents to keep: 80, the light level the model starts with.
    SetActiveView(nullptr);
    shadows().SetLight(10);
    EXPECT_EQ(panel.lightEdit->stringValue().utf8(), "80");
}

// With undo recording on, as in the program, the levels and the targets change as one undo step each
// and assert nothing; Undo puts each back and Redo makes it again.
TEST_F(ShadowPanelTest, EachControlChangesTheSettingsAsAnUndoStep)
{
    shadows().SetDisplayShadows(true);
    ShadowPanelController& panel = shown();
    // Switched on after the setup change above, so only the controls' own changes are recorded
    // under it.
    g_bUndoRecording = true;
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    ASSERT_EQ(g_pActiveUndoManager, pUndo);
    // The cases run in order and build on each other. The faces box clears faces while ground is
    // on; the ground box then clears the last target, which turns faces back on. Those two changes
    // must still make a single step.
    const struct
    {
        const char* name;
        std::function<void()> act;
        std::function<bool()> changed;
    } cases[] = {
        {"light slider",
         [&]
         {
             panel.shadowLightSlider->setIntValue(30);
             panel.shadowLightSlider->sendAction();
         },
         [&] { return shadows().GetLight() == 30; }},
        {"dark field", [&] { type(*panel.darkEdit, "45"); }, [&] { return shadows().GetDark() == 45; }},
        {"faces box", [&] { toggle(*panel.shadowsOnFacesCheck); },
         [&] { return !shadows().GetDisplayOnAllFaces(); }},
        {"ground box", [&] { toggle(*panel.shadowsOnGroundCheck); },
         [&] { return !shadows().GetDisplayOnGroundPlane() && shadows().GetDisplayOnAllFaces(); }},
        {"edges box", [&] { toggle(*panel.shadowsFromEdgesCheck); },
         [&] { return shadows().GetEdgesCastShadows(); }},
    };
    for (const auto& c : cases)
    {
        // Read anew for each case, because the previous one ended with a redo and left its step on
        // the stack.
        const int steps = pUndo->GetUndoStackSize();
        testing::internal::CaptureStderr();
        c.act();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(c.changed()) << c.name;
        EXPECT_EQ(errors.find("failed assertion"), std::string::npos) << c.name << ": " << errors;
        EXPECT_EQ(pUndo->GetUndoStackSize(), steps + 1) << c.name;
        // The undo must make the case's condition false again, which also proves it was not true
        // beforehand. The redo then restores the state the next case starts from.
        pUndo->Undo();
        EXPECT_FALSE(c.changed()) << c.name << ", undone";
        pUndo->Redo();
        EXPECT_TRUE(c.changed()) << c.name << ", redone";
    }
    // The flag is global and outlives the test, so it is put back for the tests that follow.
    g_bUndoRecording = false;
}

// The shadow inspector under the Qt backend on Qt's off-screen platform: its panel and controls get
// peers, and clicks on the boxes at their places change the settings.
class ShadowPanelUnderQtTest : public UnderOffscreenQt<ShadowPanelTest>
{
};

TEST_F(ShadowPanelUnderQtTest, ClicksOnTheBoxesSwitchShadowsAndTheirTargets)
{
    // Everything starts off, a state allowed only while shadows are hidden, so each value that is
    // on later comes from a click.
    shadows().SetDisplayShadows(false);
    shadows().SetDisplayOnAllFaces(false);
    shadows().SetDisplayOnGroundPlane(false);
    ShadowPanelController& panel = shown();
    ASSERT_NE(panel.inspectorPanel(), nullptr);
    EXPECT_TRUE(panel.inspectorPanel()->isVisible());
    platform::Button& shadowBox = *panel.shadowControllerLarge()->shadowCheck;
    ASSERT_EQ(shadowBox.window(), panel.inspectorPanel());
    // The click needs a real widget behind the box, so a missing peer ends the test here.
    ASSERT_NE(shadowBox.peer(), nullptr);
    EXPECT_FALSE(panel.shadowsOnGroundCheck->isEnabled());
    // Shadows on with no target fall on the ground, and the targets become enabled.
    click(shadowBox);
    EXPECT_TRUE(shadows().AreShadowsDisplayed());
    EXPECT_TRUE(shadows().GetDisplayOnGroundPlane());
    EXPECT_EQ(shadowBox.state(), 1);
    EXPECT_TRUE(panel.shadowsOnGroundCheck->isEnabled());
    EXPECT_EQ(panel.shadowsOnGroundCheck->state(), 1);
    // The ground cleared: the faces take over.
    click(*panel.shadowsOnGroundCheck);
    EXPECT_FALSE(shadows().GetDisplayOnGroundPlane());
    EXPECT_TRUE(shadows().GetDisplayOnAllFaces());
    EXPECT_EQ(panel.shadowsOnFacesCheck->state(), 1);
}

} // namespace
