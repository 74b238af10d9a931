// Hidden-line removal of generated scenes: a grid of boxes at random depths, overlapping on the
// page, with 1 000, 10 000 and 100 000 edges. Each run indexes the box faces and hides every edge.
// Each size's label names the size ten times smaller, so its ratio is the growth per tenfold; the
// smallest names the brute-force oracle (every sample point of every edge against every face) on
// the same scene, so its ratio shows what the index buys. Before timing, the oracle's answer is
// compared with the hider's once: each sample point the oracle sees is on a visible piece of the
// hider's, and each it finds hidden is on none; left out are the samples the oracle is not sure of (a
// ray within a band of a face's outline), those near a piece's end and those on the planes through the
// eye's axis, where faces are seen edge-on.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/checked.h"
#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "hlr/hlr.h"
#include "model/undo/undomanager.h"
#include "tests/support/hlroutput_helpers.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;

namespace
{
constexpr double kEye = 200.0;

struct Scene
{
    std::vector<std::vector<CPoint3d>> faces;
    std::vector<std::pair<CPoint3d, CPoint3d>> edges;
};

const Scene& SceneOf(int edges)
{
    static std::map<int, Scene> scenes;
    Scene& scene = scenes[edges];
    if (!scene.edges.empty())
        return scene;
    const int boxes = edges / 12;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(boxes))));
    std::mt19937 random(5);
    std::uniform_real_distribution<double> depth(-60.0, -5.0);
    std::uniform_real_distribution<double> size(0.8, 1.6);
    for (int b = 0; b < boxes; ++b)
    {
        const double x = (b % side) - side / 2.0, y = (b / side) - side / 2.0, z = depth(random);
        const double w = size(random), h = size(random), d = size(random);
        CPoint3d c[8];
        for (int i = 0; i < 8; ++i)
            c[i] = CPoint3d(x + (i & 1 ? w : 0), y + (i & 2 ? h : 0), z + (i & 4 ? d : 0));
        const int f[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& q : f)
            scene.faces.push_back({c[q[0]], c[q[1]], c[q[2]], c[q[3]]});
        const int e[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                              {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        for (const auto& ed : e)
            scene.edges.push_back({c[ed[0]], c[ed[1]]});
    }
    return scene;
}

// Hides every edge of the scene; the output hears the visible pieces. Answers how many.
long HideAll(const Scene& scene, CountingHlrOutput& out)
{
    CHlr run;
    run.SetOutput(&out);
    run.SetPrintSpace(kEye, kEye - 1.0);
    tavrel::geometry::CBoundingBox2d page;
    page.Add(CPoint2d(-1e4, -1e4));
    page.Add(CPoint2d(1e4, 1e4));
    run.SetPageExtents(page);
    CHlrItemPool& pool = run.GetItemPool();
    std::vector<double> segments;
    for (const auto& face : scene.faces)
    {
        std::vector<CPoint3d> projected(face);
        for (CPoint3d& p : projected)
            p.PerspectiveDivide(kEye, false);
        segments.clear();
        for (size_t i = 0; i < projected.size(); ++i)
        {
            const CPoint3d& a = projected[i];
            const CPoint3d& b = projected[(i + 1) % projected.size()];
            segments.insert(segments.end(), {a.m_x, a.m_y, a.m_z, b.m_x, b.m_y, b.m_z});
        }
        HlrItem* pItem = pool.PrepareSlot();
        SetHlrItemSegments(*pItem, segments.data(), static_cast<int>(projected.size()), nullptr, 0);
        CPlane plane;
        plane.SetFromPolygon(projected.data(), static_cast<int>(projected.size()));
        pItem->a = plane.A();
        pItem->b = plane.B();
        pItem->c = plane.C();
        pItem->d = plane.D();
        pool.KeepItem();
    }
    run.BuildItemIndex();
    for (const auto& [a, b] : scene.edges)
        run.HideSegment(1, run.GetCaptureMarker(), a, b);
    return out.edges;
}

void BM_HideScene(benchmark::State& state)
{
    CUndoSuspend noUndo;
    const int edges = static_cast<int>(state.range(0));
    const Scene& scene = SceneOf(edges);
    long pieces = 0;
    {
        CountingHlrOutput out;
        pieces = HideAll(scene, out);
    }
    // Boxes in front show their whole outline: the visible pieces are at least one per box.
    if (pieces < edges / 12)
    {
        state.SkipWithError("the hider drew too few pieces");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        CountingHlrOutput out;
        benchmark::DoNotOptimize(HideAll(scene, out));
    }
    state.counters["pieces"] = static_cast<double>(pieces);
    if (edges > 1000)
        state.SetLabel("vs HideScene/" + std::to_string(edges / 10));
    else
        state.SetLabel("vs BruteForceOracle/" + std::to_string(edges));
}

constexpr int kSamples = 16;

// The oracle: each edge sampled at 16 points, each point tested by its ray to the eye against every
// face. Answers per sample, edges one after another, whether a face hides it (1), none does (0), or
// the ray passes within a band of a face's outline, where rounding may decide (2).
class Oracle
{
public:
    static constexpr double kBand = 1e-3;

    explicit Oracle(const Scene& scene) : m_scene(scene)
    {
        // Boxes' faces are axis-aligned rectangles: inside is a box test.
        for (const auto& face : scene.faces)
        {
            CPlane plane;
            plane.SetFromPolygon(face.data(), static_cast<int>(face.size()));
            m_planes.push_back(plane);
            m_boxes.emplace_back();
            for (const CPoint3d& p : face)
                m_boxes.back().Add(p);
        }
    }
    static CPoint3d Sample(const CPoint3d& a, const CPoint3d& b, int s)
    {
        return a + (b - a) * ((s + 0.5) / kSamples);
    }
    void Run(std::vector<unsigned char>& verdicts) const
    {
        const CPoint3d eye(0, 0, kEye);
        verdicts.assign(m_scene.edges.size() * kSamples, 0);
        size_t k = 0;
        for (const auto& [a, b] : m_scene.edges)
        {
            for (int s = 0; s < kSamples; ++s, ++k)
            {
                const CPoint3d q = Sample(a, b, s);
                for (size_t f = 0; f < m_planes.size(); ++f)
                {
                    // A face never hides what lies in its plane.
                    const double sq = m_planes[f].SignedDistanceTo(q), se = m_planes[f].SignedDistanceTo(eye);
                    if (std::fabs(sq) < kBand || (sq > 0) == (se > 0))
                        continue;
                    const CPoint3d h = q + (eye - q) * (sq / (sq - se));
                    const double inside = Inside(m_boxes[f], h);
                    if (inside > kBand)
                    {
                        verdicts[k] = 1;
                        break;
                    }
                    if (inside > -kBand)
                        verdicts[k] = 2;
                }
            }
        }
    }

private:
    // How far inside the flat box's outline the point lies (negative outside), in its plane.
    static double Inside(const tavrel::geometry::CBoundingBox3d& box, const CPoint3d& p)
    {
        double inside = 1e300;
        const CPoint3d lo = box.GetMin(), hi = box.GetMax();
        const double v[3] = {p.m_x, p.m_y, p.m_z}, l[3] = {lo.m_x, lo.m_y, lo.m_z},
                     u[3] = {hi.m_x, hi.m_y, hi.m_z};
        for (int axis = 0; axis < 3; ++axis)
        {
            if (u[axis] - l[axis] > kBand)
                inside = std::min({inside, v[axis] - l[axis], u[axis] - v[axis]});
        }
        return inside;
    }

    const Scene& m_scene;
    std::vector<CPlane> m_planes;
    std::vector<tavrel::geometry::CBoundingBox3d> m_boxes;
};

// The samples the oracle is sure of on which it and the hider disagree: a sample it sees must lie on
// a visible piece (projected), one it finds hidden on none. Samples near a piece's end are left out.
long CountDisagreements(const Scene& scene, const std::vector<unsigned char>& verdicts,
                        const std::vector<std::pair<CPoint3d, CPoint3d>>& pieces, long& compared)
{
    long wrong = 0;
    compared = 0;
    size_t k = 0;
    for (const auto& [a, b] : scene.edges)
    {
        for (int s = 0; s < kSamples; ++s, ++k)
        {
            CPoint3d q = Oracle::Sample(a, b, s);
            // On a plane through the eye's axis the faces of the box beside it are seen edge-on.
            if (verdicts[k] == 2 || q.m_x == 0.0 || q.m_y == 0.0)
                continue;
            q.PerspectiveDivide(kEye, false);
            bool bOnPiece = false, bNearEnd = false;
            for (const auto& [from, to] : pieces)
            {
                const double dx = to.m_x - from.m_x, dy = to.m_y - from.m_y;
                const double length = std::hypot(dx, dy);
                if (!(length > 0.0))
                    continue;
                const double along = ((q.m_x - from.m_x) * dx + (q.m_y - from.m_y) * dy) / length;
                const double across = std::fabs((q.m_x - from.m_x) * dy - (q.m_y - from.m_y) * dx) / length;
                if (across > 1e-6 || along < -Oracle::kBand || along > length + Oracle::kBand)
                    continue;
                if (std::fabs(along) < Oracle::kBand || std::fabs(length - along) < Oracle::kBand)
                    bNearEnd = true;
                else
                    bOnPiece = true;
            }
            if (bNearEnd)
                continue;
            ++compared;
            if (bOnPiece == (verdicts[k] == 1))
                ++wrong;
        }
    }
    return wrong;
}

void BM_BruteForceOracle(benchmark::State& state)
{
    CUndoSuspend noUndo;
    const Scene& scene = SceneOf(static_cast<int>(state.range(0)));
    const Oracle oracle(scene);
    std::vector<unsigned char> hidden;
    {
        // The work checked once: the oracle and the hider see the same samples.
        oracle.Run(hidden);
        std::vector<std::pair<CPoint3d, CPoint3d>> pieces;
        CountingHlrOutput out;
        out.pKept = &pieces;
        HideAll(scene, out);
        long compared = 0;
        const long wrong = CountDisagreements(scene, hidden, pieces, compared);
        state.counters["samples compared"] = static_cast<double>(compared);
        state.counters["disagreements"] = static_cast<double>(wrong);
        if (wrong > 0 || compared < static_cast<long>(hidden.size()) * 8 / 10)
        {
            state.SkipWithError("the oracle and the hider do not agree");
            return;
        }
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        oracle.Run(hidden);
        benchmark::DoNotOptimize(hidden.data());
    }
}
} // namespace

// Named as the labels name them.
BENCHMARK(BM_HideScene)->Name("HideScene")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BruteForceOracle)->Name("BruteForceOracle")->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
