/*
 * Tests the animation exporter against a writer that renders nothing and only records its calls.
 * The fixture adds scenes to the page list of a box model; a test then builds an exporter over the
 * recording writer, calls Prepare, which fixes the scenes and the image count, and Export, which
 * moves the view's camera and hands over one image after another. The recorded image numbers,
 * frame spans and camera positions are checked against sums done by hand at 10 frames a second.
 * Other tests cover refusals, cancelling, failing writers and the state in which the view is left.
 */
#include "tools/animationexporter.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "common/internet/progresscallback.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewdefinition.h"
#include "model/scenes/viewpage.h"
#include "model/undo/undomanager.h"
#include "tests/support/boxscene.h"
#include "tests/support/model_helpers.h"
#include "tools/animationwriter.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;

namespace
{

// One WriteFrame call: the image's number, the frame at which it starts and how many frames it
// lasts.
struct WrittenImage
{
    int image, frame, frameCount;
    CPoint3d eye; // where the view's camera stood when the image was written
    // Leaves out the eye, so expected values can be written with an empty point; camera positions
    // are compared separately, within a tolerance.
    bool operator==(const WrittenImage& o) const
    {
        return image == o.image && frame == o.frame && frameCount == o.frameCount;
    }
};

// Records what the export asks of a writer, over the view of the box scene.
class RecordingAnimationWriter : public CAnimationWriter
{
public:
    explicit RecordingAnimationWriter(ISketchView* pView) : m_pView(pView) {}
    int Open() override
    {
        ++opens;
        return openResult;
    }
    int Close() override
    {
        ++closes;
        return closeResult;
    }
    int BeginFrame() override
    {
        ++begins;
        return 0;
    }
    int EndFrame() override
    {
        ++ends;
        return 0;
    }
    int WriteFrame(int image, int frame, int frameCount) override
    {
        // The call is recorded before it may fail, so the failing image counts too: with
        // failingImage 5 the list ends with six entries. The eye is copied now because the export
        // moves the camera on for the next image.
        images.push_back({image, frame, frameCount, m_pView->GetViewDefinition()->GetCamera().GetEye()});
        return image == failingImage ? failure : 0;
    }
    ISketchView* GetView() override { return m_pView; }
    int GetWidth() override { return 320; }
    int GetHeight() override { return 240; }

    std::vector<WrittenImage> images;
    int opens = 0, closes = 0, begins = 0, ends = 0;
    int openResult = 0, closeResult = 0;
    // -1 matches no image number, so by default no write fails.
    int failingImage = -1, failure = 0;

private:
    // Borrowed from the scene, which has to outlive the writer.
    ISketchView* m_pView;
};

// Cancels once it has been stepped `cancelAfter` times.
class CountingProgress : public tavrel::utils::IProgressCallback
{
public:
    // A negative cancelAfter never cancels; with 5 the answer turns true at the fifth step and
    // stays so.
    bool IsCancelled() override { return cancelAfter >= 0 && steps >= cancelAfter; }
    void SetPercentDone(double) override {}
    void SetStepPercent(double percent) override { stepPercent = percent; }
    void Step() override { ++steps; }
    void SetMessage(const unsigned short*) override {}

    int steps = 0;
    int cancelAfter = -1;
    double stepPercent = 0.0;
};

class AnimationExporterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests can rely on a view
        // that is ready.
        if (!scene.view.IsReady())
            GTEST_SKIP() << "no off-screen OpenGL context on this system";
    }

    // A scene of the slideshow looking from eye at target, appended to the page list, with its own
    // transition and delay times.
    CViewPage* AddScene(const CPoint3d& eye, const CPoint3d& target, double transition, double delay,
                        const CVector3d& up = CVector3d(0, 0, 1))
    {
        // The view has to look first, since the new page takes its camera from it.
        scene.view.LookAt(eye, target, up, 35.0);
        CPageList* pPages = scene.m_pModel->GetPages();
        // The index is that of the last page: -1 for an empty list, 1 when there are two.
        CViewPage* pPage = scene.view.AddPage(pPages->GetCount() - 1, kPageCamera, true);
        pPage->SetTransitionTime(transition);
        pPage->SetDelayTime(delay);
        return pPage;
    }

    // Three scenes: front, top and back of the box, each looked at head on.
    void AddThreeScenes(double firstTransition, double delay)
    {
        // A braced list is evaluated from left to right, so the pages are made in slideshow order.
        // The top view looks straight down, along the default up direction, and therefore gets y
        // as its up.
        m_scenes = {AddScene(CPoint3d(1, -6, 1), CPoint3d(1, 0, 1), firstTransition, delay),
                    AddScene(CPoint3d(1, 1, 8), CPoint3d(1, 1, 2), 2.0, delay, CVector3d(0, 1, 0)),
                    AddScene(CPoint3d(1, 8, 1), CPoint3d(1, 2, 1), 1.0, delay)};
    }

    // Returns a copy, so a camera taken before an export keeps its values while the export moves
    // the view.
    CCamera ViewCamera() { return scene.view.GetViewDefinition()->GetCamera(); }

    kvtest::BoxScene scene;
    std::vector<CViewPage*> m_scenes;
};

