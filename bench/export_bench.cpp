// Image export over the generated model of 100 000 faces of the picking benchmark, seen from the
// front as in a 640 x 480 window:
//   ExportInTiles vs PlainTileFrames: a 4000 x 3000 picture rendered off screen in tiles (a bitmap
//   view of its own, 12 tiles of at most 1024 x 1024 read back row by row) beside a 1024 x 1024 view
//   drawing the same 12 tile frusta with nothing read back. Target: within 1.5x.
// Before timing each checks its work once: the plain frames show the model and its edges in the tile
// at the picture's middle, and the export's pixels of that tile's inner part are its plain frame's where the
// faces show (three in four or more: the export's view samples its strokes at every pixel, the plain
// view fast, so their edges differ) and show edges.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/benchmain.h"
#include "bench/checked.h"
#include "bench/frameshowssomething.h"
#include "bench/gridscene.h"
#include "model/draw/offscreenglcontext.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "model/undo/undomanager.h"
#include "view/document/preferences.h"
#include "view/renderbitmapview.h"
#include "view/sketchview.h"
#include "view/tilerenderer.h"

using namespace tavrel::geometry;

namespace
{

constexpr int kColumns = 400;
constexpr int kRows = 250;
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr int kExportWidth = 4000;
constexpr int kExportHeight = 3000;
constexpr int kTileSize = 1024;

class ExportBenchView : public CSketchView
{
public:
    ExportBenchView(int width, int height)
    {
        IGLContext* pContext = CreateOffscreenGLContext(0, 0, false, width, height, 24, 8, 0, 0, 0);
        m_bReady = pContext != nullptr;
        SetGLContext(pContext);
        OnSize(width, height);
        // Both rows draw every frame at full detail.
        SetLevelOfDetailEnabled(false);
    }
    bool IsReady() const { return m_bReady; }
    void Invalidate(bool) override {}
    bool UsesSceneGraph() override { return false; }

private:
    bool m_bReady = false;
};

struct Scene
{
    CKorvantaModel* pModel = nullptr;
    std::unique_ptr<ExportBenchView> pWindow;
    std::unique_ptr<ExportBenchView> pTileSized;
    bool bReady = false;
};

void LookAtGrid(CSketchView& view)
{
    CViewDefinition* pDefinition = view.GetViewDefinition();
    pDefinition->SetEyeTargetUp(CPoint3d(0, -400, 0), CPoint3d(0, 0, 0), CVector3d(0, 0, 1));
    pDefinition->SetPerspective(true);
    pDefinition->SetFOV(35.0);
}

Scene& TheScene()
{
    static Scene s_scene = []
    {
        Scene s;
        CUndoSuspend noUndo;
        s.pModel = kvbench::BuildGridModel(kColumns, kRows, -kRows / 2.0).pModel;
        s.pWindow = std::make_unique<ExportBenchView>(kWindowWidth, kWindowHeight);
        s.pTileSized = std::make_unique<ExportBenchView>(kTileSize, kTileSize);
        s.bReady = s.pWindow->IsReady() && s.pTileSized->IsReady();
        for (ExportBenchView* pView : {s.pWindow.get(), s.pTileSized.get()})
        {
            pView->SetModel(s.pModel);
            LookAtGrid(*pView);
        }
        s.pWindow->StoreCameraInModel();
        return s;
    }();
    return s_scene;
}

// The tile at the picture's middle, whose pixels both benchmarks check.
constexpr int kCheckedColumn = 1;
constexpr int kCheckedRow = 1;

int TileCount()
{
    const int step = kTileSize - 2;
    return ((kExportWidth + step - 1) / step) * ((kExportHeight + step - 1) / step);
}

// The tile-sized view set to draw the export's tiles; its own viewport and frustum come back at the end.
class PlainTiles
{
public:
    explicit PlainTiles(ExportBenchView& view)
        : m_view(view), m_pDefinition(view.GetViewDefinition()),
          m_tiles(&view, kExportWidth, kExportHeight, kTileSize, kTileSize, true)
    {
        m_view.MakeCurrent();
        m_pDefinition->GetViewport(m_viewport);
        m_bAdjusted = m_pDefinition->GetFrustum(m_l, m_r, m_b, m_t);
        m_pDefinition->SetViewportSize(kExportWidth, kExportHeight);
        m_pDefinition->GetFrustum(m_left0, m_right0, m_bottom0, m_top0);
    }
    ~PlainTiles()
    {
        m_pDefinition->SetViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
        m_pDefinition->SetAdjustedFrustum(m_bAdjusted, m_l, m_r, m_b, m_t);
    }
    PlainTiles(const PlainTiles&) = delete;
    PlainTiles& operator=(const PlainTiles&) = delete;

