// Vector printing of generated models: a grid of boxes at random heights, seen from above at a slant,
// with 10 000 and 100 000 edges, in every render mode a model carries (0 wireframe, 1 hidden line, 2
// shaded, 5 monochrome; the modes above 1 print shaded). Each print draws one page through the print
// view into a PDF kept in memory (a preview job), beside the hidden-line run alone on the same model and
// view with an output that only counts. The print's label names the hidden-line run alone of its size,
// so its ratio is what the mode, the page and the PDF cost on top of the hidden-line core; the larger
// print names the smaller one of its mode as well, so its ratio is the growth per tenfold. Before
// timing, each benchmark checks its work once: the run gives pieces, the print saves a PDF of a page
// with something drawn on it.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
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

// edges / 12 boxes on a square grid, each of random height, in the render mode given.
const Fixture& FixtureOf(int edges, int mode)
{
    // Kept to the end of the process: their views must not outlive the render engine at exit.
    static auto* fixtures = new std::map<std::pair<int, int>, Fixture>;
    Fixture& fixture = (*fixtures)[{edges, mode}];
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
    pOptions->SetRenderMode(mode);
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

// The hidden-line run alone, as the print runs it in the hidden-line mode; answers the pieces drawn.
long RunHlrCore(const Fixture& fixture)
{
    CountingOutput out;
    CHlr run;
    run.SetView(fixture.pView);
    run.SetViewExtents(nullptr);
    run.Run(fixture.pModel->GetRootComponent(), &out, false, false, false, false, true);
    return out.pieces;
}

void BM_HlrCore(benchmark::State& state)
{
    const Fixture& fixture = FixtureOf(static_cast<int>(state.range(0)), 1);
    if (fixture.pView == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    // Every box shows at least its top's four edges, unless hidden by another.
    const long pieces = RunHlrCore(fixture);
    if (pieces < state.range(0) / 12)
    {
        state.SkipWithError("the run drew too few pieces");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(RunHlrCore(fixture));
    state.counters["pieces"] = static_cast<double>(pieces);
}

// One page of the view printed as vectors; a save job writes the PDF to the path given, a preview job
// keeps it in memory. Answers whether the operation printed it.
bool PrintPage(const Fixture& fixture, const std::string& disposition, const std::string& path,
               double* pInkArea)
{
    auto info = std::make_shared<platform::PrintInfo>();
    info->setJobDisposition(disposition);
    info->setSavePath(path);
    auto options = std::make_shared<PrintOptions>();
    options->setVectorMode(true);
    options->makeConsistentWith(fixture.pView, info.get());
    KorvantaPrintView printView(fixture.pView, info.get(), options);
    const std::shared_ptr<platform::PrintOperation> operation =
        platform::PrintOperation::printOperationWithView(&printView, info);
    operation->setShowsPrintPanel(false);
    if (pInkArea != nullptr)
    {
        operation->setPageObserver(
            [pInkArea](int, platform::Size, cairo_surface_t* pRecording)
            {
                double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
                cairo_recording_surface_ink_extents(pRecording, &x, &y, &width, &height);
                *pInkArea += width * height;
            });
    }
    return operation->runOperation();
}

void BM_VectorPrint(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const int edges = static_cast<int>(state.range(1));
    const Fixture& fixture = FixtureOf(edges, mode);
    if (fixture.pView == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    // The work checked once: the page saved as a PDF of some size with ink on it.
    std::error_code error;
    const std::filesystem::path path = std::filesystem::temp_directory_path(error) /
                                       ("print_bench-" + std::to_string(mode) + "-" + std::to_string(edges) +
                                        "-" + std::to_string(::getpid()) + ".pdf");
    double inkArea = 0.0;
    const bool bSaved = PrintPage(fixture, platform::kPrintSaveJob, path.string(), &inkArea);
    const auto size = std::filesystem::file_size(path, error);
    const bool bSized = !error && size > static_cast<std::uintmax_t>(edges) / 10;
    std::filesystem::remove(path, error);
    if (!bSaved || !bSized || !(inkArea > 0.0))
    {
        state.SkipWithError(!bSaved   ? "the print failed"
                            : !bSized ? "the PDF is too small"
                                      : "the page is blank");
        return;
    }
    for (auto _ : state)
    {
        if (!PrintPage(fixture, platform::kPrintPreviewJob, std::string(), nullptr))
        {
            state.SkipWithError("the print failed");
            break;
        }
    }
    state.counters["pdf bytes"] = static_cast<double>(size);
    const std::string core = "vs HlrCore/" + std::to_string(edges) + " <= 1.5";
    state.SetLabel(edges > 10000 ? core + ", VectorPrint/" + std::to_string(mode) + "/" +
                                       std::to_string(edges / 10) + " <= 12"
                                 : core);
}

} // namespace

// Named as the labels name them.
BENCHMARK(BM_HlrCore)->Name("HlrCore")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorPrint)
    ->Name("VectorPrint")
    ->ArgsProduct({{0, 1, 2, 5}, {10000, 100000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