// Compares eye and target only; the up direction and the field of view are not looked at.
void ExpectSameCamera(const CCamera& a, const CCamera& b)
{
    EXPECT_NEAR(a.GetEye().m_x, b.GetEye().m_x, 1e-9);
    EXPECT_NEAR(a.GetEye().m_y, b.GetEye().m_y, 1e-9);
    EXPECT_NEAR(a.GetEye().m_z, b.GetEye().m_z, 1e-9);
    EXPECT_NEAR(a.GetTarget().m_x, b.GetTarget().m_x, 1e-9);
    EXPECT_NEAR(a.GetTarget().m_y, b.GetTarget().m_y, 1e-9);
    EXPECT_NEAR(a.GetTarget().m_z, b.GetTarget().m_z, 1e-9);
}

// Images follow one another: numbered 0, 1, ... and each starting where the one before ended.
void ExpectContiguous(const std::vector<WrittenImage>& images)
{
    // The sum of the frames so far. With stills of 10 frames and a transition of 20 images, image
    // 0 starts at frame 0, image 1 at 10, image 20 at 29 and, as that one holds for 10, image 21
    // at 39.
    int frame = 0;
    for (size_t i = 0; i < images.size(); ++i)
    {
        EXPECT_EQ(images[i].image, static_cast<int>(i));
        EXPECT_EQ(images[i].frame, frame) << "image " << i;
        EXPECT_GE(images[i].frameCount, 1);
        frame += images[i].frameCount;
    }
}

TEST_F(AnimationExporterTest, ImagesAreTheScenesStillsPlusEachTransitionsFrames)
{
    struct Case
    {
        bool bLoop;
        double firstTransition;
        // Segments are the opening still and each transition: 1 + 2 without the loop, 1 + 3 with
        // the way back to the first scene.
        int images, segments;
        bool bFinalFrame;
    } cases[] = {
        // 1 + 20 + 10 + a closing image.
        {false, 0.5, 32, 3, true},
        // 1 + 20 + 10 + 30 back to the first scene, no closing image.
        {true, 3.0, 61, 4, false},
    };
    AddThreeScenes(0.5, 1.0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.images);
        // The first scene's transition counts only when looping, as the way back to it: 3.0 s make
        // the 30 extra images. Without the loop its 0.5 s add nothing.
        m_scenes[0]->SetTransitionTime(c.firstTransition);
        RecordingAnimationWriter writer(&scene.view);
        CAnimationExporter run(&writer, 10.0, c.bLoop, false, false);
        // Prepare comes before the counts are asked for and before Export.
        ASSERT_EQ(run.Prepare(), 0);
        EXPECT_EQ(run.GetScenes(), m_scenes);
        EXPECT_EQ(run.GetImageCount(), c.images);
        EXPECT_EQ(run.GetSegmentCount(), c.segments);
        EXPECT_EQ(run.HasFinalFrame(), c.bFinalFrame);
        CountingProgress progress;
        ASSERT_EQ(run.Export(&progress), 0);
        ASSERT_EQ(static_cast<int>(writer.images.size()), c.images);
        EXPECT_EQ(progress.steps, c.images);
        // One step for each image, which together make 100 percent: 3.125 each for 32 images.
        EXPECT_DOUBLE_EQ(progress.stepPercent, 100.0 / c.images);
        EXPECT_EQ(writer.opens, 1);
        EXPECT_EQ(writer.closes, 1);
        EXPECT_EQ(writer.begins, c.images);
        EXPECT_EQ(writer.ends, c.images);
        ExpectContiguous(writer.images);
        // The first scene's still holds its 10 frames; within a transition every image lasts one
        // frame but the last, which holds the scene reached.
        EXPECT_EQ(writer.images[0].frameCount, 10);
        for (int i = 1; i <= 20; ++i)
            EXPECT_EQ(writer.images[i].frameCount, i == 20 ? 10 : 1) << i;
        for (int i = 21; i <= 30; ++i)
            EXPECT_EQ(writer.images[i].frameCount, i == 30 ? 10 : 1) << i;
        // The transitions end on the scenes' cameras.
        EXPECT_NEAR(writer.images[20].eye.m_z, 8.0, 1e-6);
        EXPECT_NEAR(writer.images[30].eye.m_y, 8.0, 1e-6);
        // Without the loop the last image is the closing one, a single frame. With it, image 60
        // ends the way back at the first scene's eye, y = -6.
        if (c.bFinalFrame)
            EXPECT_EQ(writer.images.back().frameCount, 1);
        else
            EXPECT_NEAR(writer.images.back().eye.m_y, -6.0, 1e-6);
    }
}

