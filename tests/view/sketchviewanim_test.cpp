// The view's animation slot, scenes and slideshow, driven as the window view drives them: redraws
// and frame timers go through the run loop on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/notificationcenter.h"
#include "model/draw/offscreenglcontext.h"
#include "model/draw/slideshow.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/korvantapage.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/pageoptions.h"
#include "model/scenes/slideshowoptions.h"
#include "model/scenes/viewpage.h"
#include "model/undo/undomanager.h"
#include "platform/application/alert.h"
#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "view/sketchview.h"
#include "view/viewinfo.h"
#include "viewapi/ianimation.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

namespace
{

// A window view without a window: a redraw request draws a frame when the loop is idle, and the next
// animation frame is a one-shot timer of the frame delay.
class RunLoopView : public CSketchView
{
public:
    RunLoopView()
    {
        IGLContext* pContext = CreateOffscreenGLContext(0, 0, false, 64, 48, 24, 8, 0, 0, 0);
        m_bReady = pContext != nullptr;
        SetGLContext(pContext);
        OnSize(64, 48);
    }
    // The idle redraw and the frame timer both hold a bare this, and the main run loop outlives
    // the view, so whatever is still queued is withdrawn here; it would otherwise call into a
    // destroyed object.
    ~RunLoopView() override
    {
        platform::RunLoop::main().cancelIdle(Key());
        if (m_frameTimer != 0)
            platform::RunLoop::main().cancelTimer(m_frameTimer);
        SetAnimation(nullptr);
    }
    bool IsReady() const { return m_bReady; }
    bool UsesSceneGraph() override { return false; }
    void Invalidate(bool) override
    {
        ++m_invalidations;
        platform::RunLoop::main().performWhenIdle([this] { Refresh(0, true); }, platform::kDefaultRunLoopMode,
                                                  Key());
    }
    // At most one frame timer is pending: an earlier one is cancelled before its id is
    // overwritten. The delay has a floor of 0.001, so a frame delay of 0 still puts the next frame
    // later on the clock than the present one.
    void ScheduleNextFrame() override
    {
        if (m_frameTimer != 0)
            platform::RunLoop::main().cancelTimer(m_frameTimer);
        m_frameTimer = platform::RunLoop::main().performAfterDelay(std::max(GetFrameDelay(), 0.001),
                                                                   [this]
                                                                   {
                                                                       // Cleared before the frame runs, because
                                                                       // OnAnimationFrame may come back to
                                                                       // ScheduleNextFrame and store a new id. Clearing
                                                                       // afterwards would wipe that id, and the new timer
                                                                       // could no longer be cancelled.
                                                                       m_frameTimer = 0;
                                                                       OnAnimationFrame();
                                                                   });
    }
    void CancelNextFrame() override
    {
        if (m_frameTimer != 0)
            platform::RunLoop::main().cancelTimer(m_frameTimer);
        m_frameTimer = 0;
    }

    int m_invalidations = 0;

private:
    std::string Key() const { return "redraw " + std::to_string(reinterpret_cast<uintptr_t>(this)); }

    bool m_bReady = false;
    platform::RunLoop::Id m_frameTimer = 0;
};

// The events of "Animation Notification" for one view, and the selected scene of each
// "Page Notification" while it lives.
class AnimationLog : public IObserver
{
public:
    // What is recorded depends on where a test creates the log: notifications from scenes and
    // selections set up before that point are not in it.
    AnimationLog()
    {
        CNotificationCenter::GetInstance()->AddObserver("Animation Notification", this);
        CNotificationCenter::GetInstance()->AddObserver("Page Notification", this);
    }
    ~AnimationLog() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    // The name decides what data points to. The else branch can take it for PageNotificationData
    // because the constructor subscribes to just these two names; a third subscription would need
    // its own branch.
    void OnNotify(const char* name, void* data) override
    {
        if (std::string(name) == "Animation Notification")
        {
            const auto* pData = static_cast<AnimationNotificationData*>(data);
            events.push_back(pData->event);
            // Pushed together with the event, so events and animations have the same length and
            // equal indexes belong to the same notification.
            animations.push_back(pData->pAnimation);
        }
        else
        {
            const auto* pData = static_cast<PageNotificationData*>(data);
            pageEvents.push_back(pData->event);
            if (pData->event == kPageSelected)
                selected.push_back(pData->pPage);
        }
    }
    int CountOf(int event) const { return static_cast<int>(std::count(events.begin(), events.end(), event)); }

