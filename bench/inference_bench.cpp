// The inference search that runs on every mouse move, over the generated model of 100 000 faces
// (a 400 x 250 grid of unit squares standing across the view) in a 640 x 480 pbuffer.
//   FinderSearch vs InferencePointPick: the finder's whole search at the centre of the view beside a
//   plain point pick at the same spot through the same 12-pixel aperture. Target: within 3x.
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include "bench/gridscene.h"
#include "model/components/component.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "model/undo/undomanager.h"
#include "tools/inference/inputpointfinder.h"
#include "view/pickhelper.h"

using namespace tavrel::geometry;

namespace
{

struct Scene
{
    CKorvantaModel* pModel = nullptr;
    std::unique_ptr<kvbench::GridView> pView;
    std::unique_ptr<CInputPointFinder> pFinder;
    bool bReady = false;
};

Scene& TheScene()
{
    static Scene s_scene = []
    {
        Scene s;
        CUndoSuspend noUndo;
        kvbench::GridModel grid =
            kvbench::BuildGridModel(kvbench::kGridColumns, kvbench::kGridRows, -kvbench::kGridRows / 2.0);
        s.pModel = grid.pModel;
        CKorvantaModel::SetActiveModel(s.pModel);
        s.pView = kvbench::MakeGridView(s.pModel, CPoint3d(0, -400, 0), CPoint3d(0, 0, 0), s.bReady);
        s.pView->GetViewDefinition()->SetDepthRange(s.pModel->GetRootComponent()->GetBounds());
        s.pView->StoreCameraInModel();
        s.pFinder = std::make_unique<CInputPointFinder>(s.pView.get());
        return s;
    }();
    return s_scene;
}

POINT Centre()
{
    return POINT{kvbench::kGridViewWidth / 2, kvbench::kGridViewHeight / 2};
}

void BM_InferencePointPick(benchmark::State& state)
{
    Scene& s = TheScene();
    int records = 0;
    for (auto _ : state)
    {
        CPickHelper helper(s.pView.get(), Centre(), CInputPointFinder::kPickAperture);
        records = helper.Pick(nullptr, nullptr);
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = records;
}

void BM_FinderSearch(benchmark::State& state)
{
    Scene& s = TheScene();
    int type = 0;
    for (auto _ : state)
    {
        CInputPointPtr found =
            s.pFinder->FindInputPoint(Centre(), false, nullptr, nullptr, kPickPoint, 0, false);
        type = found->GetType();
        benchmark::DoNotOptimize(type);
    }
    state.counters["type"] = type;
    state.SetLabel("vs InferencePointPick");
}

} // namespace

BENCHMARK(BM_InferencePointPick)->Name("InferencePointPick")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FinderSearch)->Name("FinderSearch")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