// The fourth constructor argument is true here, which leaves out the closing image.
TEST_F(AnimationExporterTest, HoldAndStillFramesOfShortDelaysAndScenesWithoutTransition)
{
    AddThreeScenes(0.5, 0.04);
    // The second scene's transition is off: one still that holds the scene.
    m_scenes[1]->SetTransitionTime(0.0);
    // 2 s make a hold of 20 frames, seen on the last image below.
    m_scenes[2]->SetDelayTime(2.0);
    RecordingAnimationWriter writer(&scene.view);
    CAnimationExporter run(&writer, 10.0, false, true, false);
    ASSERT_EQ(run.Prepare(), 0);
    // 1 + 1 + 10, and no closing image.
    EXPECT_EQ(run.GetImageCount(), 12);
    // The progress callback is optional.
    ASSERT_EQ(run.Export(nullptr), 0);
    ASSERT_EQ(writer.images.size(), 12u);
    ExpectContiguous(writer.images);
    // 0.04 s at 10 frames a second is 0.9 frames, truncated to 0 and held for 1.
    EXPECT_EQ(writer.images[0], (WrittenImage{0, 0, 1, {}}));
    // The second scene without a transition is a single image, already at that scene's camera, and
    // its short delay also holds for one frame.
    EXPECT_EQ(writer.images[1], (WrittenImage{1, 1, 1, {}}));
    EXPECT_NEAR(writer.images[1].eye.m_z, 8.0, 1e-6);
    // Images 2 to 10 last one frame each, so image 11 starts at frame 11 and holds the third
    // scene.
    EXPECT_EQ(writer.images[11], (WrittenImage{11, 11, 20, {}}));
}

