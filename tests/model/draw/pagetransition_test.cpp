/*
 * Steps a page transition one frame at a time and checks the weights it announces, the camera,
 * options, sun time and section planes it moves, and the number of frames it takes. A recording
 * view supplies the model, camera and average frame time and logs the calls made on it, while a
 * virtual clock moves by the amounts the tests give it, so pacing does not depend on the machine.
 * A test first lets a scene capture the model's state, then changes the model, so that the
 * transition has a distance to cover back to the scene. A transition built without a frame rate
 * paces itself by the clock; one given a rate divides its duration into equal steps.
 */
#include "model/draw/pagetransition.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/notificationcenter.h"
#include "model/components/component.h"
#include "model/components/sectionplane.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/pageoptions.h"
#include "model/scenes/viewdefinition.h"
#include "model/scenes/viewpage.h"
#include "model/undo/undomanager.h"
#include "platform/base/clock.h"
#include "tests/support/model_helpers.h"
#include "tests/support/notificationlog_helpers.h"
#include "tests/support/recordingview_helpers.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;

namespace
{

// The weights of "PageFrameNotification" while it lives.
struct PageFrameLog : kvtest::NotificationValues<PageFrameData, double>
{
    // Reduces each notification to its weight as it arrives, so a test compares plain numbers
    // after the run instead of holding on to the payload.
    PageFrameLog()
        : NotificationValues("PageFrameNotification", [](PageFrameData* pData) { return pData->weight; })
    {
    }
};

// The year is fixed and the seconds are zero, and the time is made as UTC, so two results differ
// by whole minutes with no daylight-saving jump between them.
CLocalTime At(int month, int day, int hour, int minute)
{
    CLocalTime time;
    MakeTimeUTC(time, 2026, month, day, hour, minute, 0);
    return time;
}

class PageTransitionTest : public UnrecordedModelTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the view's answers below are filled from
        // m_pModel.
        UnrecordedModelTest::SetUp();
        m_definition.SetCamera(CCamera(CPoint3d(0, -10, 2), CPoint3d(0, 0, 2), CUnitVector3d(0, 0, 1)));
        m_view.answers.pModel = m_pModel;
        m_view.answers.pViewDefinition = &m_definition;
        m_view.answers.pRenderingOptions = m_pModel->GetRenderingOptions();
        m_view.answers.averageFrameTime = 0.05;
    }

    // A scene of the parts, looking from elsewhere, inserted into the model's list.
    CViewPage* Page(UINT flags, double transitionTime)
    {
        auto* pPage = new CViewPage(u"S", u"", flags);
        // The scene takes on the model's state when this helper runs. A test that wants something
        // to blend sets the target values before the call and the starting values after it, or
        // edits the scene's own copy afterwards.
        m_pModel->GetPages()->InsertPage(pPage, -1);
        // The fixture's view looks at the same target from (0, -10, 2), so the camera has a
        // quarter turn about (0, 0, 2) to travel.
        CCamera camera(CPoint3d(10, 0, 2), CPoint3d(0, 0, 2), CUnitVector3d(0, 0, 1));
        pPage->UpdateFromModel(m_pModel, &camera, nullptr, 0xfff, false);
        pPage->SetTransitionTime(transitionTime);
        return pPage;
    }

    // Steps with the clock moving a frame's time between steps; the number of steps that answered true.
    int Run(CPageTransition& t, double frameTime, const std::function<void(int)>& between = {})
    {
        // The final call, which answers false, is not counted. The callback runs before the clock
        // moves, so time it adds itself falls between the same two steps as the frame's own time.
        int frames = 0;
        while (t.NextFrame(&m_view))
        {
            ++frames;
            if (between)
                between(frames);
            m_clock.clock().advance(frameTime);
            // Stops a transition that never ends: the run returns 1001 and the caller's
            // expectation fails instead of the test hanging.
            if (frames > 1000)
                break;
        }
        return frames;
    }

    platform::VirtualClockScope m_clock;
    // Declared before the view, which keeps a pointer to it, so it is destroyed after the view.
    CViewDefinition m_definition;
    kvtest::RecordingView m_view;
};

