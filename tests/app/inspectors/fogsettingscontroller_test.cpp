/*
 * Drives the fog panel through its outlets and actions and compares what the controls show with
 * the fog options of the model. Data goes both ways: a control's action writes the options and may
 * move the other slider, while certain option changes refresh the controls. Tests mostly set the
 * options before opening the panel, because a changed distance alone does not reach the sliders.
 * The view's forced near 10 and far 1000 put those distances at slider positions 20 and 80.
 */
#include "app/inspectors/fogsettingscontroller.h"

#include <gtest/gtest.h>

#include "app/inspectors/fogeditor.h"
#include "foundation/color.h"
#include "model/scenes/viewdefinition.h"
#include "platform/colors/colorwell.h"
#include "platform/views/slider.h"
#include "platform/views/textfield.h"
#include "tests/app/settingspanel_helpers.h"
#include "view/document/shellservices.h"

namespace
{

class FogSettingsTest : public settingstest::SettingsPanelTest
{
protected:
    void SetUp() override
    {
        SettingsPanelTest::SetUp();
        m_definition.SetUseForcedNearFar(true, 10.0, 1000.0);
        view.answers.pViewDefinition = &m_definition;
    }
    // Opens the shared panel by class name and hands back a reference that the caller does not
    // own. It toggles, so a test calls it once, with the panel still closed.
    FogSettingsController& shown()
    {
        appkit::RKInspector::togglePanel(FogSettingsController::kClassName, nullptr);
        auto* fog = dynamic_cast<FogSettingsController*>(
            appkit::RKInspector::sharedInstance(FogSettingsController::kClassName));
        EXPECT_NE(fog, nullptr);
        EXPECT_TRUE(fog->isExpanded());
        return *fog;
    }
    // Does what a drag does: the new value first, then the action, since the handler reads the
    // value from the slider.
    static void slide(platform::Slider& slider, double value)
    {
        slider.setDoubleValue(value);
        slider.sendAction();
    }

