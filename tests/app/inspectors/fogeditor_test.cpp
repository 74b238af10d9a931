/*
 * Checks the scale that turns a fog slider's fraction into a distance and back, and what the fog
 * editor does to the model's fog options. The scale functions take no near or far as arguments:
 * they follow the active view, so the fixture gives its view a definition with forced values, 10
 * and 1000 unless a test changes them. The editor tests set options, call the editor, then read
 * back the options and the redraw count.
 */
#include "app/inspectors/fogeditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "model/scenes/viewdefinition.h"
#include "platform/menus/menu.h"
#include "tests/app/settingspanel_helpers.h"
#include "view/commands/command.h"
#include "view/document/shellservices.h"

namespace
{

class FogEditorTest : public settingstest::SettingsPanelTest
{
protected:
    void SetUp() override
    {
        SettingsPanelTest::SetUp();
        setNearFar(10.0, 1000.0);
    }
    void TearDown() override
    {
        // The shell state outlives the fixture, so a debug menu left on by one test would show in
        // the next.
        GetShellState().m_bDebugMenu = false;
        SettingsPanelTest::TearDown();
    }
    void setNearFar(double n, double f)
    {
        // The two checks make sure the forced values arrive unchanged, as the expected distances
        // are worked out from them. The view gets only the address of m_definition, so later
        // changes to it are seen at once.
        m_definition.SetUseForcedNearFar(true, n, f);
        ASSERT_EQ(m_definition.GetNear(), n);
        ASSERT_EQ(m_definition.GetFar(), f);
        view.answers.pViewDefinition = &m_definition;
    }

