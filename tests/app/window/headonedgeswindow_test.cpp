// Edges on faces seen head-on, on an X server (ctest starts this program under xvfb-run): a grid of
// square faces sharing their edges, opened as `Korvanta grid.kvr` does, then Camera > Standard Views >
// Top (and Bottom) chosen from the window's menu. Where the camera puts each inner edge the window shows
// a dark line, and in the middle of each cell the face: the faces' polygon offset must keep them behind
// their edges even where the face lies flat to the screen and the GL is a software one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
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
#include "platform/qt/qtreadback.h"
#include "tests/app/window/frontwindow_helpers.h"

namespace fs = std::filesystem;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;

namespace
{

constexpr int kCells = 3;      // cells along each side
constexpr double kCell = 10.0; // inches

// A kCells x kCells grid of faces in z = 0, the neighbours sharing their edges; sky and ground off and an
// oblique perspective camera, from which the inner edges show whatever the offset.
bool WriteGrid(const fs::path& path)
{
    auto* pModel = new CKorvantaModel(true);
    CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(pModel);
    {
        CUndoSuspend suspend(true);
        CComponent* pRoot = pModel->GetRootComponent();
        std::vector<CVertex*> vertices;
        for (int j = 0; j <= kCells; ++j)
            for (int i = 0; i <= kCells; ++i)
                vertices.push_back(new CVertex(CPoint3d(i * kCell, j * kCell, 0)));
        auto vertex = [&](int i, int j) { return vertices[j * (kCells + 1) + i]; };
        std::map<std::pair<CVertex*, CVertex*>, CEdge*> edges;
        auto edge = [&](CVertex* pA, CVertex* pB)
        {
            CEdge*& pEdge = edges[{std::min(pA, pB), std::max(pA, pB)}];
            if (pEdge == nullptr)
            {
                pEdge = new CEdge(pA, pB, false);
                pRoot->AddEntity(pEdge);
            }
            return pEdge;
        };
        for (int j = 0; j < kCells; ++j)
            for (int i = 0; i < kCells; ++i)
            {
                CEdge* loop[] = {
                    edge(vertex(i, j), vertex(i + 1, j)), edge(vertex(i + 1, j), vertex(i + 1, j + 1)),
                    edge(vertex(i + 1, j + 1), vertex(i, j + 1)), edge(vertex(i, j + 1), vertex(i, j))};
                pRoot->AddEntity(new CFace(4, loop, CPlane(0, 0, 1, 0)));
            }
        pModel->GetRenderingOptions()->SetDrawHorizon(false);
        pModel->GetRenderingOptions()->SetDrawGround(false);
        const double middle = kCells * kCell / 2;
        CCamera camera(CPoint3d(middle - 30, middle - 50, 40), CPoint3d(middle, middle, 0),
                       CUnitVector3d(0, 0, 1));
        camera.SetPerspective(true);
        pModel->SetCamera(camera);
    }
    const bool bSaved = pModel->SaveFile(ustring(path.string()).c_str());
    CKorvantaModel::SetActiveModel(pPrevious);
    pModel->Release();
    return bSaved;
}

int Brightness(const std::vector<unsigned char>& rgba, int width, int height, int x, int y)
{
    if (x < 0 || x >= width || y < 0 || y >= height)
        return -1;
    // Rows come bottom first; the screen's y runs down.
    const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
    return (rgba[i] + rgba[i + 1] + rgba[i + 2]) / 3;
}

// What one standard view showed: the brightest of the pixels across each inner edge's middle (the line
// may fall either side of the predicted point) and the darkest about each cell's middle.
struct Shown
{
    bool bTriggered = false;
    bool bRead = false;
    std::vector<std::string> edgesNotDark;
    std::vector<std::string> cellsNotLight;
    // The colour in the middle of each cell.
    std::vector<std::vector<int>> cellColours;
};

// Reads the frame drawn after `frames` frames: from the second frame on, the view draws the faces from
// the copies its OpenGL keeps, both sides from the front's vertices.
void Read(KorvantaController* pController, Shown& shown, int frames = 1)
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
    auto screen = [&](double x, double y)
    {
        CPoint3d s(-1, -1, 0);
        pView->ModelToScreen(CPoint3d(x, y, 0), &s);
        return s;
    };
    // Across an edge from a to b, at its middle: the darkest of the three pixels nearest the line.
    auto across = [&](double ax, double ay, double bx, double by)
    {
        const CPoint3d a = screen(ax, ay), b = screen(bx, by);
        const double dx = b.m_x - a.m_x, dy = b.m_y - a.m_y;
        const double length = std::hypot(dx, dy);
        const double nx = -dy / length, ny = dx / length;
        int darkest = 256;
        for (int k = -1; k <= 1; ++k)
        {
            const int v =
                Brightness(rgba, width, height, static_cast<int>(std::floor((a.m_x + b.m_x) / 2 + k * nx)),
                           static_cast<int>(std::floor((a.m_y + b.m_y) / 2 + k * ny)));
            if (v >= 0)
                darkest = std::min(darkest, v);
        }
        return darkest;
    };
    for (int line = 1; line < kCells; ++line)
        for (int cell = 0; cell < kCells; ++cell)
        {
            const double at = line * kCell, from = cell * kCell, to = (cell + 1) * kCell;
            for (const auto& [name, value] :
                 {std::pair<std::string, int>{"x = " + std::to_string(line) + ", cell " +
                                                  std::to_string(cell),
                                              across(at, from, at, to)},
                  std::pair<std::string, int>{"y = " + std::to_string(line) + ", cell " +
                                                  std::to_string(cell),
                                              across(from, at, to, at)}})
                if (value > 64)
                    shown.edgesNotDark.push_back(name + ": " + std::to_string(value));
        }
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i)
        {
            const CPoint3d s = screen((i + 0.5) * kCell, (j + 0.5) * kCell);
            const int cx = static_cast<int>(std::floor(s.m_x)), cy = static_cast<int>(std::floor(s.m_y));
            if (cx >= 0 && cx < width && cy >= 0 && cy < height)
            {
                const size_t at = (static_cast<size_t>(height - 1 - cy) * width + cx) * 4;
                shown.cellColours.push_back({rgba[at], rgba[at + 1], rgba[at + 2]});
            }
            int darkest = 256;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                {
                    const int v = Brightness(rgba, width, height, static_cast<int>(std::floor(s.m_x)) + dx,
                                             static_cast<int>(std::floor(s.m_y)) + dy);
                    darkest = std::min(darkest, v < 0 ? 0 : v);
                }
            if (darkest < 128)
                shown.cellsNotLight.push_back("cell " + std::to_string(i) + "," + std::to_string(j) + ": " +
                                              std::to_string(darkest));
        }
}

} // namespace