    std::vector<int> events;
    std::vector<IAnimation*> animations;
    std::vector<int> pageEvents;
    std::vector<CKorvantaPage*> selected;
};

class SketchViewAnimTest : public ::testing::Test
{
protected:
    SketchViewAnimTest() : m_pModel(new CKorvantaModel())
    {
        platform::RunLoop::main().reset();
        m_previous = CKorvantaModel::SetActiveModel(m_pModel);
        m_view.SetModel(m_pModel);
        m_view.GetViewDefinition()->SetCamera(Camera(0));
        m_view.StoreCameraInModel();
        CPageOptions::SetDefaultShowTransition(true);
    }
    // The order matters: the animation goes and the loop is emptied while view and model are both
    // alive, and the view lets go of the model before the last line gives up the fixture's
    // reference. m_view itself is destroyed only after this body.
    ~SketchViewAnimTest() override
    {
        m_view.SetAnimation(nullptr);
        platform::RunLoop::main().reset();
        m_view.SetModel(nullptr);
        CKorvantaModel::SetActiveModel(m_previous);
        m_pModel->Release();
    }
    void SetUp() override
    {
        if (!m_view.IsReady())
            GTEST_SKIP() << "no off-screen OpenGL context on this system";
    }

    // Camera n looks at the origin from x = 10 + n.
    static CCamera Camera(int n)
    {
        return CCamera(CPoint3d(10 + n, -10, 3), CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1));
    }
    const CCamera& ViewCamera() { return m_view.GetViewDefinition()->GetCamera(); }
    CPageList* Pages() { return m_pModel->GetPages(); }
    // A camera scene seen from camera n, with its own transition time.
    CViewPage* AddScene(int n, double transitionTime, bool bInSlideshow = true)
    {
        // InsertPage takes the scene's camera from the view, so the view is put at camera n first
        // and back at camera 0 afterwards. A later visit to the scene therefore has to move the
        // camera for a test to pass.
        m_view.GetViewDefinition()->SetCamera(Camera(n));
        // The index names the scene to insert after. An empty list gives -1, which makes the scene
        // the first; with two scenes the index is 1 and the new one lands at 2.
        CViewPage* pPage =
            m_view.InsertPage(Pages()->GetCount() - 1, kPageCamera, CString(), CString(), bInSlideshow);
        pPage->SetTransitionTime(transitionTime);
        // The time a slideshow holds the scene; the lengths passed to Run in the slideshow tests
        // count on this one second.
        pPage->SetDelayTime(1.0);
        m_view.GetViewDefinition()->SetCamera(Camera(0));
        return pPage;
    }
    void Run(double seconds) { platform::RunLoop::main().advance(seconds); }

    // Declared before m_view so that virtual time is already in force when the view is built and
    // still is while it is destroyed; members are destroyed in reverse order.
    platform::VirtualClockScope m_clock;
    CKorvantaModel* m_pModel;
    CKorvantaModel* m_previous = nullptr;
    RunLoopView m_view;
};

