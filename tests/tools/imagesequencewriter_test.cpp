/*
 * Plays a three-scene slideshow of a box through an animation exporter into an image sequence
 * writer, then checks what lands on disk. The fixture gives each test its own temporary folder,
 * and its helpers add scenes and decode pictures again, so colours are checked from the files and
 * not from the frame buffer. A run goes writer, exporter, Prepare, Export; the writer's entries
 * then tell how long each picture is held. Failed writes, failed opens and notification state
 * during a run are covered too.
 */
#include "tools/imagesequencewriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/color.h"
#include "foundation/notificationcenter.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "platform/images/bitmapimagerep.h"
#include "render/scene.h"
#include "tests/support/boxscene.h"
#include "tests/support/renderengine_helpers.h"
#include "tools/animationexporter.h"
#include "view/renderbitmapview.h"

namespace fs = std::filesystem;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

class ImageSequenceWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!scene.view.IsReady())
            GTEST_SKIP() << "no off-screen OpenGL context on this system";
        kvtest::EnsureRenderEngine();
        // Process id plus test name keep concurrent runs apart. The folder itself is not created
        // here: a test either makes it or leaves that to the writer.
        m_dir = fs::temp_directory_path() / ("kv_frames_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when m_dir was never set. The error_code
        // overload keeps a failed removal from throwing.
        std::error_code error;
        fs::remove_all(m_dir, error);
    }

    // A slideshow scene looking at a face head on from 5 units, so that the face fills the middle of
    // the frame, with its transition and delay times.
    CViewPage* AddScene(const CPoint3d& eye, const CPoint3d& target, const CVector3d& up, double transition,
                        double delay)
    {
        // The camera must be placed before AddPage, because the page stores the view's camera of
        // that moment.
        scene.view.LookAt(eye, target, up, 35.0);
        CPageList* pPages = scene.m_pModel->GetPages();
        // The index is that of the current last page, or -1 while the list is empty, so scenes
        // play in the order they are added.
        CViewPage* pPage = scene.view.AddPage(pPages->GetCount() - 1, kPageCamera, true);
        pPage->SetTransitionTime(transition);
        pPage->SetDelayTime(delay);
        return pPage;
    }

    // Front (red), top (green) and back (cyan) of the box; 0.3 s and 0.2 s transitions at 10 frames a
    // second make 1 + 3 + 2 + 1 images.
    void AddThreeScenes()
    {
        AddScene(CPoint3d(1, -5, 1), CPoint3d(1, 0, 1), CVector3d(0, 0, 1), 0.5, 1.0);
        // Looking straight down, z would be parallel to the line of sight, so y serves as the up
        // direction.
        AddScene(CPoint3d(1, 1, 7), CPoint3d(1, 1, 2), CVector3d(0, 1, 0), 0.3, 0.5);
        AddScene(CPoint3d(1, 7, 1), CPoint3d(1, 2, 1), CVector3d(0, 0, 1), 0.2, 2.0);
        // The live camera moves once more after the last page, so a back face in the final image
        // must come from the stored page.
        scene.LookFromFront();
    }

    static std::unique_ptr<platform::BitmapImageRep> ReadPicture(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        return platform::BitmapImageRep::fromData(bytes);
    }

    // The ASSERT leaves only this helper; the calling test goes on to its next check.
    static void ExpectCentre(const fs::path& path, CColor color)
    {
        SCOPED_TRACE(path.filename().string());
        auto picture = ReadPicture(path);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->pixelsWide(), 320);
        EXPECT_EQ(picture->pixelsHigh(), 240);
        uint8_t rgba[4];
        picture->colorAt(160, 120, rgba);
        EXPECT_NEAR(rgba[0], color.GetRed(), 8);
        EXPECT_NEAR(rgba[1], color.GetGreen(), 8);
        EXPECT_NEAR(rgba[2], color.GetBlue(), 8);
    }

    kvtest::BoxScene scene;
    fs::path m_dir;
};

