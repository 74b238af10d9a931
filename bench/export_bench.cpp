// Image export over the generated model of 100 000 faces of the picking benchmark, seen from the
// front as in a 640 x 480 window:
//   ExportInTiles vs PlainTileFrames: a 4000 x 3000 picture rendered off screen in tiles (a bitmap
//   view of its own, 12 tiles of at most 1024 x 1024 read back row by row) beside the same number of
//   plain frames of a 1024 x 1024 view of the whole model. Target: within 1.5x.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "view/document/preferences.h"
#include "view/renderbitmapview.h"
#include "view/sketchview.h"
#include "view/tilerenderer.h"
#include "bench/gridscene.h"
#include "model/draw/offscreenglcontext.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"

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

void BM_PlainTileFrames(benchmark::State& state)
{
    Scene& s = TheScene();
    if (!s.bReady)
    {
        state.SkipWithError("no off-screen OpenGL context");
        return;
    }
    for (auto _ : state)
    {
        s.pTileSized->MakeCurrent();
        for (int i = 0; i < TileCount(); ++i)
            s.pTileSized->Refresh(0, false);
        glFinish();
    }
    state.counters["frames"] = TileCount();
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
    state.SetLabel("vs PlainTileFrames");
}

} // namespace

BENCHMARK(BM_PlainTileFrames)->Name("PlainTileFrames")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportInTiles)->Name("ExportInTiles")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