TEST_F(PageTransitionTest, RealTimePacingEndsOnTime)
{
    CViewPage* pPage = Page(kPageCamera, 1.5);
    PageFrameLog log;
    CPageTransition t(&m_view, nullptr, pPage, 1.5);
    EXPECT_TRUE(t.AnimatesCamera());
    const int frames = Run(t, 0.05);
    // 1.5 s in steps of 0.05 s makes 30 frames; one frame either way is allowed because the
    // measured times are rounded.
    EXPECT_NEAR(frames, 30, 1);
    ASSERT_GE(log.values.size(), 3u);
    // Start, then a thirtieth of the remainder per frame at first, then the end.
    EXPECT_EQ(log.values[0], 0.0);
    EXPECT_NEAR(log.values[1], 0.05 / 1.5, 1e-9);
    // (Wall-clock seconds since 1970 keep about 1e-7 s of a frame.)
    EXPECT_NEAR(log.values[2], log.values[1] + (0.05 / 1.45) * (1 - log.values[1]), 1e-6);
    EXPECT_EQ(log.values.back(), 1.0);
    // Strictly rising weights also mean that no weight, the closing 1.0 included, is announced
    // twice.
    for (size_t i = 1; i < log.values.size(); ++i)
        EXPECT_GT(log.values[i], log.values[i - 1]);
    EXPECT_TRUE(t.IsDone());
    EXPECT_FALSE(t.NextFrame(&m_view));
    // The camera moves every frame and ends exactly on the scene's.
    EXPECT_EQ(m_view.Count("AnimateToCamera"), frames);
    // The first frame has no delay; later ones fill up to a 25th of a second.
    const std::vector<kvtest::ViewCall> delays = m_view.log.CallsOf("SetFrameDelay");
    ASSERT_EQ(static_cast<int>(delays.size()), frames);
    EXPECT_EQ(delays[0].args, "0");
    EXPECT_EQ(delays[1].args, "0.04");
}

TEST_F(PageTransitionTest, APauseDoesNotShortenTheRest)
{
    CViewPage* pPage = Page(kPageCamera, 1.5);
    CPageTransition plain(&m_view, nullptr, pPage, 1.5);
    const int without = Run(plain, 0.05);
    CPageTransition paused(&m_view, nullptr, pPage, 1.5);
    const int with = Run(paused, 0.05,
                         [&](int frame)
                         {
                             if (frame != 10)
                                 return;
                             // The three seconds lie wholly between the two Pause calls and are
                             // twice the transition's duration. If they counted as elapsed time,
                             // the run would end soon after frame 10 and the two frame counts
                             // would differ.
                             paused.Pause(true);
                             m_clock.clock().advance(3.0);
                             paused.Pause(false);
                         });
    EXPECT_EQ(with, without);
}

TEST_F(PageTransitionTest, FixedRateExportStepsEvenly)
{
    CViewPage* pPage = Page(kPageCamera, 1.5);
    PageFrameLog log;
    CPageTransition t(&m_view, nullptr, pPage, 1.5);
    t.SetFrameRate(10.0);
    // 1.5 s at 10 frames a second gives 15 steps.
    EXPECT_EQ(t.GetTotalFrames(&m_view), 15);
    // The clock does not matter at a fixed rate.
    const int frames = Run(t, 0.0);
    EXPECT_EQ(frames, 15);
    // There is one weight more than there are frames, because the starting 0 is announced as well
    // as the result of each step.
    ASSERT_EQ(log.values.size(), 16u);
    for (int i = 1; i <= 14; ++i)
        EXPECT_NEAR(log.values[static_cast<size_t>(i)], i / 15.0, 1e-12);
    EXPECT_EQ(log.values[15], 1.0);
    for (const kvtest::ViewCall& call : m_view.log.CallsOf("SetFrameDelay"))
        EXPECT_EQ(call.args, "0");
    EXPECT_FALSE(t.NextFrame(&m_view));
}