    // Draws every tile; the checked tile's pixels (RGBA, bottom row first, margins included) go to
    // pChecked when given, none when that frame shows nothing of the model.
    void Frame(std::vector<uint8_t>* pChecked)
    {
        const int margin = m_tiles.GetMargin();
        const double fw = m_right0 - m_left0, fh = m_top0 - m_bottom0;
        for (int column = 0; column < m_tiles.GetNumColumns(); ++column)
            for (int row = 0; row < m_tiles.GetNumRows(); ++row)
            {
                const int tileW = m_tiles.TileWidthOfColumn(column), tileH = m_tiles.TileHeightOfRow(row);
                const double left = m_left0 + fw * (column * m_tiles.GetStepWidth() - margin) / kExportWidth;
                const double top = m_top0 - fh * (row * m_tiles.GetStepHeight() - margin) / kExportHeight;
                m_pDefinition->SetViewport(0, 0, tileW, tileH);
                m_pDefinition->SetAdjustedFrustum(true, left, left + fw * tileW / kExportWidth,
                                                  top - fh * tileH / kExportHeight, top);
                m_view.Refresh(0, false);
                if (pChecked != nullptr && column == kCheckedColumn && row == kCheckedRow)
                    *pChecked =
                        kvbench::FrameShowsSomething() ? kvbench::ViewportPixels() : std::vector<uint8_t>{};
            }
        glFinish();
    }
    const CTileRenderer& Tiles() const { return m_tiles; }

private:
    ExportBenchView& m_view;
    CViewDefinition* m_pDefinition;
    const CTileRenderer m_tiles;
    int m_viewport[4] = {};
    bool m_bAdjusted = false;
    double m_l = 0, m_r = 0, m_b = 0, m_t = 0;
    double m_left0 = 0, m_right0 = 0, m_bottom0 = 0, m_top0 = 0;
};

// The export's tiles drawn plainly: the tile-sized view takes each tile's share of the whole
// picture's frustum, as the tile renderer gives it, and draws it with nothing read back.
void BM_PlainTileFrames(benchmark::State& state)
{
    Scene& s = TheScene();
    if (!s.bReady)
    {
        state.SkipWithError("no off-screen OpenGL context");
        return;
    }
    PlainTiles plain(*s.pTileSized);
    std::vector<uint8_t> checked;
    plain.Frame(&checked); // warm too: the first frames build what later ones reuse
    if (checked.empty())
    {
        state.SkipWithError("the tile at the picture's middle shows nothing of the model");
        return;
    }
    // The grid's edges are drawn over its faces: black pixels among the faces' colour.
    bool bShowsEdges = false;
    for (size_t i = 0; i + 3 < checked.size() && !bShowsEdges; i += 4)
        bShowsEdges = checked[i] < 32 && checked[i + 1] < 32 && checked[i + 2] < 32;
    if (!bShowsEdges)
    {
        state.SkipWithError("the tile at the picture's middle shows no edges");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        plain.Frame(nullptr);
    state.counters["frames"] = plain.Tiles().GetNumColumns() * plain.Tiles().GetNumRows();
}

void BM_ExportInTiles(benchmark::State& state)
{
    Scene& s = TheScene();
    if (!s.bReady)
    {
        state.SkipWithError("no off-screen OpenGL context");
        return;
    }
    // The frames draw through the model, as the plain ones do.
    CSuspendSceneGraphUse noSceneGraph(false, true);
    std::vector<unsigned char> pixels(static_cast<size_t>(kExportWidth) * kExportHeight * 3);
    {
        CRenderBitmapView bitmap(s.pWindow.get(), false, 24, 0);
        const CTileRenderer tiles(&bitmap, kExportWidth, kExportHeight, kTileSize, kTileSize, true);
        std::vector<uint8_t> plain;
        {
            PlainTiles plainTiles(*s.pTileSized);
            plainTiles.Frame(&plain);
        }
        const int margin = tiles.GetMargin();
        const int tileW = tiles.TileWidthOfColumn(kCheckedColumn), tileH = tiles.TileHeightOfRow(kCheckedRow);
        if (plain.size() != static_cast<size_t>(tileW) * tileH * 4)
        {
            state.SkipWithError("the plain frame of the checked tile shows nothing of the model");
            return;
        }
        if (bitmap.RenderToBitmap(kExportWidth, kExportHeight, 3, kExportWidth * 3, 0, GL_RGB,
                                  GL_UNSIGNED_BYTE, 0, 72.0, pixels.data(), 0, 1.0) != 0)
        {
            state.SkipWithError("the export failed");
            return;
        }
        // The picture's rows run top first; the frame's bottom first. The margins are left out.
        size_t differing = 0, inner = 0;
        bool bShowsEdges = false;
        for (int y = margin; y < tileH - margin; ++y)
            for (int x = margin; x < tileW - margin; ++x, ++inner)
            {
                const int px = kCheckedColumn * tiles.GetStepWidth() + x - margin;
                const int py = kCheckedRow * tiles.GetStepHeight() + y - margin;
                const unsigned char* pPicture = &pixels[(static_cast<size_t>(py) * kExportWidth + px) * 3];
                const uint8_t* pFrame = &plain[(static_cast<size_t>(tileH - 1 - y) * tileW + x) * 4];
                bool bSame = true;
                for (int k = 0; k < 3; ++k)
                {
                    bSame = bSame && std::abs(pPicture[k] - pFrame[k]) <= 1;
                }
                bShowsEdges = bShowsEdges || (pPicture[0] < 32 && pPicture[1] < 32 && pPicture[2] < 32);
                differing += bSame ? 0 : 1;
            }
        if (!bShowsEdges || differing * 4 > inner)
        {
            state.SkipWithError("the export's pixels of the checked tile are not its plain frame's");
            return;
        }
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        CRenderBitmapView bitmap(s.pWindow.get(), false, 24, 0);
        if (bitmap.RenderToBitmap(kExportWidth, kExportHeight, 3, kExportWidth * 3, 0, GL_RGB,
                                  GL_UNSIGNED_BYTE, 0, 72.0, pixels.data(), 0, 1.0) != 0)
        {
            state.SkipWithError("the export failed");
            return;
        }
    }
    state.counters["tiles"] = TileCount();
    state.SetLabel("vs PlainTileFrames <= 1.5");
}

} // namespace

BENCHMARK(BM_PlainTileFrames)->Name("PlainTileFrames")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportInTiles)->Name("ExportInTiles")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    RegisterModelClasses();
    return kvbench::RunBenchmarks(argc, argv);
}
