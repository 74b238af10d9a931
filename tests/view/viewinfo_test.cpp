#include "view/viewinfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/notificationcenter.h"
#include "model/entity/selectionset.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/backgroundimage.h"
#include "model/scenes/camera.h"
#include "model/topology/face.h"
#include "model/undo/undomanager.h"
#include "platform/base/clock.h"
#include "tests/support/boxscene.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;

namespace
{

// The camera history needs no pixels: the scene's view works without a GL context too.
class ViewHistoryTest : public ::testing::Test
{
protected:
    // The camera of state n looks along +y from x = n.
    void MoveTo(double x)
    {
        scene.view.GetViewDefinition()->SetEyeTargetUp(CPoint3d(x, -10, 1), CPoint3d(x, 0, 1),
                                                       CVector3d(0, 0, 1));
    }
    double CameraX() { return scene.view.GetViewDefinition()->GetCamera().GetEye().m_x; }
    // One camera command: begin, move, end.
    void Change(double x, int kind)
    {
        scene.view.BeginCameraChange();
        MoveTo(x);
        scene.view.EndCameraChange(kind);
    }
    const CViewHistory& History() { return scene.view.GetDelegate()->GetHistory(); }

    platform::VirtualClockScope clock;
    kvtest::BoxScene scene;
};

std::string Output(const std::function<void()>& action)
{
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

TEST_F(ViewHistoryTest, ChangesOfOneKindCloseTogetherMergeIntoOneStep)
{
    struct Case
    {
        int kind;
        double gap; // from the end of the first change to the start of the second
        int records;
    };
    const Case cases[] = {{8, 1.5, 1}, {8, 2.0, 1}, {8, 2.5, 2}, {0, 0.1, 2}, {0, 5.0, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " gap " << c.gap);
        scene.view.ResetCameraHistory();
        MoveTo(0);
        Change(1, c.kind);
        clock.clock().advance(c.gap);
        Change(2, c.kind);
        EXPECT_EQ(History().GetCount(), c.records);
        // Undo goes back to the state before the whole merged series.
        EXPECT_DOUBLE_EQ(History().GetRecord(0).m_camera.GetEye().m_x, 0.0);
    }
}

TEST_F(ViewHistoryTest, MergedStepTakesTheEndTimeOfTheLatestChange)
{
    MoveTo(0);
    Change(1, 8);
    const double first = History().GetRecord(0).m_time;
    EXPECT_DOUBLE_EQ(first, platform::wallTime());
    // Three steps 1.5 s apart: each measured from the end of the one before, so one step in all.
    for (double x : {2.0, 3.0, 4.0})
    {
        clock.clock().advance(1.5);
        Change(x, 8);
    }
    ASSERT_EQ(History().GetCount(), 1);
    EXPECT_DOUBLE_EQ(History().GetRecord(0).m_time, first + 4.5);
}

TEST_F(ViewHistoryTest, SelectionTransactionAndDisplayChangesCloseTheStep)
{
    struct Case
    {
        const char* what;
        std::function<void()> between;
        int records;
    };
    CFace* pFace = scene.m_boxFaces[2];
    int code = 16;
    RenderingOptionsChange change{16, scene.m_pModel->GetRenderingOptions()};
    RenderingOptionsChange bulk{0, scene.m_pModel->GetRenderingOptions()};
    const Case cases[] = {
        {"selection", [&] { scene.m_pModel->GetSelectionSet().Add(pFace, true); }, 2},
        {"transaction",
         [&]
         {
             CUndoManager* pUndo = scene.m_pModel->GetUndoManager();
             pUndo->StartOperation(0);
             pUndo->CommitOperation(0);
         },
         2},
        {"display change",
         [&] { CNotificationCenter::GetInstance()->PostNotification("Rendering Options Change", &change); },
         2},
        {"display bulk copy",
         [&] { CNotificationCenter::GetInstance()->PostNotification("Rendering Options Change", &bulk); }, 1},
        {"tool", [&] { CNotificationCenter::GetInstance()->PostNotification("Tool Notification", &code); },
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        scene.view.ResetCameraHistory();
        scene.m_pModel->GetSelectionSet().Clear(true);
        Change(1, 8);
        c.between();
        clock.clock().advance(0.5);
        Change(2, 8);
        EXPECT_EQ(History().GetCount(), c.records);
    }
}

TEST_F(ViewHistoryTest, DisplayChangesAndUndoAskTheNextFrameToResetTheLevelOfDetail)
{
    CSketchViewDelegate* pDelegate = scene.view.GetDelegate();
    EXPECT_FALSE(pDelegate->NeedsLevelOfDetailReset());
    int code = 25;
    RenderingOptionsChange bulk{0, scene.m_pModel->GetRenderingOptions()};
    CNotificationCenter::GetInstance()->PostNotification("Rendering Options Change", &bulk);
    EXPECT_FALSE(pDelegate->NeedsLevelOfDetailReset());
    // A real change of a display setting.
    CUndoSuspend suspend(true);
    scene.m_pModel->GetRenderingOptions()->SetDisplayText(
        !scene.m_pModel->GetRenderingOptions()->GetDisplayText());
    EXPECT_TRUE(pDelegate->NeedsLevelOfDetailReset());
    pDelegate->ClearLevelOfDetailReset();
    CNotificationCenter::GetInstance()->PostNotification("Undo Notification", &code);
    EXPECT_TRUE(pDelegate->NeedsLevelOfDetailReset());

    // A detached view hears the application's notifications still, but no longer the model.
    scene.view.SetModel(nullptr);
    pDelegate->ClearLevelOfDetailReset();
    CNotificationCenter::GetInstance()->PostNotification("Undo Notification", &code);
    EXPECT_TRUE(pDelegate->NeedsLevelOfDetailReset());
    scene.view.SetModel(scene.m_pModel);
}

TEST_F(ViewHistoryTest, ChangesThatChangeNothingRecordNothing)
{
    MoveTo(3);
    Change(3, 0);
    EXPECT_EQ(History().GetCount(), 0);
    // An end without a beginning records nothing either.
    MoveTo(4);
    scene.view.EndCameraChange(0);
    EXPECT_EQ(History().GetCount(), 0);
    EXPECT_FALSE(scene.view.GetDelegate()->IsCameraChangeOpen());
}

TEST_F(ViewHistoryTest, SixChangesKeepTheLastFiveStates)
{
    MoveTo(0);
    for (int i = 1; i <= 6; ++i)
        Change(i, 0);
    ASSERT_EQ(History().GetCount(), 5);
    EXPECT_EQ(History().GetCursor(), 4);
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(History().GetRecord(i).m_camera.GetEye().m_x, i + 1.0);
}

TEST_F(ViewHistoryTest, UndoAndRedoSwapStates)
{
    MoveTo(0);
    Change(1, 0);
    Change(2, 0);
    scene.view.UndoView();
    EXPECT_DOUBLE_EQ(CameraX(), 1.0);
    scene.view.UndoView();
    EXPECT_DOUBLE_EQ(CameraX(), 0.0);
    scene.view.RedoView();
    EXPECT_DOUBLE_EQ(CameraX(), 1.0);
    scene.view.RedoView();
    EXPECT_DOUBLE_EQ(CameraX(), 2.0);
    // Past the newest the cursor wraps and the history keeps cycling: back to the oldest state.
    scene.view.RedoView();
    EXPECT_DOUBLE_EQ(CameraX(), 0.0);

    // A new change after an undo drops the redo part.
    scene.view.ResetCameraHistory();
    MoveTo(0);
    Change(1, 0);
    Change(2, 0);
    scene.view.UndoView();
    Change(7, 0);
    ASSERT_EQ(History().GetCount(), 2);
    EXPECT_EQ(History().GetCursor(), 1);
    EXPECT_DOUBLE_EQ(History().GetRecord(1).m_camera.GetEye().m_x, 1.0);
    scene.view.UndoView();
    EXPECT_DOUBLE_EQ(CameraX(), 1.0);
}

// The model keeps the camera on the screen, which its file stores: after each camera command, and
// after every step back (Previous) and forward (Next) through the history, the model's camera is the
// view's. Two-point perspective then Previous used to leave the model in two-point.
TEST_F(ViewHistoryTest, EachStepLeavesTheModelWithTheCameraOnTheScreen)
{
    struct Case
    {
        const char* name;
        std::function<void(CSketchView&)> command;
    };
    const Case cases[] = {
        {"two-point perspective", [](CSketchView& view) { view.SetTwoPointPerspective(); }},
        {"parallel projection", [](CSketchView& view) { view.SetParallelProjection(); }},
        {"zoom extents", [](CSketchView& view) { view.ZoomExtents(nullptr); }},
    };
    const auto onScreen = [this]
    { return scene.m_pModel->GetCamera().IsEqual(scene.view.GetViewDefinition()->GetCamera()); };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene.view.ResetCameraHistory();
        // An orbit above the model, in perspective: every command has something to change.
        scene.view.GetViewDefinition()->SetPerspective(true);
        scene.view.GetViewDefinition()->SetEyeTargetUp(CPoint3d(6, -9, 7), CPoint3d(0, 0, 0),
                                                       CVector3d(0, 0, 1));
        scene.view.StoreCameraInModel();
        const CCamera before = scene.view.GetViewDefinition()->GetCamera();
        c.command(scene.view);
        const CCamera after = scene.view.GetViewDefinition()->GetCamera();
        ASSERT_FALSE(after.IsEqual(before));
        EXPECT_TRUE(onScreen());
        scene.view.UndoView();
        EXPECT_TRUE(scene.view.GetViewDefinition()->GetCamera().IsEqual(before));
        EXPECT_TRUE(onScreen());
        scene.view.RedoView();
        EXPECT_TRUE(scene.view.GetViewDefinition()->GetCamera().IsEqual(after));
        EXPECT_TRUE(onScreen());
    }
}

TEST_F(ViewHistoryTest, EmptyHistoryUndoesNothing)
{
    MoveTo(5);
    scene.view.UndoView();
    scene.view.RedoView();
    EXPECT_DOUBLE_EQ(CameraX(), 5.0);
    EXPECT_FALSE(History().CanStep());
}

TEST_F(ViewHistoryTest, ClockGoingBackReportsAndStillMerges)
{
    MoveTo(0);
    Change(1, 8);
    clock.clock().setWallTime(clock.clock().wallTime() - 10.0);
    const std::string output = Output([&] { Change(2, 8); });
    EXPECT_EQ(output, "baseapp/viewinfo:340: failed assertion `span >= 0'\n");
    EXPECT_EQ(History().GetCount(), 1);
}

TEST_F(ViewHistoryTest, MatchedPhotoIsPartOfTheState)
{
    CUndoSuspend suspend(true);
    auto* pPhoto = new CBackgroundImage;
    // A photo matched without moving the camera is a change of its own.
    scene.view.BeginCameraChange();
    scene.m_pModel->SetBackgroundImage(pPhoto);
    scene.view.EndCameraChange(0);
    ASSERT_EQ(History().GetCount(), 1);
    EXPECT_EQ(History().GetRecord(0).m_pPhoto, nullptr);

    scene.view.UndoView();
    EXPECT_EQ(scene.m_pModel->GetBackgroundImage(), nullptr);
    EXPECT_EQ(History().GetRecord(0).m_pPhoto, pPhoto);
    // Before the photo goes, the records let go of it.
    scene.view.GetDelegate()->ForgetBackgroundImage(pPhoto);
    EXPECT_EQ(History().GetRecord(0).m_pPhoto, nullptr);
    scene.view.RedoView();
    EXPECT_EQ(scene.m_pModel->GetBackgroundImage(), nullptr);
}

TEST(ViewInfoTest, RecordsTheViewsCameraAndThePlatformClock)
{
    platform::VirtualClockScope clock(1000.25);
    kvtest::BoxScene scene;
    const CViewInfo info(&scene.view, 8);
    EXPECT_EQ(info.m_kind, 8);
    EXPECT_DOUBLE_EQ(info.m_time, 1000.25);
    EXPECT_TRUE(info.m_camera.IsEqual(scene.view.GetViewDefinition()->GetCamera()));
    EXPECT_EQ(info.m_pPhoto, nullptr);
    const CViewInfo none(nullptr, 0);
    EXPECT_EQ(none.m_pPhoto, nullptr);
}

} // namespace