TEST_F(SketchViewAnimTest, CameraMovesLongerThanATenthAnimateFrameByFrame)
{
    AnimationLog log;
    // A time of exactly 0.1 still counts as a jump: the camera is there when the call returns, the
    // slot stays empty and nothing is notified.
    m_view.AnimateToCamera(Camera(5), 0.1);
    EXPECT_TRUE(ViewCamera().IsEqual(Camera(5)));
    EXPECT_EQ(m_view.GetCurrentAnimationObject(), nullptr);
    EXPECT_TRUE(log.events.empty());

    // Just over a tenth is an animation already.
    m_view.AnimateToCamera(Camera(2), 0.11);
    EXPECT_NE(m_view.GetCurrentAnimationObject(), nullptr);
    Run(1.0);
    EXPECT_TRUE(ViewCamera().IsEqual(Camera(2)));
    // Both lists are cleared together to stay in step, leaving the log to the one-second move
    // below.
    log.events.clear();
    log.animations.clear();

    m_view.AnimateToCamera(Camera(1), 1.0);
    IAnimation* pTransition = m_view.GetCurrentAnimationObject();
    ASSERT_NE(pTransition, nullptr);
    EXPECT_FALSE(ViewCamera().IsEqual(Camera(1))) << "the first step is only a part of the way";
    Run(2.0);
    EXPECT_EQ(m_view.GetCurrentAnimationObject(), nullptr);
    EXPECT_TRUE(ViewCamera().IsEqual(Camera(1)));
    // Started, one notification per timer frame (the first step ran at once), stopped.
    ASSERT_GE(log.events.size(), 3u);
    EXPECT_EQ(log.events.front(), AnimationNotificationData::kStarted);
    EXPECT_EQ(log.events.back(), AnimationNotificationData::kStopped);
    // An exact count can be asked for because time passes only through Run.
    EXPECT_EQ(log.CountOf(AnimationNotificationData::kFrame), 16);
    for (IAnimation* pAnimation : log.animations)
        EXPECT_EQ(pAnimation, pTransition);
}

TEST_F(SketchViewAnimTest, SuspendedAnimationsWaitAndSettingTheSameOneIsReported)
{
    m_view.AnimateToCamera(Camera(1), 1.0);
    IAnimation* pTransition = m_view.GetCurrentAnimationObject();
    // The failed check is reported on stderr and the call returns, leaving the running transition
    // in its slot.
    testing::internal::CaptureStderr();
    m_view.SetAnimation(pTransition);
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("(m_pAnimation == NULL) || (m_pAnimation != pAnimation)"),
        std::string::npos);
    EXPECT_EQ(m_view.GetCurrentAnimationObject(), pTransition);

    // Pausing holds a plain camera move as well, with no slideshow running.
    m_view.PauseSlideshow();
    // A copy, because ViewCamera returns a reference to the live camera and the check below would
    // compare that camera with itself.
    const CCamera paused = ViewCamera();
    Run(3.0);
    EXPECT_TRUE(ViewCamera().IsEqual(paused));
    m_view.ResumeSlideshow();
    Run(2.0);
    EXPECT_TRUE(ViewCamera().IsEqual(Camera(1)));
    EXPECT_EQ(m_view.GetCurrentAnimationObject(), nullptr);
}

TEST_F(SketchViewAnimTest, NextAndPreviousWrapAroundTheSceneList)
{
    CViewPage* pA = AddScene(1, 0.0);
    // One scene: next goes to it again.
    Pages()->SetSelectedPage(pA);
    m_view.GoToNextPage();
    EXPECT_EQ(Pages()->GetSelectedPage(), pA);
    EXPECT_TRUE(ViewCamera().IsEqual(Camera(1)));

    CViewPage* pB = AddScene(2, 0.0);
    CViewPage* pC = AddScene(3, 0.0);
    ASSERT_EQ(Pages()->GetIndex(pC), 2);
    Pages()->SetSelectedPage(nullptr);
    // With nothing selected, previous goes to the last scene, index 2; next then wraps to the
    // first.
    m_view.GoToPreviousPage();
    EXPECT_EQ(Pages()->GetSelectedPage(), pC);
    EXPECT_TRUE(ViewCamera().IsEqual(Camera(3)));
    m_view.GoToNextPage();
    EXPECT_EQ(Pages()->GetSelectedPage(), pA);
    m_view.GoToNextPage();
    EXPECT_EQ(Pages()->GetSelectedPage(), pB);
    m_view.GoToPreviousPage();
    m_view.GoToPreviousPage();
    EXPECT_EQ(Pages()->GetSelectedPage(), pC);
}

