// Picking and frames over a generated model of 100 000 faces (a 400 x 250 grid of unit squares
// standing across the view) in a 640 x 480 pbuffer.
//   PointPick vs PointPickBareLoop: a pick at the centre beside a bare loop meeting the pick ray with
//   every face plane and box. Target: within 3x, and under 16 ms.
//   WindowPick: a window over the whole view, without a ratio: one ray is no baseline for a window
//   that meets every face.
//   FrameModelRoad vs FrameBareVBO: a frame drawn by the model road in the default style at full
//   detail beside bare OpenGL drawing the same on the same context: the faces' triangles from one
//   vertex buffer, then every edge as a 1-pixel black line from another and the profiles at their
//   width from a third. Target: within 3x. The Scene road becomes one more row against the same
//   baseline when it draws.
// Before timing, each checks its work once: the picks find faces, the bare loop meets the face at the
// centre, each frame draws something (more than one colour in the picture read back) and shows edges.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/barefacesandedges.h"
#include "bench/benchmain.h"
#include "bench/checked.h"
#include "bench/frameshowssomething.h"
#include "bench/gridscene.h"
#include "geometry/boundingbox.h"
#include "model/components/component.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "model/topology/face.h"
#include "model/undo/undomanager.h"
#include "view/pickhelper.h"
#include "view/sketchview.h"

using namespace tavrel::geometry;

namespace
{

constexpr int kWidth = kvbench::kGridViewWidth;
constexpr int kHeight = kvbench::kGridViewHeight;

struct Scene
{
    CKorvantaModel* pModel = nullptr;
    std::unique_ptr<kvbench::GridView> pView;
    bool bReady = false;
    std::vector<CFace*> faces;
    std::vector<CBoundingBox3d> boxes;
    kvbench::BareBuffers bare;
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
        s.faces = std::move(grid.faces);
        s.boxes = std::move(grid.boxes);
        CComponent* pRoot = s.pModel->GetRootComponent();

        s.pView = kvbench::MakeGridView(s.pModel, CPoint3d(0, -400, 0), CPoint3d(0, 0, 0), s.bReady);
        CViewDefinition* pDefinition = s.pView->GetViewDefinition();
        pDefinition->SetDepthRange(pRoot->GetBounds());
        s.pView->StoreCameraInModel();
        if (s.bReady)
        {
            s.pView->MakeCurrent();
            s.bare.Make(grid.triangles, grid.edgeSegments, grid.profileSegments,
                        static_cast<float>(s.pModel->GetRenderingOptions()->GetSilhouetteWidth()));
        }
        return s;
    }();
    return s_scene;
}

POINT Centre()
{
    return POINT{kWidth / 2, kHeight / 2};
}

// Meets the ray with every face's plane and box: the least a geometric pick must do.
int BareLoop(const Scene& s, const CRay3d& ray)
{
    int hits = 0;
    for (size_t i = 0; i < s.faces.size(); ++i)
    {
        CPoint3d p;
        if (!ray.Intersect(s.faces[i]->GetPlane(), p))
            continue;
        CBoundingBox3d box = s.boxes[i];
        box.Expand(1e-3);
        if (box.Contains(p))
            ++hits;
    }
    return hits;
}

// A pick made anew each iteration, as a click makes one.
template <typename MakeHelper> void RunPick(benchmark::State& state, MakeHelper makeHelper, const char* label)
{
    Scene& s = TheScene();
    int records = 0;
    {
        CPickHelper helper(makeHelper(s.pView.get()));
        records = helper.Pick(nullptr, nullptr);
    }
    if (records <= 0)
    {
        state.SkipWithError("the pick found nothing");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        CPickHelper helper(makeHelper(s.pView.get()));
        records = helper.Pick(nullptr, nullptr);
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = records;
    state.SetLabel(label);
}

void BM_PointPick(benchmark::State& state)
{
    RunPick(
        state, [](ISketchView* pView) { return CPickHelper(pView, Centre(), 6); },
        "vs PointPickBareLoop <= 3; under 16 ms");
}

void BM_WindowPick(benchmark::State& state)
{
    RunPick(
        state,
        [](ISketchView* pView) {
            return CPickHelper(pView, POINT{0, 0}, POINT{kWidth, kHeight}, kPickWindow);
        },
        "no baseline: one ray is none for a window over every face");
}

void BM_BareLoop(benchmark::State& state)
{
    Scene& s = TheScene();
    const CRay3d ray = s.pView->GetPickRay(Centre());
    if (BareLoop(s, ray) <= 0)
    {
        state.SkipWithError("the ray meets no face");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(BareLoop(s, ray));
}

// Frames drawn one after the other on the scene's context, each finished before the next.
template <typename Draw> void RunFrames(benchmark::State& state, Draw draw)
{
    Scene& s = TheScene();
    if (!s.bReady)
    {
        state.SkipWithError("no off-screen OpenGL context");
        return;
    }
    auto frame = [&]
    {
        s.pView->MakeCurrent();
        draw(s);
        glFinish();
    };
    // Warm on both sides: a first frame on a fresh context pays for faulting in what later ones reuse.
    frame();
    const char* fault = !kvbench::FrameShowsSomething() ? "the frame drew nothing"
                        : !kvbench::FrameShowsEdges()   ? "the frame drew no edges"
                                                        : nullptr;
    if (fault != nullptr)
    {
        state.SkipWithError(fault);
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        frame();
}

void BM_FrameModelRoad(benchmark::State& state)
{
    RunFrames(state,
              [](Scene& s)
              {
                  // Every frame at full detail, as a frame at rest: slow frames would otherwise drop the
                  // edges' styles.
                  s.pView->SetRequiredLevelOfDetail(LOD_FULL);
                  s.pView->Refresh(0, true);
              });
    state.SetLabel("vs FrameBareVBO <= 3");
}

void BM_FrameBareVBO(benchmark::State& state)
{
    // The model road's frames on the same context find the state they left.
    Scene& scene = TheScene();
    if (scene.bReady)
    {
        scene.pView->MakeCurrent();
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    }
    RunFrames(state,
              [](Scene& s)
              {
                  glClearColor(1, 1, 1, 1);
                  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                  s.pView->GetViewDefinition()->LoadGLMatrices();
                  kvbench::DrawBareFacesAndEdges(s.bare);
              });
    if (scene.bReady)
    {
        scene.pView->MakeCurrent();
        glPopClientAttrib();
        glPopAttrib();
    }
}

} // namespace

// Under the names the labels give.
BENCHMARK(BM_BareLoop)->Name("PointPickBareLoop")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PointPick)->Name("PointPick")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowPick)->Name("WindowPick")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameBareVBO)->Name("FrameBareVBO")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameModelRoad)->Name("FrameModelRoad")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    RegisterModelClasses();
    return kvbench::RunBenchmarks(argc, argv);
}