TEST_F(AnimationExporterTest, NoSceneInTheSlideshowOrNoFrameRateRefusesToPrepare)
{
    RecordingAnimationWriter writer(&scene.view);
    {
        // The page list is still empty here.
        CAnimationExporter run(&writer, 10.0, false, false, false);
        std::string printed;
        int result = 0;
        // The failed assertion is printed and Prepare returns -1; the program runs on, so both can
        // be checked.
        printed = CapturedOutput([&] { result = run.Prepare(); });
        EXPECT_EQ(result, -1);
        EXPECT_NE(printed.find("tools/animationwriter:"), std::string::npos) << printed;
        EXPECT_NE(printed.find("failed assertion `0'"), std::string::npos) << printed;
        // Unprepared, nothing is opened.
        EXPECT_EQ(run.Export(nullptr), -1);
        EXPECT_EQ(writer.opens, 0);
    }
    AddThreeScenes(0.5, 1.0);
    // Now there are pages, but none takes part in the animation, which is refused like an empty
    // list.
    for (CViewPage* pScene : m_scenes)
        pScene->m_bIncludeInAnimation = false;
    std::string printed = CapturedOutput(
        [&] { EXPECT_EQ(CAnimationExporter(&writer, 10.0, false, false, false).Prepare(), -1); });
    EXPECT_NE(printed.find("failed assertion `0'"), std::string::npos) << printed;
    m_scenes[1]->m_bIncludeInAnimation = true;
    // One included scene is enough, and the excluded ones do not appear among the scenes.
    CAnimationExporter one(&writer, 10.0, false, false, false);
    ASSERT_EQ(one.Prepare(), 0);
    EXPECT_EQ(one.GetScenes(), std::vector<CViewPage*>{m_scenes[1]});
    // A rate of 0 would let the transitions pace themselves by the clock.
    for (double fps : {0.0, -5.0})
    {
        printed = CapturedOutput(
            [&] { EXPECT_EQ(CAnimationExporter(&writer, fps, false, false, false).Prepare(), -1); });
        EXPECT_NE(printed.find("failed assertion `m_fps > 0'"), std::string::npos) << fps << printed;
    }
    // No writer: asked for its view or prepared, the exporter says so each time.
    CAnimationExporter none(nullptr, 10.0, false, false, false);
    // Even the getter reports the missing writer, and returns null.
    printed = CapturedOutput([&] { EXPECT_EQ(none.GetView(), nullptr); });
    EXPECT_NE(printed.find("failed assertion `m_pWriter'"), std::string::npos) << printed;
    printed = CapturedOutput([&] { EXPECT_EQ(none.Prepare(), -1); });
    EXPECT_NE(printed.find("failed assertion `m_pWriter'"), std::string::npos) << printed;
}

TEST_F(AnimationExporterTest, NotFollowingTheScenesRestoresTheCameraAlsoAfterACancel)
{
    AddThreeScenes(0.5, 1.0);
    // The view stands somewhere no scene does.
    scene.LookFromFront();
    const CCamera before = ViewCamera();
    // The model holds a camera besides the view's, and both must come back.
    const CCamera modelBefore = scene.m_pModel->GetCamera();
    const CKorvantaPage* pSelected = scene.m_pModel->GetPages()->GetSelectedPage();
    // A full run, a cancel within the first transition and one right after the opening still.
    for (int cancelAfter : {-1, 5, 1})
    {
        SCOPED_TRACE(cancelAfter);
        RecordingAnimationWriter writer(&scene.view);
        CAnimationExporter run(&writer, 10.0, false, false, false);
        ASSERT_EQ(run.Prepare(), 0);
        CountingProgress progress;
        progress.cancelAfter = cancelAfter;
        // -2 is the result of a cancelled export, distinct from the -1 of an unprepared one.
        EXPECT_EQ(run.Export(&progress), cancelAfter < 0 ? 0 : -2);
        if (cancelAfter > 0)
        {
            // A cancel takes effect between images: as many are written as steps were made, and
            // the writer is still closed once.
            EXPECT_EQ(static_cast<int>(writer.images.size()), cancelAfter);
        }
        EXPECT_EQ(writer.closes, 1);
        ExpectSameCamera(ViewCamera(), before);
        ExpectSameCamera(scene.m_pModel->GetCamera(), modelBefore);
        EXPECT_EQ(scene.m_pModel->GetPages()->GetSelectedPage(), pSelected);
        // The saved state is no scene of the model's.
        EXPECT_EQ(scene.m_pModel->GetPages()->GetCount(), 3);
    }
}

TEST_F(AnimationExporterTest, FollowingTheScenesLeavesTheViewOnTheLastSceneSelected)
{
    AddThreeScenes(0.5, 1.0);
    // Starts on another scene than the last, so that the selection checked at the end must come
    // from the export.
    scene.m_pModel->GetPages()->SetSelectedPage(m_scenes[0]);
    scene.LookFromFront();
    RecordingAnimationWriter writer(&scene.view);
    // The last argument makes the view follow the scenes; the tests that expect the old camera
    // back pass false.
    CAnimationExporter run(&writer, 10.0, false, false, true);
    ASSERT_EQ(run.Prepare(), 0);
    ASSERT_EQ(run.Export(nullptr), 0);
    EXPECT_EQ(scene.m_pModel->GetPages()->GetSelectedPage(), m_scenes[2]);
    EXPECT_NEAR(ViewCamera().GetEye().m_y, 8.0, 1e-6);
}