TEST_F(SketchViewAnimTest, GoingToASceneRecordsOneCameraStepAndNoModelUndo)
{
    CViewPage* pPage = AddScene(4, 0.0);
    m_view.ResetCameraHistory();
    AnimationLog log;
    // The flag is global, so the test forces it on to see that GoToPage leaves it on, and then
    // puts back the value it found.
    const bool bRecording = g_bUndoRecording;
    g_bUndoRecording = true;
    m_view.GoToPage(pPage);
    EXPECT_TRUE(g_bUndoRecording);
    g_bUndoRecording = bRecording;
    EXPECT_TRUE(ViewCamera().IsEqual(Camera(4)));
    EXPECT_EQ(m_view.GetDelegate()->GetHistory().GetCount(), 1);
    // Showing, selected, shown: the selection comes last.
    EXPECT_EQ(log.pageEvents, (std::vector<int>{kPageShowing, kPageShown, kPageSelected}));
    // The single step holds the camera from before the visit, camera 0, where AddScene left the
    // view.
    m_view.UndoView();
    EXPECT_TRUE(ViewCamera().IsEqual(Camera(0)));

    // With a transition the scene animates, and the camera ends on the scene's.
    pPage->SetTransitionTime(1.5);
    m_view.GoToPage(pPage);
    EXPECT_NE(m_view.GetCurrentAnimationObject(), nullptr);
    Run(3.0);
    EXPECT_EQ(m_view.GetCurrentAnimationObject(), nullptr);
    EXPECT_TRUE(ViewCamera().IsEqual(Camera(4)));
}

TEST_F(SketchViewAnimTest, SlideshowSkipsUnmarkedScenesAndLoops)
{
    CViewPage* pA = AddScene(1, 0.0);
    CViewPage* pB = AddScene(2, 0.0, false);
    CViewPage* pC = AddScene(3, 0.0);
    Pages()->SetSelectedPage(pB);
    AnimationLog log;
    IAnimation* pShow = m_view.StartSlideshow(true);
    ASSERT_NE(pShow, nullptr);
    EXPECT_EQ(m_view.GetCurrentAnimationObject(), pShow);
    // Starting at the unmarked B starts at C; each scene is held for its delay of a second.
    EXPECT_TRUE(ViewCamera().IsEqual(Camera(3)));
    // The extra hundredth keeps each look just past a change: C at the start, A at 1.01, C at
    // 2.01, A at 3.01.
    Run(1.01);
    EXPECT_TRUE(ViewCamera().IsEqual(Camera(1)));
    Run(1.0);
    EXPECT_TRUE(ViewCamera().IsEqual(Camera(3)));
    Run(1.0);
    EXPECT_EQ(log.selected, (std::vector<CKorvantaPage*>{pC, pA, pC, pA}));
    // The command toggles.
    EXPECT_EQ(m_view.StartSlideshow(true), nullptr);
    EXPECT_EQ(m_view.GetCurrentAnimationObject(), nullptr);
}

TEST_F(SketchViewAnimTest, SlideshowScenesWithTransitionsAnimateThenHold)
{
    CViewPage* pA = AddScene(1, 0.5);
    AddScene(2, 0.5);
    Pages()->SetSelectedPage(pA);
    ASSERT_NE(m_view.StartSlideshow(true), nullptr);
    auto* pShow = dynamic_cast<CSlideshow*>(m_view.GetCurrentAnimationObject());
    ASSERT_NE(pShow, nullptr);
    EXPECT_NE(pShow->GetTransition(), nullptr);
    // At 0.6 the transition of 0.5 is over and the hold has begun; at 1.6 the hold has ended, near
    // 1.5, and the next transition runs; at 2.2 that one is over too.
    Run(0.6);
    EXPECT_TRUE(ViewCamera().IsEqual(Camera(1)));
    EXPECT_EQ(pShow->GetTransition(), nullptr) << "held";
    Run(1.0);
    EXPECT_NE(pShow->GetTransition(), nullptr) << "on the way to the second scene";
    Run(0.6);
    EXPECT_TRUE(ViewCamera().IsEqual(Camera(2)));
    m_view.StopSlideshow();
    EXPECT_EQ(m_view.GetCurrentAnimationObject(), nullptr);
}

