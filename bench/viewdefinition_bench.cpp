// Projecting many model points through a view definition: with the composite matrix kept between calls
// (the view's way), against recomputing it for every point, beside a bare 4 x 4 product as the floor.
// Each line reports its time per point; the summary sets both projections against the bare product.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "bench/checked.h"
#include "model/scenes/viewdefinition.h"

namespace
{
using tavrel::geometry::CMatrix4x4;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;

constexpr int kPoints = 100000;

const std::vector<CPoint3d>& Points()
{
    static std::vector<CPoint3d> s_points = []
    {
        std::vector<CPoint3d> points;
        points.reserve(kPoints);
        for (int i = 0; i < kPoints; ++i)
            points.emplace_back((i % 97) * 0.1 - 5.0, (i % 89) * 0.1 - 4.0, (i % 83) * 0.1 - 4.0);
        return points;
    }();
    return s_points;
}

CViewDefinition MakeView()
{
    CViewDefinition view(CPoint3d(3, -20, 4), CPoint3d(0, 0, 0), CVector3d(0, 0, 1));
    view.SetViewportSize(1024, 768);
    return view;
}

void Report(benchmark::State& state, double seconds)
{
    const double perPoint = seconds / (static_cast<double>(state.iterations()) * kPoints);
    state.counters["ns_per_point"] = perPoint * 1e9;
}

// The work checked once: the view's projection of the first points is the bare product's, carried
// into the viewport.
bool ProjectionMatchesTheProduct(CViewDefinition& view)
{
    const CMatrix4x4 m = view.GetCompositeMatrix();
    int viewport[4];
    view.GetViewport(viewport);
    const size_t count = std::min<size_t>(Points().size(), 1000);
    for (size_t i = 0; i < count; ++i)
    {
        const CPoint3d& p = Points()[i];
        double v[4] = {p.X(), p.Y(), p.Z(), 1.0};
        m.Transform(v);
        const double x = viewport[0] + viewport[2] * (v[0] / v[3] + 1.0) / 2.0;
        CPoint3d window;
        view.Project(p, window);
        if (!(std::fabs(window.X() - x) <= 1e-6 * (1.0 + std::fabs(x))))
            return false;
    }
    return count > 0;
}

void BM_BareMatrixProduct(benchmark::State& state)
{
    CViewDefinition view = MakeView();
    if (!ProjectionMatchesTheProduct(view))
    {
        state.SkipWithError("the product is not the view's projection");
        return;
    }
    const CMatrix4x4 m = view.GetCompositeMatrix();
    double total = 0.0;
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        double sum = 0.0;
        for (const CPoint3d& p : Points())
        {
            double v[4] = {p.X(), p.Y(), p.Z(), 1.0};
            m.Transform(v);
            sum += v[0] / v[3];
        }
        benchmark::DoNotOptimize(sum);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, total);
}

// Projects every point, with an optional step before each, and reports the time per point.
void ProjectAll(benchmark::State& state, bool bDirtyEachPoint)
{
    CViewDefinition view = MakeView();
    if (!ProjectionMatchesTheProduct(view))
    {
        state.SkipWithError("the projection is not the composite matrix's");
        return;
    }
    double total = 0.0;
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        CPoint3d window;
        double sum = 0.0;
        for (const CPoint3d& p : Points())
        {
            if (bDirtyEachPoint)
                view.SetFOV(30.0); // a setter marks the composite dirty
            view.Project(p, window);
            sum += window.X();
        }
        benchmark::DoNotOptimize(sum);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, total);
    state.SetLabel("vs BM_BareMatrixProduct");
}

void BM_ProjectKeepingTheComposite(benchmark::State& state)
{
    ProjectAll(state, false);
}

void BM_ProjectRecomputingTheComposite(benchmark::State& state)
{
    ProjectAll(state, true);
}
} // namespace

BENCHMARK(BM_BareMatrixProduct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectKeepingTheComposite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectRecomputingTheComposite)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
