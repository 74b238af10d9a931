// Hidden-line removal of generated scenes: a grid of boxes at random depths, overlapping on the
// page, with 1 000, 10 000 and 100 000 edges. Each run indexes the box faces and hides every edge.
// Each size's label names the size ten times smaller, so its ratio is the growth per tenfold; the
// smallest names the brute-force oracle (every sample point of every edge against every face) on
// the same scene, so its ratio shows what the index buys.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "hlr/hlr.h"
#include "model/undo/undomanager.h"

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

class CountingOutput : public IHlrOutput
{
public:
    void DrawEdge(tavrel::utils::CColor, bool, const CPoint3d&, const CPoint3d&) override { ++pieces; }
    void DrawSectionLine(tavrel::utils::CColor, const CPoint3d&, const CPoint3d&) override {}
    void FillFace(tavrel::utils::CColor, CFace*) override {}
    void DrawTextLine(const CPoint3d&, const tavrel::geometry::CVector3d&, const tavrel::geometry::CVector3d&,
                      double, double, bool, bool, const CString&, const CString&,
                      const tavrel::utils::CColor*) override
    {
    }
    void DrawFontTextLine(const CPoint3d&, const tavrel::geometry::CVector3d&,
                          const tavrel::geometry::CVector3d&, double, double, CKvFont*, const CString&,
                          const tavrel::utils::CColor*) override
    {
    }
    void DrawTextImage(const CPoint3d&, void*, double, double, const tavrel::utils::CColor*) override {}
    long pieces = 0;
};

void BM_HideScene(benchmark::State& state)
{
    CUndoSuspend noUndo;
    const int edges = static_cast<int>(state.range(0));
    const Scene& scene = SceneOf(edges);
    long pieces = 0;
    for (auto _ : state)
    {
        CountingOutput out;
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
        pieces = out.pieces;
    }
    state.counters["pieces"] = static_cast<double>(pieces);
    if (edges > 1000)
        state.SetLabel("vs HideScene/" + std::to_string(edges / 10));
    else
        state.SetLabel("vs BruteForceOracle/" + std::to_string(edges));
}

// Each edge sampled at 16 points, each point tested by its ray to the eye against every face.
void BM_BruteForceOracle(benchmark::State& state)
{
    const Scene& scene = SceneOf(static_cast<int>(state.range(0)));
    std::vector<CPlane> planes;
    // Boxes' faces are axis-aligned rectangles: inside is a box test.
    std::vector<tavrel::geometry::CBoundingBox3d> boxes;
    for (const auto& face : scene.faces)
    {
        CPlane plane;
        plane.SetFromPolygon(face.data(), static_cast<int>(face.size()));
        planes.push_back(plane);
        boxes.emplace_back();
        for (const CPoint3d& p : face)
            boxes.back().Add(p);
    }
    const CPoint3d eye(0, 0, kEye);
    for (auto _ : state)
    {
        long hidden = 0;
        for (const auto& [a, b] : scene.edges)
        {
            for (int s = 0; s < 16; ++s)
            {
                const CPoint3d q = a + (b - a) * ((s + 0.5) / 16);
                for (size_t f = 0; f < planes.size(); ++f)
                {
                    const double sq = planes[f].SignedDistanceTo(q), se = planes[f].SignedDistanceTo(eye);
                    if (std::fabs(sq) < 1e-3 || (sq > 0) == (se > 0))
                        continue;
                    const CPoint3d h = q + (eye - q) * (sq / (sq - se));
                    if (boxes[f].Contains(h))
                    {
                        ++hidden;
                        break;
                    }
                }
            }
        }
        benchmark::DoNotOptimize(hidden);
    }
}
} // namespace

// Named as the labels name them.
BENCHMARK(BM_HideScene)->Name("HideScene")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BruteForceOracle)->Name("BruteForceOracle")->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
