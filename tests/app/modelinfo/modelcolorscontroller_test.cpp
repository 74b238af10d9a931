/*
 * Tests the settings page that ties colour wells, check boxes and a slider to the active model's
 * rendering options. The fixture has the page made by class name, and the tests then work in two
 * directions: they write options and call updateControls to see the controls follow, or work a
 * control and read the option back. The redraw counter of the base fixture is compared before and
 * after an edit, as an accepted edit asks for one redraw. The shared colour panel outlives a page,
 * so it is also checked that a hidden page no longer holds it.
 */
#include "app/modelinfo/modelcolorscontroller.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "app/modelinfo/modelstatisticscontroller.h"
#include "foundation/color.h"
#include "platform/colors/colorpanel.h"
#include "platform/colors/colorwell.h"
#include "platform/views/button.h"
#include "platform/views/slider.h"
#include "tests/app/settingspanel_helpers.h"

namespace
{

using tavrel::utils::CColor;

class ModelColorsTest : public settingstest::SettingsPanelTest
{
protected:
    void SetUp() override
    {
        SettingsPanelTest::SetUp();
        RegisterStatisticsAndColorsPages();
        // The page is looked up by its class name, so the registration above has to come first.
        m_page = MakePropertiesController(ModelColorsController::kClassName);
        ASSERT_NE(m_page, nullptr);
        ASSERT_NE(m_page->view(), nullptr);
        m_page->activate();
    }
    void TearDown() override
    {
        // The page goes while the base fixture's model is still there.
        m_page.reset();
        SettingsPanelTest::TearDown();
    }
    // The cast holds because SetUp asked for exactly this class by name.
    ModelColorsController& page() { return static_cast<ModelColorsController&>(*m_page); }
    const ModelColorsController::Outlets& o() { return page().outlets(); }
    // Packs the well's colour into one integer, so that expected and shown colours compare channel
    // for channel, alpha included.
    static uint32_t wellColor(const platform::ColorWell* pWell)
    {
        return ColorFromNSColor(pWell->color()).GetRGBA();
    }
    // A check box clicked by the user: its state turns, then its action goes.
    void toggle(platform::Button* pCheck, const char* action)
    {
        pCheck->setState(pCheck->state() != 0 ? 0 : 1);
        // An ASSERT in a helper leaves only the helper, so after a failure here the calling test
        // still runs on.
        ASSERT_TRUE(page().performSelector(action, pCheck));
    }

