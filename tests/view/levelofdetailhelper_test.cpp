#include "view/levelofdetailhelper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "model/options/renderingoptions.h"
#include "model/undo/undomanager.h"
#include "platform/base/clock.h"
#include "platform/base/defaults.h"
#include "tests/support/recordingview_helpers.h"
#include "view/document/preferences.h"

namespace
{

// A view whose rendering options show no fog, watermarks, edge effects or sorted transparency and
// whose model has no shadow information; frames are timed on a virtual clock.
class LevelOfDetailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_options.SetDisplayFog(false);
        m_options.SetDisplayWatermarks(false);
        m_options.SetTransparencySort(0);
        m_options.SetEdgeColorMode(0);
        m_options.SetDrawSilhouettes(false);
        m_options.SetExtendLines(false);
        m_options.SetJitterEdges(false);
        m_options.SetDrawDepthQue(false);
        m_options.SetDrawLineEnds(false);
        m_options.SetEdgeType(0);
        ASSERT_FALSE(m_options.UsesEdgeEffect(-1));
        m_view.answers.pRenderingOptions = &m_options;
        m_helper.Initialize();
    }
    void TearDown() override
    {
        while (m_pushed-- > 0)
            m_helper.PopRequiredLevel();
    }

    // One frame of the given length in seconds.
    void Frame(double seconds)
    {
        m_helper.BeginFrame();
        m_clock.clock().advance(seconds);
        m_helper.EndFrame();
    }

    CUndoSuspend m_suspend; // options outside a model change without undo steps
    platform::VirtualClockScope m_clock;
    CRenderingOptions m_options;
    kvtest::RecordingView m_view;
    LevelOfDetailHelper m_helper{&m_view};
    int m_pushed = 0;
};

// Powers of two, so that frame times on the virtual clock come out exact.
constexpr double kSlow = 0.5;
constexpr double kFast = 0.0625;

// A target frame time of a quarter second for the life of the scope, written to a store of its own.
class QuarterSecondTarget
{
public:
    QuarterSecondTarget()
        : m_dir(std::filesystem::temp_directory_path() / ("kv_lod_" + std::to_string(::getpid()))),
          m_saved(platform::UserDefaults::standard().file())
    {
        platform::UserDefaults::standard().setFile(m_dir / "defaults.conf");
        Preferences::SetMaxDrawTime(0.25);
    }
    ~QuarterSecondTarget()
    {
        Preferences::SetMaxDrawTime(0.1667);
        platform::UserDefaults::standard().setFile(m_saved);
        std::filesystem::remove_all(m_dir);
    }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_saved;
};

} // namespace

TEST_F(LevelOfDetailTest, StartsAtFullDetailWithTheTargetFromThePreferences)
{
    EXPECT_EQ(m_helper.GetFlags(), unsigned(LOD_FULL));
    EXPECT_TRUE(m_helper.IsFullDetail());
    EXPECT_EQ(m_helper.GetTargetFrameTime(), Preferences::GetMaxDrawTime());
    EXPECT_EQ(m_helper.GetLastFrameTime(), -1.0);
    Frame(0.25);
    EXPECT_DOUBLE_EQ(m_helper.GetLastFrameTime(), 0.25);
}

// The first three frames after a reset change nothing; the fourth frame's start compares the second
// and third. Irrelevant features go in the same step as the first relevant one.
TEST_F(LevelOfDetailTest, OneStepDropsTheIrrelevantFeaturesWithTheText)
{
    Frame(kSlow);
    Frame(kSlow);
    Frame(kSlow);
    EXPECT_EQ(m_helper.GetFlags(), unsigned(LOD_FULL));
    m_helper.BeginFrame();
    EXPECT_EQ(m_helper.GetFlags(), unsigned(LOD_LOWEST | LOD_TEXTURES));
    m_helper.EndFrame();
}

TEST_F(LevelOfDetailTest, AdaptsDownToTheFloorAndBackUp)
{
    for (int i = 0; i < 4; ++i)
        Frame(kSlow);
    EXPECT_EQ(m_helper.GetFlags(), unsigned(LOD_LOWEST | LOD_TEXTURES));
    Frame(kSlow);
    EXPECT_EQ(m_helper.GetFlags(), unsigned(LOD_LOWEST));
    // At the floor slow frames count further reductions, up to 10.
    for (int i = 0; i < 15; ++i)
        Frame(kSlow);
    EXPECT_EQ(m_helper.GetDetailReduction(), 10u);

    // Slow then fast latches: no rise. A frame on the target breaks the pair without latching, so
    // two fast frames after it rise again: first the count, then the features.
    QuarterSecondTarget target;
    m_helper.Initialize();
    for (int i = 0; i < 20; ++i)
        Frame(kSlow);
    ASSERT_EQ(m_helper.GetDetailReduction(), 10u);
    Frame(0.25);
    Frame(kFast);
    Frame(kFast);
    for (unsigned expected = 9;; --expected)
    {
        m_helper.BeginFrame();
        EXPECT_EQ(m_helper.GetDetailReduction(), expected);
        EXPECT_EQ(m_helper.GetFlags(), unsigned(LOD_LOWEST));
        m_clock.clock().advance(kFast);
        m_helper.EndFrame();
        if (expected == 0)
            break;
    }
    Frame(kFast);
    EXPECT_EQ(m_helper.GetFlags(), unsigned(LOD_LOWEST | LOD_TEXTURES));

    m_helper.Reset();
    EXPECT_EQ(m_helper.GetFlags(), unsigned(LOD_FULL));
    EXPECT_EQ(m_helper.GetDetailReduction(), 0u);
}

