// Sun shadows over the generated model of 100 000 faces of the picking benchmark, standing on the
// ground, in a 640 x 480 pbuffer seen from the front and above:
//   FrameWithShadows vs FrameWithoutShadows: a frame with stencil shadows on all faces and ground
//   shadows beside the same frame with shadows off. Target: within 3x (the model is drawn twice, then
//   flattened once, beside the volumes of its faces).
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/benchmain.h"
#include "bench/checked.h"
#include "bench/frameshowssomething.h"
#include "bench/gridscene.h"
#include "model/components/component.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "model/undo/undomanager.h"

using namespace tavrel::geometry;

namespace
{

struct Scene
{
    CKorvantaModel* pModel = nullptr;
    std::unique_ptr<kvbench::GridView> pView;
    bool bReady = false;
};

Scene& TheScene()
{
    static Scene s_scene = []
    {
        Scene s;
        CUndoSuspend noUndo;
        s.pModel = kvbench::BuildGridModel(kvbench::kGridColumns, kvbench::kGridRows, 0.0).pModel;
        // Midsummer, an hour before noon: the sun stands high in front of the grid.
        CShadowInfo* pShadows = s.pModel->GetShadowInfo();
        const int32_t t = pShadows->GetShadowTime_time_t();
        pShadows->SetShadowTime_time_t(t - t % 86400 + 11 * 3600);
        s.pView = kvbench::MakeGridView(s.pModel, CPoint3d(0, -450, 200),
                                        CPoint3d(0, 0, kvbench::kGridRows / 2.0), s.bReady);
        s.pView->StoreCameraInModel();
        return s;
    }();
    return s_scene;
}

void RunFrames(benchmark::State& state, bool bShadows)
{
    Scene& s = TheScene();
    if (!s.bReady)
    {
        state.SkipWithError("no off-screen OpenGL context");
        return;
    }
    {
        CUndoSuspend noUndo;
        CShadowInfo* pShadows = s.pModel->GetShadowInfo();
        pShadows->SetDisplayShadows(bShadows);
        pShadows->SetDisplayOnAllFaces(bShadows);
        pShadows->SetDisplayOnGroundPlane(bShadows);
    }
    auto frame = [&]
    {
        s.pView->MakeCurrent();
        // Every frame at full detail: slow frames would otherwise drop the shadows.
        s.pView->SetRequiredLevelOfDetail(LOD_FULL);
        s.pView->Refresh(0, true);
        glFinish();
    };
    // Warm on both sides: the first frame after a switch builds what later frames reuse.
    frame();
    if (!kvbench::FrameShowsSomething())
    {
        state.SkipWithError("the frame drew nothing");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        frame();
}

void BM_FrameWithoutShadows(benchmark::State& state)
{
    RunFrames(state, false);
}

void BM_FrameWithShadows(benchmark::State& state)
{
    RunFrames(state, true);
    state.SetLabel("vs FrameWithoutShadows <= 3");
}

} // namespace

BENCHMARK(BM_FrameWithoutShadows)->Name("FrameWithoutShadows")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameWithShadows)->Name("FrameWithShadows")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    RegisterModelClasses();
    return kvbench::RunBenchmarks(argc, argv);
}
