// The planar arrangement of a hidden-line page: a grid of separate parts, each a square crossed by
// both diagonals (six pieces, one crossing), entered into one run and drawn. "Lines" finishes the
// arrangement and draws it (the hidden-line mode); "Regions" also traces, holes and fills its regions
// (the shaded modes), where every part is a hole in the page's region. Each Lines size names the size
// ten times smaller, so its ratio is the growth per tenfold; each Regions size names Lines on the same
// pieces, so its ratio is what the regions cost on top.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/checked.h"
#include "geometry/boundingbox.h"
#include "hlr/hlr.h"
#include "model/undo/undomanager.h"
#include "tests/support/hlroutput_helpers.h"

using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;

namespace
{

void DrawParts(benchmark::State& state, bool bRegions)
{
    CUndoSuspend noUndo;
    const int parts = static_cast<int>(state.range(0));
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(parts))));
    long strokes = 0, fills = 0;
    // One arrangement of the parts, its strokes and fills counted.
    auto draw = [&]
    {
        CountingHlrOutput out;
        CHlr run;
        run.SetOutput(&out);
        run.SetModes(false, true);
        run.SetShaded(bRegions);
        tavrel::geometry::CBoundingBox2d page;
        page.Add(CPoint2d(-1.0, -1.0));
        page.Add(CPoint2d(2.0 * side + 1.0, 2.0 * side + 1.0));
        run.SetPageExtents(page);
        if (bRegions)
        {
            run.AddPageFrame();
            HlrItem* pItem = run.GetItemPool().PrepareSlot();
            const double back[] = {-2,         -2,         0, 4.0 * side, -2,         0,
                                   4.0 * side, 4.0 * side, 0, -2,         4.0 * side, 0};
            double segments[24];
            for (int i = 0; i < 4; ++i)
            {
                for (int k = 0; k < 3; ++k)
                {
                    segments[6 * i + k] = back[3 * i + k];
                    segments[6 * i + 3 + k] = back[3 * ((i + 1) % 4) + k];
                }
            }
            SetHlrItemSegments(*pItem, segments, 4, nullptr, 0);
            pItem->a = pItem->b = pItem->d = 0.0;
            pItem->c = 1.0;
            run.GetItemPool().KeepItem();
        }
        auto add = [&run](double x0, double y0, double x1, double y1)
        {
            run.AddHlrEdge(run.GetArrangementVertex(CPoint3d(x0, y0, 0)),
                           run.GetArrangementVertex(CPoint3d(x1, y1, 0)), run.GetCaptureMarker(), false,
                           tavrel::utils::CColor(0, 0, 0, 255), false);
        };
        for (int p = 0; p < parts; ++p)
        {
            const double x = 2.0 * (p % side), y = 2.0 * (p / side);
            add(x, y, x + 1, y);
            add(x + 1, y, x + 1, y + 1);
            add(x + 1, y + 1, x, y + 1);
            add(x, y + 1, x, y);
            add(x, y, x + 1, y + 1);
            add(x + 1, y, x, y + 1);
        }
        run.DrawArrangement();
        strokes = out.lines;
        fills = out.fills;
    };
    draw();
    // The work checked once: every part is stroked, and with regions filled.
    if (strokes < parts || (bRegions && fills < parts))
    {
        state.SkipWithError("the arrangement drew too few strokes or fills");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        draw();
    state.counters["strokes"] = static_cast<double>(strokes);
    state.counters["fills"] = static_cast<double>(fills);
}

void BM_Lines(benchmark::State& state)
{
    DrawParts(state, false);
    if (state.range(0) > 100)
        state.SetLabel("vs Lines/" + std::to_string(state.range(0) / 10));
}

void BM_Regions(benchmark::State& state)
{
    DrawParts(state, true);
    state.SetLabel("vs Lines/" + std::to_string(state.range(0)));
}
} // namespace

// Named as the labels name them.
BENCHMARK(BM_Lines)->Name("Lines")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Regions)->Name("Regions")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