TEST_F(LevelOfDetailTest, SlowThenFastLatches)
{
    for (int i = 0; i < 6; ++i)
        Frame(kSlow);
    ASSERT_EQ(m_helper.GetFlags(), unsigned(LOD_LOWEST));
    for (int i = 0; i < 5; ++i)
        Frame(kFast);
    EXPECT_EQ(m_helper.GetFlags(), unsigned(LOD_LOWEST));
    // Fast then slow takes one step and latches too.
    m_helper.Reset();
    Frame(kFast);
    Frame(kFast);
    Frame(kSlow);
    m_helper.BeginFrame();
    EXPECT_EQ(m_helper.GetFlags(), unsigned(LOD_LOWEST | LOD_TEXTURES));
    m_helper.EndFrame();
}

TEST_F(LevelOfDetailTest, TimesEqualToTheTargetAndDisabledViewsChangeNothing)
{
    QuarterSecondTarget target;
    m_helper.Initialize();
    for (int i = 0; i < 5; ++i)
        Frame(0.25);
    EXPECT_EQ(m_helper.GetFlags(), unsigned(LOD_FULL));

    m_view.state.bLevelOfDetailEnabled = false;
    for (int i = 0; i < 5; ++i)
        Frame(kSlow);
    EXPECT_EQ(m_helper.GetFlags(), unsigned(LOD_FULL));
}

TEST_F(LevelOfDetailTest, RequirementsAccumulate)
{
    EXPECT_EQ(m_helper.PushRequiredLevel(195), 195u);
    EXPECT_EQ(m_helper.PushRequiredLevel(7), 199u);
    EXPECT_EQ(m_helper.PopRequiredLevel(), 199u);
    EXPECT_EQ(m_helper.PopRequiredLevel(), 195u);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(m_helper.PopRequiredLevel(), 0u);
    m_helper.EndFrame();
    m_helper.BeginFrame();
    m_helper.BeginFrame();
    m_helper.EndFrame();
    EXPECT_EQ(m_helper.IsFlagRelevant(3), false);
    const std::string output = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(output, "baseapp/levelofdetailhelper:112: failed assertion `!required_lod_stack_.empty()'\n"
                      "baseapp/levelofdetailhelper:64: failed assertion `false'\n"
                      "baseapp/levelofdetailhelper:49: failed assertion `false'\n"
                      "baseapp/levelofdetailhelper:272: failed assertion `false'\n");

    // A requirement shows in the frame's flags, not in the adapted level.
    for (int i = 0; i < 5; ++i)
        Frame(kSlow);
    ASSERT_EQ(m_helper.GetFlags(), unsigned(LOD_LOWEST));
    m_helper.PushRequiredLevel(LOD_FULL);
    ++m_pushed;
    m_helper.BeginFrame();
    EXPECT_TRUE(m_helper.IsFullDetail());
    m_helper.EndFrame();
}

TEST_F(LevelOfDetailTest, RelevanceFollowsTheSettings)
{
    EXPECT_TRUE(m_helper.IsFlagRelevant(LOD_EDGES));
    EXPECT_TRUE(m_helper.IsFlagRelevant(LOD_FACES));
    EXPECT_TRUE(m_helper.IsFlagRelevant(LOD_TEXT));
    EXPECT_FALSE(m_helper.IsFlagRelevant(LOD_FOG));
    EXPECT_FALSE(m_helper.IsFlagRelevant(LOD_GROUND_SHADOWS)); // no shadow information
    m_options.SetDisplayFog(true);
    m_options.SetTransparencySort(1);
    m_options.SetEdgeColorMode(2);
    EXPECT_TRUE(m_helper.IsFlagRelevant(LOD_FOG));
    EXPECT_TRUE(m_helper.IsFlagRelevant(LOD_SORTED_TRANSPARENCY));
    EXPECT_TRUE(m_helper.IsFlagRelevant(LOD_EDGE_EFFECTS));
    struct Case
    {
        int renderMode;
        bool texture;
        bool relevant;
    };
    for (const Case& c :
         {Case{2, true, true}, Case{1, true, false}, Case{5, true, false}, Case{3, false, false}})
    {
        m_options.SetRenderMode(c.renderMode);
        m_options.SetTexture(c.texture);
        EXPECT_EQ(m_helper.IsFlagRelevant(LOD_TEXTURES), c.relevant) << c.renderMode;
    }
    m_options.SetRenderMode(0);
    EXPECT_FALSE(m_helper.IsFlagRelevant(LOD_FACES));

    ::testing::internal::CaptureStderr();
    m_view.answers.pRenderingOptions = nullptr;
    EXPECT_FALSE(m_helper.IsFlagRelevant(LOD_TEXT));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "baseapp/levelofdetailhelper:227: failed assertion `render_options != NULL'\n");
}