    std::unique_ptr<PropertiesController> m_page;
};

TEST_F(ModelColorsTest, ThePageShowsTheRenderingOptions)
{
    EXPECT_EQ(page().label().utf8(), "Colors");
    EXPECT_TRUE(page().isKindOfClass("PropertiesController"));
    options().SetBackgroundColor(CColor());
    options().SetForegroundColor(CColor());
    options().SetFaceFrontColor(CColor(10, 20, 30, 255));
    options().SetSkyColor(CColor(200, 210, 220, 255));
    options().SetDrawHorizon(true);
    options().SetDrawGround(false);
    options().SetDrawUnderground(true);
    options().SetGroundTransparency(42);
    page().updateControls();
    // Unset background and edges show their defaults.
    EXPECT_EQ(wellColor(o().backgroundColor), CColor::kWhite.GetRGBA());
    EXPECT_EQ(wellColor(o().edgeColor), CColor::kBlack.GetRGBA());
    EXPECT_EQ(wellColor(o().frontColor), CColor(10, 20, 30, 255).GetRGBA());
    EXPECT_EQ(wellColor(o().skyColor), CColor(200, 210, 220, 255).GetRGBA());
    EXPECT_EQ(o().showSkyCheck->state(), 1);
    EXPECT_EQ(o().showGroundCheck->state(), 0);
    EXPECT_EQ(o().showGroundFromBelowCheck->state(), 1);
    // The box keeps showing the stored value, here on, although it is disabled because the ground
    // is not drawn.
    EXPECT_FALSE(o().showGroundFromBelowCheck->isEnabled());
    EXPECT_EQ(o().groundTransparency->intValue(), 42);
}

TEST_F(ModelColorsTest, EachColourWellWritesItsKeyAndRedraws)
{
    struct Case
    {
        platform::ColorWell* ModelColorsController::Outlets::*well;
        const char* action;
        CColor (CRenderingOptions::*get)() const;
    };
    using O = ModelColorsController::Outlets;
    // Pointers to members let one loop drive nine wells. Each row ties a well to its action and to
    // the getter of the option it must write; the edge well writes the foreground colour.
    const Case cases[] = {
        {&O::backgroundColor, "backgroundColorChanged:", &CRenderingOptions::GetBackgroundColor},
        {&O::edgeColor, "edgeColorChanged:", &CRenderingOptions::GetForegroundColor},
        {&O::frontColor, "frontColorChanged:", &CRenderingOptions::GetFaceFrontColor},
        {&O::backColor, "backColorChanged:", &CRenderingOptions::GetFaceBackColor},
        {&O::highlightColor, "highlightColorChanged:", &CRenderingOptions::GetHighlightColor},
        {&O::lockedColor, "lockedColorChanged:", &CRenderingOptions::GetLockedColor},
        {&O::constructionColor, "constructionColorChanged:", &CRenderingOptions::GetConstructionColor},
        {&O::skyColor, "skyColorChanged:", &CRenderingOptions::GetSkyColor},
        {&O::groundColor, "groundColorChanged:", &CRenderingOptions::GetGroundColor},
    };
    // Every round gets its own colour, so a well that wrote another's option would be noticed. The
    // shade goes 1, 8, 15 and so on to 57 in the ninth round, whose largest channel is 59, well
    // inside a byte.
    int shade = 1;
    for (const Case& c : cases)
    {
        const auto channel = static_cast<std::uint8_t>(shade);
        const CColor chosen(channel, channel + 1, channel + 2, 255);
        shade += 7;
        platform::ColorWell* pWell = o().*c.well;
        // The colour panel hands the active well the user's colour, and the well sends its action.
        pWell->activate(true);
        // Taken after the well is activated, so that only the change of colour is counted.
        const int before = redraws();
        // The panel takes fractions: a channel of 8 goes in as 8/255 and has to come back as
        // exactly 8.
        platform::ColorPanel::shared().setColor(platform::Color::colorWithCalibratedRed(
            channel / 255.0, (channel + 1) / 255.0, (channel + 2) / 255.0, 1.0));
        // Letting the well go leaves the next round's colour with only its own well to reach.
        pWell->deactivate();
        EXPECT_EQ((options().*c.get)().GetRGBA(), chosen.GetRGBA()) << c.action;
        EXPECT_EQ(redraws(), before + 1) << c.action;
    }
}

TEST_F(ModelColorsTest, TheGroundSwitchEnablesTheBelowGroundSwitchAtOnce)
{
    options().SetDrawGround(true);
    page().updateControls();
    ASSERT_TRUE(o().showGroundFromBelowCheck->isEnabled());
    const int before = redraws();
    // The dependent box must follow within the action itself, as updateControls is not called
    // between the two toggles. Off and on again are two edits, hence two redraws.
    toggle(o().showGroundCheck, "showGroundChanged:");
    EXPECT_FALSE(options().GetDrawGround());
    EXPECT_FALSE(o().showGroundFromBelowCheck->isEnabled());
    toggle(o().showGroundCheck, "showGroundChanged:");
    EXPECT_TRUE(options().GetDrawGround());
    EXPECT_TRUE(o().showGroundFromBelowCheck->isEnabled());
    EXPECT_EQ(redraws(), before + 2);

    options().SetDrawHorizon(false);
    options().SetDrawUnderground(false);
    page().updateControls();
    toggle(o().showSkyCheck, "showSkyChanged:");
    toggle(o().showGroundFromBelowCheck, "onShowGroundFromBelowChanged:");
    EXPECT_TRUE(options().GetDrawHorizon());
    EXPECT_TRUE(options().GetDrawUnderground());
    // Without a sender a switch turns its key off.
    ASSERT_TRUE(page().performSelector("showSkyChanged:", nullptr));
    EXPECT_FALSE(options().GetDrawHorizon());
}

TEST_F(ModelColorsTest, TheTransparencySliderStoresWholeNumbers)
{
    // A fraction above one half tells cutting from rounding: 37.6 has to be stored as 37, where
    // rounding would give 38.
    o().groundTransparency->setDoubleValue(37.6);
    o().groundTransparency->sendAction();
    EXPECT_EQ(options().GetGroundTransparency(), 37);
    EXPECT_EQ(o().groundTransparency->intValue(), 37);
}

TEST_F(ModelColorsTest, HidingThePageLetsTheColourPanelGo)
{
    o().skyColor->activate(true);
    ASSERT_TRUE(o().skyColor->isActive());
    // There are two ways to put the page away, and each has to release the active well: deactivate
    // is tried with the sky well, suspend with the ground well.
    page().deactivate();
    EXPECT_FALSE(o().skyColor->isActive());
    EXPECT_EQ(platform::ColorPanel::shared().activeWell(), nullptr);
    o().groundColor->activate(true);
    page().suspend();
    EXPECT_FALSE(o().groundColor->isActive());
    // A colour chosen in the panel now reaches the model no more.
    const CColor before = options().GetGroundColor();
    platform::ColorPanel::shared().setColor(
        platform::Color::colorWithCalibratedRed(1 / 255.0, 2 / 255.0, 3 / 255.0, 1.0));
    EXPECT_EQ(options().GetGroundColor().GetRGBA(), before.GetRGBA());
}

TEST_F(ModelColorsTest, WithoutAnActiveModelTheControlsStayAndNothingChanges)
{
    options().SetDrawGround(true);
    options().SetGroundTransparency(10);
    page().updateControls();
    CKorvantaModel::SetActiveModel(nullptr);
    // The slider is moved away from the stored 10, so that finding 80 after updateControls proves
    // the control was left alone and not merely rewritten with the same value.
    o().groundTransparency->setIntValue(80);
    page().updateControls();
    EXPECT_EQ(o().groundTransparency->intValue(), 80);
    o().groundTransparency->sendAction();
    toggle(o().showGroundCheck, "showGroundChanged:");
    // The model is made active again before its options are read, and they must still hold the 10
    // and the drawn ground set at the start.
    CKorvantaModel::SetActiveModel(m_pModel);
    EXPECT_EQ(options().GetGroundTransparency(), 10);
    EXPECT_TRUE(options().GetDrawGround());
    // The count is absolute: neither the direct writes to the options nor the controls used
    // without a model have asked for a redraw.
    EXPECT_EQ(redraws(), 0);
}

} // namespace
