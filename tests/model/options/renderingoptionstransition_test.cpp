#include "model/options/renderingoptionstransition.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/options/renderingoptions.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"

using tavrel::utils::CColor;

namespace
{

// Every value the blend writes, as one comparable row.
struct BlendedValues
{
    std::vector<uint32_t> colors;
    int groundTransparency;
    double fogStart, fogEnd;

    explicit BlendedValues(const CRenderingOptions& o)
        : colors{o.GetBackgroundColor().GetRGBA(),
                 o.GetFaceFrontColor().GetRGBA(),
                 o.GetFaceBackColor().GetRGBA(),
                 o.GetForegroundColor().GetRGBA(),
                 o.GetSectionActiveColor().GetRGBA(),
                 o.GetSectionDefaultCutColor().GetRGBA(),
                 o.GetSectionInactiveColor().GetRGBA(),
                 o.GetSectionFillColor().GetRGBA(),
                 o.GetConstructionColor().GetRGBA(),
                 o.GetSkyColor().GetRGBA(),
                 o.GetHorizonColor().GetRGBA(),
                 o.GetGroundColor().GetRGBA(),
                 o.GetFogColor().GetRGBA()},
          groundTransparency(o.GetGroundTransparency()), fogStart(o.GetFogStartDist()),
          fogEnd(o.GetFogEndDist())
    {
    }
};

void ExpectSame(const BlendedValues& actual, const BlendedValues& expected, const char* what)
{
    EXPECT_EQ(actual.colors, expected.colors) << what;
    EXPECT_EQ(actual.groundTransparency, expected.groundTransparency) << what;
    EXPECT_EQ(actual.fogStart, expected.fogStart) << what;
    EXPECT_EQ(actual.fogEnd, expected.fogEnd) << what;
}

// Settings whose every blended colour is c (alpha included), with horizon, ground and fog shown. The
// section fill colour stays at its default: no assignment carries it, so the copies never differ in it.
void Paint(CRenderingOptions& o, CColor c, int transparency, double fogStart, double fogEnd)
{
    o.SetBackgroundColor(c);
    o.SetFaceFrontColor(c);
    o.SetFaceBackColor(c);
    o.SetForegroundColor(c);
    o.SetSectionActiveColor(c);
    o.SetSectionDefaultCutColor(c);
    o.SetSectionInactiveColor(c);
    o.SetConstructionColor(c);
    o.SetSkyColor(c);
    o.SetHorizonColor(c);
    o.SetGroundColor(c);
    o.SetFogColor(c);
    o.SetFogUseBkColor(false);
    o.SetDrawHorizon(true);
    o.SetDrawGround(true);
    o.SetDisplayFog(true);
    o.SetGroundTransparency(transparency);
    o.SetFogStartDist(fogStart);
    o.SetFogEndDist(fogEnd);
}

class RenderingOptionsTransitionTest : public UnrecordedModelTest
{
protected:
    void SetUp() override
    {
        UnrecordedModelTest::SetUp();
        m_pFrom = std::make_unique<CRenderingOptions>();
        m_pTo = std::make_unique<CRenderingOptions>();
        m_pOut = std::make_unique<CRenderingOptions>();
        Paint(From(), CColor(10, 20, 30, 40), 0, 100.0, 200.0);
        Paint(To(), CColor(250, 240, 230, 220), 50, 300.0, 600.0);
    }
    // Made once undo recording is off, so that making them records nothing.
    std::unique_ptr<CRenderingOptions> m_pFrom, m_pTo, m_pOut;
    CRenderingOptions& From() { return *m_pFrom; }
    CRenderingOptions& To() { return *m_pTo; }
    CRenderingOptions& Out() { return *m_pOut; }
};

} // namespace