TEST_F(PageTransitionTest, TotalFramesFollowTheViewsPace)
{
    CViewPage* pPage = Page(kPageCamera, 2.0);
    CPageTransition t(&m_view, nullptr, pPage, 2.0);
    // 2.0 s at 0.1 s a frame is 20 frames. At 0.01 s the frame time is held at 0.04 s, which gives
    // 50, and a null view is counted at that same pace. The count follows the view's current
    // answer, so it changes between calls on one transition.
    m_view.answers.averageFrameTime = 0.1;
    EXPECT_EQ(t.GetTotalFrames(&m_view), 20);
    // Faster than 25 a second counts as 25.
    m_view.answers.averageFrameTime = 0.01;
    EXPECT_EQ(t.GetTotalFrames(&m_view), 50);
    EXPECT_EQ(t.GetTotalFrames(nullptr), 50);
}

TEST_F(PageTransitionTest, SunTimeTakesTheShortWayRoundMidnight)
{
    // Days and seconds are the expected signed deltas. From 23:00 to 01:00 the next day is 0 days
    // and 7200 seconds, not one day forward and 79200 seconds back; June 21 to December 21 at the
    // same hour is 183 days and 0 seconds.
    struct Case
    {
        CLocalTime from;
        CLocalTime to;
        int days;
        int seconds;
    };
    const Case cases[] = {
        {At(3, 1, 23, 0), At(3, 2, 1, 0), 0, 7200},
        {At(3, 2, 1, 0), At(3, 1, 23, 0), 0, -7200},
        {At(6, 21, 10, 0), At(6, 21, 14, 30), 0, 16200},
        {At(6, 21, 10, 0), At(12, 21, 10, 0), 183, 0},
    };
    CShadowInfo* pShadows = m_pModel->GetShadowInfo();
    ASSERT_NE(pShadows, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(FormatTimeDateText(c.to).ToUTF8());
        // The scene must capture the target time before the model is set back to the starting
        // time; in the other order both ends would be equal and nothing would move.
        pShadows->SetShadowTime(c.to);
        CViewPage* pPage = Page(kPageShadows, 1.0);
        pShadows->SetShadowTime(c.from);
        CPageTransition t(&m_view, nullptr, pPage, 1.0);
        ASSERT_TRUE(t.AnimatesShadows());
        t.SetFrameRate(2.0);
        ASSERT_TRUE(t.NextFrame(&m_view));
        EXPECT_EQ(t.GetDayDelta(), c.days);
        EXPECT_EQ(t.GetSecondDelta(), c.seconds);
        // Half way.
        EXPECT_EQ(pShadows->GetShadowTime().GetTime(), c.from.GetTime() +
                                                           static_cast<int>(0.5 * c.days) * 86400 +
                                                           static_cast<int>(0.5 * c.seconds));
        ASSERT_TRUE(t.NextFrame(&m_view));
        EXPECT_EQ(pShadows->GetShadowTime().GetTime(), c.to.GetTime());
    }
}

TEST_F(PageTransitionTest, AStyleOnlySceneBlendsWithoutMovingTheCamera)
{
    CRenderingOptions* pOptions = m_pModel->GetRenderingOptions();
    pOptions->SetBackgroundColor(tavrel::utils::CColor(200, 0, 0, 255));
    CViewPage* pPage = Page(kPageRenderingOptions, 1.0);
    // Changes the scene's own copy of the options and leaves the model's red in place, so half way
    // both red and blue stand near 100.
    pPage->GetRenderingOptions()->SetBackgroundColor(tavrel::utils::CColor(0, 0, 200, 255));
    PageFrameLog log;
    CPageTransition t(&m_view, nullptr, pPage, 1.0);
    EXPECT_FALSE(t.AnimatesCamera());
    t.SetFrameRate(2.0);
    ASSERT_TRUE(t.NextFrame(&m_view));
    const tavrel::utils::CColor half = pOptions->GetBackgroundColor();
    EXPECT_NEAR(half.GetRed(), 100, 1);
    EXPECT_NEAR(half.GetBlue(), 100, 1);
    ASSERT_TRUE(t.NextFrame(&m_view));
    EXPECT_EQ(pOptions->GetBackgroundColor(), tavrel::utils::CColor(0, 0, 200, 255));
    EXPECT_EQ(m_view.Count("AnimateToCamera"), 0);
    EXPECT_EQ(log.values, (std::vector<double>{0.0, 0.5, 1.0}));
}