    CViewDefinition m_definition;
};

TEST_F(FogSettingsTest, FogOnFromUnsetDistancesStandsTheSlidersAtTwentyAndEighty)
{
    options().SetDisplayFog(false);
    options().SetFogStartDist(-1.0);
    options().SetFogEndDist(-1.0);
    FogSettingsController& fog = shown();
    const FogSettingsController::Outlets& o = fog.outlets();
    EXPECT_EQ(fog.name(), "Fog Settings");
    EXPECT_FALSE(o.startSlider->isEnabled());
    EXPECT_FALSE(o.fogColorWell->isEnabled());
    o.displayFogSwitch->setState(1);
    // The result tells whether the panel knows the selector, so a misspelt or unregistered action
    // stops the test here.
    ASSERT_TRUE(fog.performSelector("displayFogChanged:", o.displayFogSwitch));
    EXPECT_TRUE(options().GetDisplayFog());
    // Switching on filled the unset distances with near and far, 10 and 1000, and the scale places
    // these at 20 and 80.
    EXPECT_FLOAT_EQ(o.startSlider->doubleValue(), 20.0);
    EXPECT_FLOAT_EQ(o.endSlider->doubleValue(), 80.0);
    EXPECT_TRUE(o.startSlider->isEnabled());
    EXPECT_TRUE(o.fogStartTextField->isHidden());
    EXPECT_EQ(o.fogEndTextField->floatValue(), 1000.0);
    // Unset distances show the ends of the sliders.
    options().SetFogStartDist(-1.0);
    options().SetFogEndDist(-1.0);
    // Has to be called by hand, as setting a distance does not refresh the panel.
    fog.updateControls();
    EXPECT_EQ(o.startSlider->doubleValue(), 0.0);
    EXPECT_EQ(o.endSlider->doubleValue(), 100.0);
}

TEST_F(FogSettingsTest, TheEndStaysFiveUnitsBeyondTheStart)
{
    options().SetDisplayFog(true);
    FogSettingsController& fog = shown();
    const FogSettingsController::Outlets& o = fog.outlets();
    // Set without sending the action, so that the start's action alone has to settle the pair: 97
    // + 5 = 102, cut to 100 by the slider.
    o.endSlider->setDoubleValue(98.0);
    slide(*o.startSlider, 97.0);
    // 102 as far as the slider goes: the end stored is that of the value read back.
    EXPECT_EQ(o.endSlider->doubleValue(), 100.0);
    EXPECT_NEAR(options().GetFogEndDist(), 249999750.0, 249999750.0 * 1e-9);
    EXPECT_NEAR(options().GetFogStartDist(), FogDistanceFromFraction(0.97), 1e-6);
    EXPECT_NEAR(o.fogEndTextField->floatValue(), 249999750.0, 1.0);
    // Moving the end below the start pulls the start down, not below 0.
    slide(*o.endSlider, 3.0);
    // 3 - 5 would be -2, so the start stops at 0 and the gap is smaller than five here.
    EXPECT_EQ(o.startSlider->doubleValue(), 0.0);
    EXPECT_EQ(options().GetFogStartDist(), 0.0);
    EXPECT_NEAR(options().GetFogEndDist(), FogDistanceFromFraction(0.03), 1e-9);
    // A gap already wide enough moves only the slider moved.
    slide(*o.startSlider, 10.0);
    // The start at 10 had just met an end at 3 and pushed it to 15. An end of 50 leaves a gap of
    // 40, so the start keeps its place.
    slide(*o.endSlider, 50.0);
    EXPECT_EQ(o.startSlider->doubleValue(), 10.0);
    EXPECT_NEAR(options().GetFogEndDist(), 208.0, 1e-9);
    // Another sender does nothing.
    const double end = options().GetFogEndDist();
    int other = 0;
    // The handler tells the sliders apart by the sender, and the address of an int is neither of
    // them.
    fog.fogPositionChanged(&other);
    EXPECT_EQ(options().GetFogEndDist(), end);
}

TEST_F(FogSettingsTest, OnlyFogSwitchAndColourChangesRefresh)
{
    options().SetDisplayFog(true);
    options().SetFogStartDist(10.0);
    FogSettingsController& fog = shown();
    platform::Slider& start = *fog.outlets().startSlider;
    EXPECT_FLOAT_EQ(start.doubleValue(), 20.0);
    options().SetFogStartDist(1000.0); // code 23
    // Still 20 although the option now holds 1000: the panel is out of date on purpose until a
    // change it listens for comes along.
    EXPECT_FLOAT_EQ(start.doubleValue(), 20.0);
    options().SetFogColor(tavrel::utils::CColor(10, 20, 30, 255)); // code 22
    // The colour change refreshes the whole panel, not just the well, so the distance set earlier
    // shows up now.
    EXPECT_FLOAT_EQ(start.doubleValue(), 80.0);
    EXPECT_EQ(ColorFromNSColor(fog.outlets().fogColorWell->color()), tavrel::utils::CColor(10, 20, 30, 255));
    options().SetFogStartDist(10.0);
    options().SetDisplayFog(false); // code 19
    EXPECT_EQ(fog.outlets().displayFogSwitch->state(), 0);
    EXPECT_FALSE(start.isEnabled());
}

TEST_F(FogSettingsTest, TheWarningShowsWhileFogHidesTheModel)
{
    options().SetDisplayFog(true);
    // The fog ends at 5, short of near at 10, so nothing of the model would be seen.
    options().SetFogEndDist(5.0);
    FogSettingsController& fog = shown();
    platform::TextField& warning = *fog.outlets().modelHiddenByFogTF;
    EXPECT_FALSE(warning.isHidden());
    fog.outlets().displayFogSwitch->setState(0);
    // The handler works without a sender, because it takes the new state from the switch itself.
    fog.displayFogChanged(nullptr);
    EXPECT_TRUE(warning.isHidden());
}

TEST_F(FogSettingsTest, TheColourComesFromTheWellOrTheBackground)
{
    options().SetDisplayFog(true);
    options().SetFogUseBkColor(false);
    FogSettingsController& fog = shown();
    const FogSettingsController::Outlets& o = fog.outlets();
    EXPECT_TRUE(o.fogColorWell->isEnabled());
    o.fogColorWell->setColor(MakeNSColor(tavrel::utils::CColor(200, 100, 50, 255)));
    fog.performSelector("backgroundColorChanged:", o.fogColorWell);
    EXPECT_EQ(options().GetFogColor(), tavrel::utils::CColor(200, 100, 50, 255));
    o.useBackgroundColorSwitch->setState(1);
    fog.performSelector("useBackgroundColorChanged:", o.useBackgroundColorSwitch);
    EXPECT_TRUE(options().GetFogUseBkColor());
    // With the background's colour in use the well has nothing to choose, so it is disabled
    // although fog is on.
    EXPECT_FALSE(o.fogColorWell->isEnabled());
}

TEST_F(FogSettingsTest, WithoutAnActiveModelNothingChanges)
{
    options().SetDisplayFog(true);
    options().SetFogStartDist(10.0);
    options().SetFogEndDist(1000.0);
    FogSettingsController& fog = shown();
    const FogSettingsController::Outlets& o = fog.outlets();
    // Taken away only after the panel is open, so the controls hold real values when the actions
    // arrive without a model.
    CKorvantaModel::SetActiveModel(nullptr);
    const int before = redraws();
    slide(*o.startSlider, 99.0);
    o.displayFogSwitch->setState(0);
    fog.displayFogChanged(nullptr);
    // 99 + 5 is cut to 100: keeping the gap is a matter between the sliders and needs no model.
    EXPECT_EQ(o.endSlider->doubleValue(), 100.0) << "the slider itself moves";
    EXPECT_EQ(redraws(), before);
    EXPECT_EQ(fog.fogHintMenu(), nullptr);
    CKorvantaModel::SetActiveModel(m_pModel);
    // The switch was set to off and the start to 99, yet the model made active again still has the
    // options from the beginning.
    EXPECT_TRUE(options().GetDisplayFog());
    EXPECT_EQ(options().GetFogStartDist(), 10.0);
    EXPECT_EQ(options().GetFogEndDist(), 1000.0);
}

} // namespace