TEST_F(RenderingOptionsTransitionTest, EndWeightsGiveExactlyTheTwoSettings)
{
    CRenderingOptionsTransition transition(From(), To());
    BlendRenderingOptions(transition, 0.0, &Out());
    ExpectSame(BlendedValues(Out()), BlendedValues(From()), "weight 0");
    BlendRenderingOptions(transition, 1.0, &Out());
    ExpectSame(BlendedValues(Out()), BlendedValues(To()), "weight 1");

    // Halfway, channel values are truncated, alpha included; distances and transparency are mixed.
    BlendRenderingOptions(transition, 0.5, &Out());
    EXPECT_EQ(Out().GetSkyColor(), CColor(130, 130, 130, 130));
    EXPECT_EQ(Out().GetFogStartDist(), 200.0);
    EXPECT_EQ(Out().GetFogEndDist(), 400.0);
    // The copies are the transition's own: changing the originals later changes nothing.
    To().SetSkyColor(CColor(0, 0, 0, 255));
    BlendRenderingOptions(transition, 1.0, &Out());
    EXPECT_EQ(Out().GetSkyColor(), CColor(250, 240, 230, 220));
}

TEST_F(RenderingOptionsTransitionTest, GroundTransparencyIsTruncated)
{
    CRenderingOptionsTransition transition(From(), To());
    for (auto [w, expected] :
         {std::pair{0.5, 25}, std::pair{0.99, 49}, std::pair{0.01, 0}, std::pair{1.0, 50}})
    {
        BlendRenderingOptions(transition, w, &Out());
        EXPECT_EQ(Out().GetGroundTransparency(), expected) << w;
    }
}

// A switched feature blends only when both sides show it; the output keeps its own values otherwise.
TEST_F(RenderingOptionsTransitionTest, SwitchedFeaturesBlendOnlyWhenBothShowThem)
{
    const CColor untouched(1, 2, 3, 4);
    struct Case
    {
        const char* what;
        std::function<void(CRenderingOptions&)> switchOff;
        std::function<bool(const CRenderingOptions&)> untouchedInOut;
    };
    const Case cases[] = {
        {"ground", [](CRenderingOptions& o) { o.SetDrawGround(false); },
         [&](const CRenderingOptions& o)
         { return o.GetGroundColor() == untouched && o.GetGroundTransparency() == 7; }},
        {"horizon", [](CRenderingOptions& o) { o.SetDrawHorizon(false); },
         [&](const CRenderingOptions& o)
         { return o.GetSkyColor() == untouched && o.GetHorizonColor() == untouched; }},
        {"fog", [](CRenderingOptions& o) { o.SetDisplayFog(false); },
         [&](const CRenderingOptions& o)
         { return o.GetFogColor() == untouched && o.GetFogStartDist() == 1.0 && o.GetFogEndDist() == 2.0; }},
    };
    for (const Case& c : cases)
        for (bool bOffInTarget : {false, true})
        {
            CRenderingOptions from, to;
            from = From();
            to = To();
            c.switchOff(bOffInTarget ? to : from);
            CRenderingOptionsTransition transition(from, to);
            CRenderingOptions out;
            Paint(out, untouched, 7, 1.0, 2.0);
            BlendRenderingOptions(transition, 0.5, &out);
            EXPECT_TRUE(c.untouchedInOut(out))
                << c.what << (bOffInTarget ? " off in target" : " off at start");
            // What is not switched still blends.
            EXPECT_EQ(out.GetBackgroundColor(), CColor(130, 130, 130, 130)) << c.what;
        }

    // Without a horizon colour on either side the sky blends but the horizon colour is left alone.
    From().SetHorizonColor(CColor());
    To().SetHorizonColor(CColor());
    CRenderingOptionsTransition transition(From(), To());
    Out().SetHorizonColor(untouched);
    BlendRenderingOptions(transition, 0.5, &Out());
    EXPECT_EQ(Out().GetHorizonColor(), untouched);
    EXPECT_EQ(Out().GetSkyColor(), CColor(130, 130, 130, 130));
    // With one set, the other side's stands in as its display colour (a quarter of the sky over white).
    From().SetHorizonColor(CColor(0, 0, 0, 255));
    CRenderingOptionsTransition oneSided(From(), To());
    BlendRenderingOptions(oneSided, 1.0, &Out());
    EXPECT_EQ(Out().GetHorizonColor(), To().GetDisplayHorizonColor());
}

// The copies never join an undo operation, even while recording is on and none is open.
TEST_F(RenderingOptionsTransitionTest, CopiesStayOutOfUndo)
{
    g_bUndoRecording = true;
    const std::string printed = CapturedOutput(
        [&]
        {
            auto transition = std::make_unique<CRenderingOptionsTransition>(From(), To());
            transition.reset();
        });
    g_bUndoRecording = false;
    EXPECT_EQ(printed, "");
}