TEST_F(PageTransitionTest, SectionPlanesGlideToTheScenesPlane)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    // A plane (0, 0, 1, -d) is the level z = d, so these two lie at z = 1 and z = 2.
    auto* pLeft = new CSectionPlane(tavrel::geometry::CPlane(0, 0, 1, -1));
    auto* pEntered = new CSectionPlane(tavrel::geometry::CPlane(0, 0, 1, -2));
    pRoot->AddElement(pLeft);
    pRoot->AddElement(pEntered);
    pRoot->SetActiveSectionPlane(pEntered);
    CViewPage* pPage = Page(kPageSectionPlanes, 1.0);
    ASSERT_EQ(pPage->GetSectionPlanes(), std::vector<CSectionPlane*>{pEntered});
    // With the other plane active, the transition starts from z = 1. It moves the scene's own
    // plane object through the steps in between, so that object must be back at exactly z = 2 when
    // the transition ends.
    pRoot->SetActiveSectionPlane(pLeft);

    CPageTransition t(&m_view, nullptr, pPage, 1.0);
    t.SetFrameRate(2.0);
    ASSERT_TRUE(t.NextFrame(&m_view));
    // Half way between z = 1 and z = 2, facing up all the way.
    EXPECT_NEAR(pEntered->GetPlane().SignedDistanceTo(CPoint3d(0, 0, 1.5)), 0.0, 1e-9);
    ASSERT_TRUE(t.NextFrame(&m_view));
    EXPECT_TRUE(pEntered->GetPlane().IsEqual(tavrel::geometry::CPlane(0, 0, 1, -2), true, 1e-12));
    // The view finishing the ended transition again changes nothing.
    t.Finish();
    EXPECT_TRUE(pEntered->GetPlane().IsEqual(tavrel::geometry::CPlane(0, 0, 1, -2), true, 1e-12));
}

TEST_F(PageTransitionTest, ScenesMakeTransitionsOnlyWhenTheyAnimate)
{
    CViewPage* pPage = Page(kPageCamera, -1.0);
    CViewPage* pFrom = Page(kPageCamera, -1.0);
    CPageTransition* pTransition = pPage->CreateTransition(&m_view, pFrom);
    ASSERT_NE(pTransition, nullptr);
    // At one frame a second the frame count is the duration rounded to whole seconds, which shows
    // that a negative transition time stands for the default one. A time of zero gives no
    // transition at all, and neither does a scene holding just axes, even with two seconds to
    // spend.
    pTransition->SetFrameRate(1.0);
    EXPECT_EQ(pTransition->GetTotalFrames(nullptr),
              static_cast<int>(CPageOptions::GetDefaultTransitionTime() + 0.5));
    // A transition obtained from a scene is given up by the caller through Release, unlike the
    // ones other tests keep on the stack.
    pTransition->Release();
    pPage->SetTransitionTime(0.0);
    EXPECT_EQ(pPage->CreateTransition(&m_view, pFrom), nullptr);
    CViewPage* pAxesOnly = Page(kPageAxes, 2.0);
    EXPECT_EQ(pAxesOnly->CreateTransition(&m_view, nullptr), nullptr);
}

TEST_F(PageTransitionTest, MissingViewOrSceneIsReportedAndEndsQuietly)
{
    testing::internal::CaptureStderr();
    // Both reports are made during construction, so the capture has to surround this line.
    // Construction still completes, and stepping the object comes to an end.
    CPageTransition t(nullptr, nullptr, nullptr, 1.0);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("failed assertion `pViewFrom'"), std::string::npos);
    EXPECT_NE(out.find("failed assertion `pPageTo'"), std::string::npos);
    EXPECT_EQ(Run(t, 0.5), 2);
}

} // namespace