// Top and Bottom look straight at the grid: its faces lie flat to the screen, where only the polygon
// offset keeps them from hiding the edges drawn over them.
TEST(HeadOnEdgesWindowTest, TopAndBottomViewsShowTheGridsInnerEdges)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_headonedges_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteGrid(dir / "grid.kvr"));

    const char* const kViews[] = {"Top", "Bottom"};
    std::vector<Shown> shown(std::size(kViews));
    // Bottom again after more frames: the faces' backs as OpenGL's kept copies draw them.
    Shown later;
    auto look = [&](KorvantaController& controller)
    {
        for (size_t i = 0; i < std::size(kViews); ++i)
        {
            shown[i].bTriggered = platform::qt::triggerShownMenuItem(*controller.window(),
                                                                     {"Camera", "Standard Views"}, kViews[i]);
            Read(&controller, shown[i]);
        }
        Read(&controller, later, 3);
        // The camera moves are changes to the model: closed without asking to save them.
        controller.document()->updateChangeCount(platform::kChangeCleared);
    };
    const ProgramRun run = RunUntilModelWindowShows(dir / "grid.kvr", look);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    ASSERT_TRUE(run.bActed);
    for (size_t i = 0; i < std::size(kViews); ++i)
    {
        SCOPED_TRACE(kViews[i]);
        EXPECT_TRUE(shown[i].bTriggered);
        ASSERT_TRUE(shown[i].bRead);
        EXPECT_EQ(shown[i].edgesNotDark, std::vector<std::string>{});
        EXPECT_EQ(shown[i].cellsNotLight, std::vector<std::string>{});
    }
    // Seen from below, each cell shows its back in the back colour, lit as by the headlight straight
    // on, the same in the first frame and in later ones.
    ASSERT_TRUE(later.bRead);
    EXPECT_EQ(later.cellsNotLight, std::vector<std::string>{});
    ASSERT_EQ(shown[1].cellColours.size(), static_cast<size_t>(kCells * kCells));
    EXPECT_EQ(later.cellColours, shown[1].cellColours);
    for (const std::vector<int>& colour : shown[1].cellColours)
        EXPECT_GT(colour[2], colour[0]) << "the default back colour is a blue";

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}