TEST_F(AnimationExporterTest, AFailedWriteStopsWithItsCodeAndClosesTheWriter)
{
    AddThreeScenes(0.5, 1.0);
    scene.LookFromFront();
    const CCamera before = ViewCamera();
    struct Case
    {
        // The opening still, an image inside the first transition and the closing image, the last
        // of 32. The codes have both signs because Export must pass them on unchanged.
        int failingImage, code;
    } cases[] = {{0, -7}, {5, 42}, {31, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.failingImage);
        RecordingAnimationWriter writer(&scene.view);
        writer.failingImage = c.failingImage;
        writer.failure = c.code;
        CAnimationExporter run(&writer, 10.0, false, false, false);
        ASSERT_EQ(run.Prepare(), 0);
        EXPECT_EQ(run.Export(nullptr), c.code);
        // Nothing is written after the failing image.
        EXPECT_EQ(static_cast<int>(writer.images.size()), c.failingImage + 1);
        EXPECT_EQ(writer.closes, 1);
        ExpectSameCamera(ViewCamera(), before);
    }
    // A writer that does not open stops the export before anything; one that cannot close fails it.
    RecordingAnimationWriter refusing(&scene.view);
    refusing.openResult = 9;
    CAnimationExporter run(&refusing, 10.0, false, false, false);
    ASSERT_EQ(run.Prepare(), 0);
    EXPECT_EQ(run.Export(nullptr), 9);
    EXPECT_TRUE(refusing.images.empty());
    // A writer that never opened is not closed either.
    EXPECT_EQ(refusing.closes, 0);
    RecordingAnimationWriter unclosed(&scene.view);
    // The writes succeed here, so the result of Close becomes that of the export.
    unclosed.closeResult = 4;
    CAnimationExporter closing(&unclosed, 10.0, false, false, false);
    ASSERT_EQ(closing.Prepare(), 0);
    EXPECT_EQ(closing.Export(nullptr), 4);
}

} // namespace

namespace
{

TEST_F(AnimationExporterTest, TheImageCountIsWhatTheExportWritesForShortAndLongTimes)
{
    AddThreeScenes(0.5, 1.0);
    // Transitions shorter than a frame still take one step, which holds the scene reached.
    for (double transition : {0.01, 0.04, 0.06})
    {
        SCOPED_TRACE(transition);
        m_scenes[2]->SetTransitionTime(transition);
        // However short, a time above zero is still a transition, unlike the 0.0 that turns it off
        // in an earlier test.
        ASSERT_TRUE(m_scenes[2]->HasTransition());
        RecordingAnimationWriter writer(&scene.view);
        CAnimationExporter run(&writer, 10.0, false, true, false);
        ASSERT_EQ(run.Prepare(), 0);
        ASSERT_EQ(run.Export(nullptr), 0);
        // 1 still + 20 + 1 step, without a closing image. The three times come to 0.1, 0.4 and 0.6
        // frames, and each must give that one step.
        EXPECT_EQ(run.GetImageCount(), 22);
        ASSERT_EQ(static_cast<int>(writer.images.size()), run.GetImageCount());
        // The single step carries the whole hold of the third scene, 1 s or 10 frames.
        EXPECT_EQ(writer.images.back().frameCount, 10);
        EXPECT_NEAR(writer.images.back().eye.m_y, 8.0, 1e-6);
    }
    // A delay far beyond an int of frames holds for as many as there are.
    m_scenes[1]->SetDelayTime(1e12);
    // Hold frames depend on the rate and the scene's delay alone, so neither a writer nor Prepare
    // is needed.
    CAnimationExporter run(nullptr, 10.0, false, false, false);
    // 1e12 s at 10 frames a second are 1e13 frames, more than an int can hold, so the result stops
    // at INT_MAX.
    EXPECT_EQ(run.GetHoldFrames(m_scenes[1]), INT_MAX);
    EXPECT_EQ(run.GetHoldFrames(m_scenes[0]), 10);
}

} // namespace
