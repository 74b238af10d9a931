// Vector printing of generated models: a grid of boxes at random heights, seen from above at a slant
// in the hidden-line mode, with 10 000 and 100 000 edges. Each print draws one page through the print
// view into a PDF kept in memory (a preview job), beside the hidden-line run alone on the same model and
// view with an output that only counts. The print's label names the run alone of its size, so its
// ratio is what the page and the PDF cost on top; the larger print names the smaller one as well, so
// its ratio is the growth per tenfold.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "app/modelwindow/korvantaglview.h"
#include "app/modelwindow/mackorvantaview.h"
#include "app/printing/korvantaprintview.h"
#include "app/printing/printoptions.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "hlr/hlr.h"
#include "model/components/component.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/printing/printing.h"
#include "render/renderengine.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;

namespace
{

struct Fixture
{
    CKorvantaModel* pModel = nullptr;
    std::unique_ptr<KorvantaGLView> glView;
    CMacKorvantaView* pView = nullptr;
};

// edges / 12 boxes on a square grid, each of random height.
const Fixture& FixtureOf(int edges)
{
    // Kept to the end of the process: their views must not outlive the render engine at exit.
    static auto* fixtures = new std::map<int, Fixture>;
    Fixture& fixture = (*fixtures)[edges];
    if (fixture.pModel != nullptr)
        return fixture;
    static const bool s_bEngine = (korvanta::graphics::RenderEngine::Initialize(), true);
    (void)s_bEngine;
    CUndoSuspend noUndo;
    fixture.pModel = new CKorvantaModel;
    CComponent* pRoot = fixture.pModel->GetRootComponent();
    const int boxes = edges / 12;
    int side = 1;
    while (side * side < boxes)
        ++side;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> height(1.0, 6.0);
    for (int b = 0; b < boxes; ++b)
    {
        const CPoint3d l(3.0 * (b % side), 3.0 * (b / side), 0.0);
        const CPoint3d h(l.m_x + 2.0, l.m_y + 2.0, height(random));
        CVertex* v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = new CVertex(CPoint3d(i & 1 ? h.m_x : l.m_x, i & 2 ? h.m_y : l.m_y, i & 4 ? h.m_z : l.m_z));
        std::map<std::pair<int, int>, CEdge*> made;
        auto edge = [&](int a, int c)
        {
            CEdge*& pEdge = made[{std::min(a, c), std::max(a, c)}];
            if (pEdge == nullptr)
            {
                pEdge = new CEdge(v[a], v[c], false);
                pRoot->AddEntity(pEdge);
            }
            return pEdge;
        };
        // Corners of each face, outward.
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        const CPlane planes[6] = {CPlane(0, 0, -1, l.m_z), CPlane(0, 0, 1, -h.m_z), CPlane(0, -1, 0, l.m_y),
                                  CPlane(0, 1, 0, -h.m_y), CPlane(-1, 0, 0, l.m_x), CPlane(1, 0, 0, -h.m_x)};
        for (int f = 0; f < 6; ++f)
        {
            CEdge* loop[4];
            for (int i = 0; i < 4; ++i)
                loop[i] = edge(faces[f][i], faces[f][(i + 1) % 4]);
            pRoot->AddEntity(new CFace(4, loop, planes[f]));
        }
    }
    CRenderingOptions* pOptions = fixture.pModel->GetRenderingOptions();
    pOptions->SetRenderMode(1);
    pOptions->SetDrawSilhouettes(true);
    pOptions->SetSilhouetteWidth(3);
    fixture.glView = std::make_unique<KorvantaGLView>(platform::Rect{0.0, 0.0, 800.0, 600.0});
    fixture.glView->setModel(fixture.pModel);
    fixture.pView = fixture.glView->GetView();
    if (fixture.pView != nullptr)
    {
        const double extent = 3.0 * side;
        CViewDefinition* pDefinition = fixture.pView->GetViewDefinition();
        pDefinition->SetEyeTargetUp(CPoint3d(-0.3 * extent, -0.6 * extent, 0.9 * extent),
                                    CPoint3d(0.5 * extent, 0.5 * extent, 0.0), CVector3d(0, 0, 1));
        pDefinition->SetPerspective(true);
        pDefinition->SetFOV(40.0);
        fixture.pView->PushLocalView(pDefinition->GetCamera().GetEye(),
                                     pDefinition->GetCamera().GetDirection());
        // A print fits the depth range to the model before its run, as every drawn frame does: fitted
        // here too, so that the run alone sees the same near plane whether or not a print came first.
        fixture.pView->UpdateDepthRange();
    }
    return fixture;
}

class CountingOutput : public IHlrOutput
{
public:
    void DrawEdge(tavrel::utils::CColor, bool, const CPoint3d&, const CPoint3d&) override { ++pieces; }
    void DrawSectionLine(tavrel::utils::CColor, const CPoint3d&, const CPoint3d&) override { ++pieces; }
    void FillFace(tavrel::utils::CColor, CFace*) override {}
    void DrawTextLine(const CPoint3d&, const CVector3d&, const CVector3d&, double, double, bool, bool,
                      const CString&, const CString&, const tavrel::utils::CColor*) override
    {
    }
    void DrawFontTextLine(const CPoint3d&, const CVector3d&, const CVector3d&, double, double, CKvFont*,
                          const CString&, const tavrel::utils::CColor*) override
    {
    }
    void DrawTextImage(const CPoint3d&, void*, double, double, const tavrel::utils::CColor*) override {}
    long pieces = 0;
};

void BM_HlrCore(benchmark::State& state)
{
    const Fixture& fixture = FixtureOf(static_cast<int>(state.range(0)));
    if (fixture.pView == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    long pieces = 0;
    for (auto _ : state)
    {
        CountingOutput out;
        CHlr run;
        run.SetView(fixture.pView);
        run.SetViewExtents(nullptr);
        run.Run(fixture.pModel->GetRootComponent(), &out, false, false, false, false, true);
        pieces = out.pieces;
    }
    state.counters["pieces"] = static_cast<double>(pieces);
}

void BM_VectorPrint(benchmark::State& state)
{
    const int edges = static_cast<int>(state.range(0));
    const Fixture& fixture = FixtureOf(edges);
    if (fixture.pView == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state)
    {
        auto info = std::make_shared<platform::PrintInfo>();
        info->setJobDisposition(platform::kPrintPreviewJob);
        auto options = std::make_shared<PrintOptions>();
        options->setVectorMode(true);
        options->makeConsistentWith(fixture.pView, info.get());
        KorvantaPrintView printView(fixture.pView, info.get(), options);
        const std::shared_ptr<platform::PrintOperation> operation =
            platform::PrintOperation::printOperationWithView(&printView, info);
        operation->setShowsPrintPanel(false);
        if (!operation->runOperation())
            state.SkipWithError("the print failed");
    }
    state.SetLabel(edges > 10000
                       ? "vs HlrCore/" + std::to_string(edges) + ", VectorPrint/" + std::to_string(edges / 10)
                       : "vs HlrCore/" + std::to_string(edges));
}

} // namespace

// Named as the labels name them.
BENCHMARK(BM_HlrCore)->Name("HlrCore")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorPrint)->Name("VectorPrint")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