TEST_F(ImageSequenceWriterTest, WritesEachImageAsANumberedPictureAndKeepsItsFrames)
{
    AddThreeScenes();
    CImageSequenceWriter writer(&scene.view, false, 320, 240, m_dir / "movie");
    CAnimationExporter run(&writer, 10.0, false, false, false);
    ASSERT_EQ(run.Prepare(), 0);
    ASSERT_EQ(run.GetImageCount(), 7);
    ASSERT_EQ(run.Export(nullptr), 0);
    using Entry = CImageSequenceWriter::Entry;
    // Each entry is image number, first frame, frames held. At 10 frames a second the 1.0 s delay
    // holds image 0 for frames 0 to 9. The 0.3 s transition gives images 1 to 3, and image 3, the
    // arrival, also carries the 0.5 s delay: 5 frames from 12. Image 5 likewise holds 20 frames
    // from 18, and image 6 closes at frame 38.
    const std::vector<Entry> expected = {{0, 0, 10}, {1, 10, 1},  {2, 11, 1}, {3, 12, 5},
                                         {4, 17, 1}, {5, 18, 20}, {6, 38, 1}};
    EXPECT_EQ(writer.GetEntries(), expected);
    for (int image = 0; image < 7; ++image)
        EXPECT_TRUE(fs::is_regular_file(m_dir / "movie" / (std::string("000") + char('0' + image) + ".png")));
    EXPECT_FALSE(fs::exists(m_dir / "movie" / "0007.png"));
    // The first frame shows the first scene's face, the last the last scene's.
    ExpectCentre(writer.GetImagePath(0), kvtest::BoxScene::kFrontColor);
    ExpectCentre(writer.GetImagePath(3), kvtest::BoxScene::kTopColor);
    ExpectCentre(writer.GetImagePath(6), kvtest::BoxScene::kBackColor);
}

TEST_F(ImageSequenceWriterTest, AFailedWriteStopsTheRunAndKeepsTheImagesBefore)
{
    AddThreeScenes();
    // A folder stands where the third picture goes.
    fs::create_directories(m_dir / "movie" / "0002.png");
    CImageSequenceWriter writer(&scene.view, false, 320, 240, m_dir / "movie");
    CAnimationExporter run(&writer, 10.0, false, false, false);
    ASSERT_EQ(run.Prepare(), 0);
    // The writer's own error code comes back through Export unchanged.
    EXPECT_EQ(run.Export(nullptr), CImageSequenceWriter::kWriteFailed);
    ASSERT_EQ(writer.GetEntries().size(), 2u);
    ExpectCentre(writer.GetImagePath(0), kvtest::BoxScene::kFrontColor);
    // Image 1 lies inside a transition, so no single face colour can be expected; it only has to
    // decode.
    EXPECT_NE(ReadPicture(writer.GetImagePath(1)), nullptr);
    EXPECT_FALSE(fs::exists(m_dir / "movie" / "0003.png"));
    // No temporary file is left beside them.
    int entries = 0;
    // A name starting with a dot counts 100, so one leftover would give 103. The expected 3 are
    // two pictures and the blocking folder.
    for (const auto& entry : fs::directory_iterator(m_dir / "movie"))
        entries += entry.path().filename().string()[0] == '.' ? 100 : 1;
    EXPECT_EQ(entries, 3);
}

TEST_F(ImageSequenceWriterTest, OpenFailsWithoutAFolderOrAFrame)
{
    fs::create_directories(m_dir);
    // The temporary stream closes at the end of the statement, leaving a regular file where the
    // next writer needs a parent folder.
    std::ofstream(m_dir / "file") << "x";
    CImageSequenceWriter underFile(&scene.view, false, 320, 240, m_dir / "file" / "movie");
    EXPECT_EQ(underFile.Open(), CImageSequenceWriter::kWriteFailed);
    CImageSequenceWriter empty(&scene.view, false, 0, 240, m_dir / "movie");
    EXPECT_EQ(empty.Open(), -1);
    EXPECT_EQ(empty.GetFrameBuffer(), nullptr);
    CImageSequenceWriter fine(&scene.view, true, 32, 24, m_dir / "movie");
    EXPECT_EQ(fine.Open(), 0);
    EXPECT_TRUE(fs::is_directory(m_dir / "movie"));
}

} // namespace

namespace
{

TEST_F(ImageSequenceWriterTest, WithBroadcastingOffTheBitmapViewsRenderSceneStillObserves)
{
    AddThreeScenes();
    CNotificationCenter* pCenter = CNotificationCenter::GetInstance();
    CImageSequenceWriter writer(&scene.view, false, 64, 48, m_dir / "movie");
    CAnimationExporter run(&writer, 10.0, false, false, false);
    ASSERT_EQ(run.Prepare(), 0);
    pCenter->DisableAll();
    const int result = run.Export(nullptr);
    korvanta::graphics::Scene* pScene = writer.GetBitmapView()->GetScene();
    // Read before EnableAll, which could otherwise hide a disabled observer.
    const bool bObserves = pScene != nullptr && pCenter->IsObserverEnabled(pScene);
    // The center is a shared instance, so it is enabled again before the ASSERTs: an early return
    // would leave it disabled for later tests.
    pCenter->EnableAll();
    ASSERT_EQ(result, 0);
    ASSERT_NE(pScene, nullptr);
    EXPECT_TRUE(bObserves);
    EXPECT_EQ(writer.GetEntries().size(), 7u);
}

} // namespace