TEST_F(SketchViewAnimTest, SlideshowWithoutMarkedScenesOrWhileAnimatingStartsNothing)
{
    AddScene(1, 0.0, false);
    // The count may already include alerts from earlier tests, so the checks below look at the
    // difference.
    const int alerts = platform::alertCount();
    EXPECT_EQ(m_view.StartSlideshow(true), nullptr);
    EXPECT_EQ(platform::alertCount(), alerts + 1);
    CString expected;
    expected.LoadString(10066);
    EXPECT_NE(platform::lastAlert().message.units().find(std::u16string(static_cast<LPCTSTR>(expected))),
              std::u16string::npos);

    // With a marked scene present, the next null cannot come from an empty show: StartSlideshow
    // finds the slot taken, ends the camera move and starts nothing, without an alert.
    AddScene(2, 0.0, true);
    m_view.AnimateToCamera(Camera(7), 1.0);
    ASSERT_NE(m_view.GetCurrentAnimationObject(), nullptr);
    EXPECT_EQ(m_view.StartSlideshow(true), nullptr);
    EXPECT_EQ(m_view.GetCurrentAnimationObject(), nullptr);
    EXPECT_EQ(platform::alertCount(), alerts + 1);
}

TEST_F(SketchViewAnimTest, InsertedScenesGetUniqueNamesAndTheSelection)
{
    CViewPage* pFirst = m_view.InsertPage(-1, kPageCamera, CString(u"Plan"), CString(u"d"), true);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->GetName(), CString(u"Plan"));
    // Asked before the insert, while the name is still free; afterwards pSecond would hold it and
    // the answer would differ.
    const CString numbered = Pages()->MakeUniqueName(20461);
    CViewPage* pSecond = m_view.InsertPage(0, kPageCamera, CString(u"Plan"), CString(), false);
    EXPECT_EQ(pSecond->GetName(), numbered);
    EXPECT_NE(pSecond->GetName(), CString(u"Plan"));
    EXPECT_EQ(Pages()->GetIndex(pSecond), 1);
    EXPECT_EQ(Pages()->GetSelectedPage(), pSecond);
    EXPECT_FALSE(pSecond->IsIncludedInAnimation());
    // Index -1 puts the scene in front, which moves the two earlier ones to 1 and 2.
    CViewPage* pAdded = m_view.AddPage(-1, kPageCamera, true);
    EXPECT_EQ(Pages()->GetIndex(pAdded), 0);
    EXPECT_FALSE(pAdded->GetName().IsEmpty());
    EXPECT_NE(pAdded->GetName(), pSecond->GetName());
    EXPECT_TRUE(pAdded->GetCamera().IsEqual(ViewCamera()));
}

TEST_F(SketchViewAnimTest, MovingUpdatingAndDeletingScenes)
{
    CViewPage* pA = AddScene(1, 0.0);
    CViewPage* pB = AddScene(2, 0.0);
    // At either end a move outwards changes nothing; the last move swaps the two, giving B, A.
    m_view.MovePageLeft(pA);
    EXPECT_EQ(Pages()->GetIndex(pA), 0);
    m_view.MovePageRight(pB);
    EXPECT_EQ(Pages()->GetIndex(pB), 1);
    m_view.MovePageRight(pA);
    EXPECT_EQ(Pages()->GetIndex(pA), 1);

    AnimationLog log;
    m_view.GetViewDefinition()->SetCamera(Camera(6));
    m_view.UpdatePage(pA, kPageCamera, false);
    EXPECT_TRUE(pA->GetCamera().IsEqual(Camera(6)));
    EXPECT_EQ(log.pageEvents, (std::vector<int>{kPageChanged}));

    // Deleting a scene that the running slideshow shows stops the slideshow first.
    Pages()->SetSelectedPage(pA);
    ASSERT_NE(m_view.StartSlideshow(true), nullptr);
    m_view.DeletePage(pA);
    EXPECT_EQ(m_view.GetCurrentAnimationObject(), nullptr);
    EXPECT_EQ(Pages()->GetCount(), 1);
    // Time goes on after the deletion so that a frame still scheduled for the stopped show would
    // get its chance to run.
    Run(3.0);
    m_view.DeletePage(nullptr);
    EXPECT_EQ(Pages()->GetCount(), 1);
}

} // namespace
