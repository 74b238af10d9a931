// Image export over the generated model of 100 000 faces of the picking benchmark, seen from the
// front as in a 640 x 480 window:
//   ExportInTiles vs PlainTileFrames: a 4000 x 3000 picture rendered off screen in tiles (a bitmap
//   view of its own, 12 tiles of at most 1024 x 1024 read back row by row) beside a 1024 x 1024 view
//   drawing the same 12 tile frusta with nothing read back. Target: within 1.5x.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/gridscene.h"
#include "model/draw/offscreenglcontext.h"
#include "model/root/korvantamodel.h"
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

int TileCount()
{
    const int step = kTileSize - 2;
    return ((kExportWidth + step - 1) / step) * ((kExportHeight + step - 1) / step);
}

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
    ExportBenchView& view = *s.pTileSized;
    view.MakeCurrent();
    CViewDefinition* pDefinition = view.GetViewDefinition();
    int viewport[4];
    pDefinition->GetViewport(viewport);
    double l = 0, r = 0, b = 0, t = 0;
    const bool bAdjusted = pDefinition->GetFrustum(l, r, b, t);
    pDefinition->SetViewportSize(kExportWidth, kExportHeight);
    double left0 = 0, right0 = 0, bottom0 = 0, top0 = 0;
    pDefinition->GetFrustum(left0, right0, bottom0, top0);
    const double fw = right0 - left0, fh = top0 - bottom0;
    const CTileRenderer tiles(&view, kExportWidth, kExportHeight, kTileSize, kTileSize, true);
    const int margin = tiles.GetMargin();
    auto frame = [&]
    {
        for (int column = 0; column < tiles.GetNumColumns(); ++column)
            for (int row = 0; row < tiles.GetNumRows(); ++row)
            {
                const int tileW = tiles.TileWidthOfColumn(column), tileH = tiles.TileHeightOfRow(row);
                const double left = left0 + fw * (column * tiles.GetStepWidth() - margin) / kExportWidth;
                const double top = top0 - fh * (row * tiles.GetStepHeight() - margin) / kExportHeight;
                pDefinition->SetViewport(0, 0, tileW, tileH);
                pDefinition->SetAdjustedFrustum(true, left, left + fw * tileW / kExportWidth,
                                                top - fh * tileH / kExportHeight, top);
                view.Refresh(0, false);
            }
        glFinish();
    };
    frame(); // warm: the first frames build what later ones reuse
    for (auto _ : state)
        frame();
    pDefinition->SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    pDefinition->SetAdjustedFrustum(bAdjusted, l, r, b, t);
    state.counters["frames"] = tiles.GetNumColumns() * tiles.GetNumRows();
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

BENCHMARK_MAIN();
