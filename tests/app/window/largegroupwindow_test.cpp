// A model whose faces are one group of tens of thousands in a model window on an X server (ctest starts
// this program under xvfb-run): the window draws such a group in parts, each culled by its own bound.
// Seen close from above, with most parts out of view, every face whose middle the camera puts in the
// window shows there in the faces' colour, in the first frame and in later ones (drawn from the copies
// OpenGL keeps).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "foundation/ustring.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "model/components/component.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/application/document.h"
#include "platform/base/defaults.h"
#include "tests/app/window/frontwindow_helpers.h"

namespace fs = std::filesystem;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;

// A namespace of its own: the window tests are compiled together.
namespace largegroupwindow
{

// 8 x 8 blocks, each of 20 x 16 faces of 8 x 10 inches, block after block: 20,480 faces of one group.
constexpr int kBlocks = 8, kColumns = 20, kRows = 16;
constexpr double kWidth = 8.0, kHeight = 10.0;
constexpr double kBlock = kColumns * kWidth; // 160, and kRows * kHeight as well

bool WriteField(const fs::path& path)
{
    auto* pModel = new CKorvantaModel(true);
    CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(pModel);
    {
        CUndoSuspend suspend(true);
        CComponent* pRoot = pModel->GetRootComponent();
        for (int by = 0; by < kBlocks; ++by)
            for (int bx = 0; bx < kBlocks; ++bx)
                for (int row = 0; row < kRows; ++row)
                    for (int column = 0; column < kColumns; ++column)
                    {
                        const double x = bx * kBlock + column * kWidth, y = by * kBlock + row * kHeight;
                        const CPoint3d corners[4] = {
                            {x, y, 0}, {x + kWidth, y, 0}, {x + kWidth, y + kHeight, 0}, {x, y + kHeight, 0}};
                        CVertex* vertices[4];
                        for (int i = 0; i < 4; ++i)
                            vertices[i] = new CVertex(corners[i]);
                        CEdge* loop[4];
                        for (int i = 0; i < 4; ++i)
                            pRoot->AddEntity(loop[i] = new CEdge(vertices[i], vertices[(i + 1) % 4], false));
                        pRoot->AddEntity(new CFace(4, loop, CPlane(0, 0, 1, 0)));
                    }
        pModel->GetRenderingOptions()->SetDrawHorizon(false);
        pModel->GetRenderingOptions()->SetDrawGround(false);
        // Above the middle of the block at (5, 3), low enough that the window holds a few blocks.
        const CPoint3d target(5.5 * kBlock, 3.5 * kBlock, 0);
        CCamera camera(CPoint3d(target.m_x, target.m_y - 1, 2.5 * kBlock), target, CUnitVector3d(0, 1, 0));
        camera.SetPerspective(true);
        pModel->SetCamera(camera);
    }
    const bool bSaved = pModel->SaveFile(ustring(path.string()).c_str());
    CKorvantaModel::SetActiveModel(pPrevious);
    pModel->Release();
    return bSaved;
}

// What a frame showed: how many faces' middles lay in the window, and those of them that were dark.
struct Shown
{
    bool bRead = false;
    int inView = 0;
    std::vector<std::string> dark;
};

void Read(KorvantaController* pController, Shown& shown, int frames)
{
    KorvantaGLView* pGLView = pController->mainView();
    CMacKorvantaView* pView = pController->GetMacView();
    if (pGLView == nullptr || pView == nullptr)
        return;
    const int width = static_cast<int>(pGLView->bounds().width);
    const int height = static_cast<int>(pGLView->bounds().height);
    pGLView->setKeepsPresentedFrame(true);
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    for (int frame = 0; frame < frames; ++frame)
        if (!pGLView->displayGL())
            return;
    if (!pGLView->readPixels(pGLView->bounds(), rgba.data(), true))
        return;
    shown.bRead = true;
    for (int j = 0; j < kBlocks * kRows; ++j)
        for (int i = 0; i < kBlocks * kColumns; ++i)
        {
            CPoint3d s(-1, -1, 0);
            pView->ModelToScreen(CPoint3d((i + 0.5) * kWidth, (j + 0.5) * kHeight, 0), &s);
            const int x = static_cast<int>(std::floor(s.m_x)), y = static_cast<int>(std::floor(s.m_y));
            // Clear of the window's border, where the view's own marks may lie.
            if (x < 8 || x >= width - 8 || y < 8 || y >= height - 8)
                continue;
            ++shown.inView;
            // Rows come bottom first; the screen's y runs down.
            const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
            if ((rgba[at] + rgba[at + 1] + rgba[at + 2]) / 3 < 128)
                shown.dark.push_back("face " + std::to_string(i) + "," + std::to_string(j));
        }
}

TEST(LargeGroupWindowTest, EveryFaceInViewShowsInTheFirstFrameAndLaterOnes)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_largegroup_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteField(dir / "field.kvr"));

    Shown first, later;
    auto look = [&](KorvantaController& controller)
    {
        Read(&controller, first, 1);
        Read(&controller, later, 3);
        controller.document()->updateChangeCount(platform::kChangeCleared);
    };
    const ProgramRun run = RunUntilModelWindowShows(dir / "field.kvr", look);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    ASSERT_TRUE(run.bActed);
    for (const Shown* shown : {&first, &later})
    {
        ASSERT_TRUE(shown->bRead);
        // A few blocks of the field's 64, each of 320 faces.
        EXPECT_GT(shown->inView, 320);
        EXPECT_LT(shown->inView, 20 * 320);
        EXPECT_EQ(shown->dark, std::vector<std::string>{});
    }
    EXPECT_EQ(later.inView, first.inView);

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}

} // namespace largegroupwindow
