// The inference search that runs on every mouse move, over the generated model of 100 000 faces
// (a 400 x 250 grid of unit squares standing across the view) in a 640 x 480 pbuffer.
//   FinderSearch vs InferencePointPick: the finder's whole search at the centre of the view beside a
//   plain point pick at the same spot through the same 12-pixel aperture, made as the finder makes its
//   own: one pick helper kept for the run, set up anew for each pick, records with their whole path.
//   Target: within 3x. Before timing, each checks its work once: the pick finds the face at the centre,
//   the finder answers an input point.
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include "bench/benchmain.h"
#include "bench/checked.h"
#include "bench/gridscene.h"
#include "model/components/component.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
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

// One pick on the helper the caller keeps, as the finder's search makes it.
int PickAtCentre(Scene& s, CPickHelper& helper)
{
    helper.InitPoint(s.pView.get(), Centre(), CInputPointFinder::kPickAperture);
    helper.SetPickMethod(kPickPoint);
    const int records = helper.Pick(nullptr, nullptr);
    helper.EndPick();
    return records;
}

void BM_InferencePointPick(benchmark::State& state)
{
    Scene& s = TheScene();
    CPickHelper helper;
    helper.m_bFullPath = true;
    const int records = PickAtCentre(s, helper);
    if (records <= 0)
    {
        state.SkipWithError("the pick found nothing");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(PickAtCentre(s, helper));
    state.counters["records"] = records;
}

void BM_FinderSearch(benchmark::State& state)
{
    Scene& s = TheScene();
    int type = 0;
    {
        CInputPointPtr found =
            s.pFinder->FindInputPoint(Centre(), false, nullptr, nullptr, kPickPoint, 0, false);
        if (!found)
        {
            state.SkipWithError("the finder answered no input point");
            return;
        }
        type = found->GetType();
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        CInputPointPtr found =
            s.pFinder->FindInputPoint(Centre(), false, nullptr, nullptr, kPickPoint, 0, false);
        benchmark::DoNotOptimize(found->GetType());
    }
    state.counters["type"] = type;
    state.SetLabel("vs InferencePointPick <= 3");
}

} // namespace

BENCHMARK(BM_InferencePointPick)->Name("InferencePointPick")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FinderSearch)->Name("FinderSearch")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    RegisterModelClasses();
    return kvbench::RunBenchmarks(argc, argv);
}