    CViewDefinition m_definition;
    CFogEditor m_editor;
};

TEST_F(FogEditorTest, TheScaleFollowsNearAndFar)
{
    // Slider position (a hundredth of the travel) -> distance, near 10 and far 1000.
    const struct
    {
        // The scale is not linear: 50 is halfway between near (20) and far (80), yet 208 is only
        // 198 past near, a fifth of the 990 between them.
        double slider, distance;
    } cases[] = {{0, 0}, {10, 40.0 / 9.0}, {20, 10}, {50, 208}, {80, 1000}, {90, 2250}, {100, 249999750}};
    for (const auto& c : cases)
    {
        EXPECT_NEAR(FogDistanceFromFraction(c.slider / 100.0), c.distance, 1e-9 * std::max(1.0, c.distance))
            << c.slider;
        if (c.slider < 100)
        {
            EXPECT_NEAR(FogFractionFromDistance(c.distance), c.slider / 100.0, 1e-9) << c.slider;
        }
    }
    // Beyond the top of the scale it stays at its end; below 0 it is 0.
    EXPECT_EQ(FogDistanceFromFraction(5.0), FogDistanceFromFraction(kFogMaxFraction));
    EXPECT_EQ(FogDistanceFromFraction(-0.5), 0.0);
    EXPECT_EQ(FogFractionFromDistance(-7.0), 0.0);
}

TEST_F(FogEditorTest, FractionsAndDistancesRoundTrip)
{
    for (int i = 0; i <= 999; ++i)
    {
        const double p = i / 1000.0;
        EXPECT_NEAR(FogFractionFromDistance(FogDistanceFromFraction(p)), p, 1e-9) << p;
    }
    // The values sit closely around near and far, where a jump between two stretches of the scale
    // would show. The tolerance grows with the distance.
    for (double d : {0.5, 9.99, 10.0, 10.01, 333.0, 999.9, 1000.0, 1e6})
        EXPECT_NEAR(FogDistanceFromFraction(FogFractionFromDistance(d)), d, 1e-9 * d) << d;
}

TEST_F(FogEditorTest, NoViewOrAFarOfZeroNeverDividesZeroByZero)
{
    // Without a view: near 0, far 1000.
    view.answers.pViewDefinition = nullptr;
    SetActiveView(nullptr);
    // NaN compares false with everything, so a plain test for "below zero" would let it through;
    // it has to come out as 0 as well.
    for (double d : {0.0, -1.0, std::nan("")})
        EXPECT_EQ(FogFractionFromDistance(d), 0.0) << d;
    EXPECT_NEAR(FogFractionFromDistance(1000.0), kFogFarFraction, 1e-12);
    EXPECT_EQ(FogDistanceFromFraction(0.1), 0.0);
    EXPECT_NEAR(FogDistanceFromFraction(kFogFarFraction), 1000.0, 1e-9);
    EXPECT_EQ(FogDistanceFromFraction(std::nan("")), 0.0);
    // A view with near and far 0: every answer a number, fractions below 1.
    SetActiveView(&view);
    // This also puts the definition back into the view's answers, which were emptied above.
    setNearFar(0.0, 0.0);
    for (double d : {0.0, 1.0, 50.0})
    {
        const double p = FogFractionFromDistance(d);
        EXPECT_TRUE(std::isfinite(p)) << d;
        EXPECT_GE(p, 0.0);
        EXPECT_LT(p, 1.0);
    }
    for (double p : {0.1, 0.5, 0.9, 1.0})
        EXPECT_TRUE(std::isfinite(FogDistanceFromFraction(p))) << p;
}

TEST_F(FogEditorTest, TurningFogOnWithoutDistancesTakesNearAndFar)
{
    options().SetFogStartDist(-1.0);
    options().SetFogEndDist(-1.0);
    const int before = redraws();
    m_editor.SetDisplayFog(true);
    EXPECT_TRUE(options().GetDisplayFog());
    EXPECT_EQ(options().GetFogStartDist(), 10.0);
    EXPECT_EQ(options().GetFogEndDist(), 1000.0);
    EXPECT_EQ(redraws(), before + 1);
    // Distances already set stay.
    m_editor.SetDisplayFog(false);
    options().SetFogStartDist(3.0);
    options().SetFogEndDist(-1.0);
    // One distance that is set is enough to keep both: the start stays 3 and the unset end is not
    // filled with far.
    m_editor.SetDisplayFog(true);
    EXPECT_EQ(options().GetFogStartDist(), 3.0);
    EXPECT_EQ(options().GetFogEndDist(), -1.0);
}

TEST_F(FogEditorTest, TheModelIsHiddenWhenTheFogEndsBeforeNear)
{
    options().SetFogEndDist(5.0);
    EXPECT_TRUE(m_editor.IsModelHiddenByFog());
    // An end exactly at near does not count as hiding; only one short of it does, like the 5
    // above.
    options().SetFogEndDist(10.0);
    EXPECT_FALSE(m_editor.IsModelHiddenByFog());
    // An end not set (-1) is no end.
    options().SetFogEndDist(-1.0);
    EXPECT_FALSE(m_editor.IsModelHiddenByFog());
}

TEST_F(FogEditorTest, TheHintMenuNeedsTheDebugMenu)
{
    GetShellState().m_bDebugMenu = false;
    EXPECT_EQ(m_editor.GetFogHintMenu(), nullptr);
    GetShellState().m_bDebugMenu = true;
    // Starting from 2 makes the later choice of hint 1 a real change.
    options().SetFogHint(2);
    // The caller owns the menu it gets, hence the unique_ptr.
    std::unique_ptr<CKorvantaMenu> menu(m_editor.GetFogHintMenu());
    auto* platformMenu = dynamic_cast<CKorvantaMenuMac*>(menu.get());
    ASSERT_NE(platformMenu, nullptr);
    const std::shared_ptr<platform::Menu>& items = platformMenu->GetMenu();
    ASSERT_EQ(items->numberOfItems(), 2);
    EXPECT_EQ(items->itemAtIndex(0)->title().utf8(), "Faster");
    EXPECT_EQ(items->itemAtIndex(1)->title().utf8(), "Nicer");
    // Choosing "Faster" sets hint 1 and redraws.
    const int before = redraws();
    InvokeCommandById(items->itemAtIndex(0)->tag());
    EXPECT_EQ(options().GetFogHint(), 1);
    EXPECT_EQ(redraws(), before + 1);
    // Without a model: nothing.
    CKorvantaModel::SetActiveModel(nullptr);
    EXPECT_EQ(m_editor.GetFogHintMenu(), nullptr);
    m_editor.SetDisplayFog(true);
    EXPECT_FALSE(m_editor.IsModelHiddenByFog());
}

} // namespace
