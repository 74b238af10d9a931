/*
 * Builds pool items from plain corner lists and sets up a run, so that tests can hide single
 * segments without a model. Items are prepared, filled and kept in one call, and the run is
 * prepared before segments go through it to the recorder.
 */
#include "tests/hlr/hlritems_helpers.h"

#include <cmath>

#include "geometry/plane.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;

namespace kvtest
{
int AddItem(CHlr& run, const std::vector<Loop>& loops)
{
    CHlrItemPool& pool = run.GetItemPool();
    HlrItem* pItem = pool.PrepareSlot();
    std::vector<double> segments;
    std::vector<int32_t> sizes;
    for (const Loop& loop : loops)
    {
        for (size_t i = 0; i < loop.size(); ++i)
        {
            const CPoint3d& a = loop[i];
            // The index wraps, so the last corner joins the first and callers don't repeat it.
            const CPoint3d& b = loop[(i + 1) % loop.size()];
            segments.insert(segments.end(), {a.m_x, a.m_y, a.m_z, b.m_x, b.m_y, b.m_z});
        }
        sizes.push_back(static_cast<int32_t>(loop.size()));
    }
    // Sizes are passed only when there are holes; null makes all sides one loop.
    SetHlrItemSegments(*pItem, segments.data(), static_cast<int>(segments.size() / 6),
                       loops.size() > 1 ? sizes.data() : nullptr, static_cast<int>(sizes.size()));
    CPlane plane;
    // The outer loop alone sets the plane, so there must be at least one loop and holes must lie
    // in its plane.
    plane.SetFromPolygon(loops[0].data(), static_cast<int>(loops[0].size()));
    pItem->a = plane.A();
    pItem->b = plane.B();
    pItem->c = plane.C();
    pItem->d = plane.D();
    pool.KeepItem();
    return pool.GetCount() - 1;
}

int AddRect(CHlr& run, double x0, double y0, double x1, double y1, double z)
{
    return AddItem(run,
                   {{CPoint3d(x0, y0, z), CPoint3d(x1, y0, z), CPoint3d(x1, y1, z), CPoint3d(x0, y1, z)}});
}

double PieceRecorder::Length() const
{
    // Depth is left out: a piece from (0, 0, 0) to (3, 4, 9) counts as 5.
    double total = 0.0;
    for (const Piece& p : pieces)
        total += std::hypot(p.to.m_x - p.from.m_x, p.to.m_y - p.from.m_y);
    return total;
}

void PreparePlainRun(CHlr& run, PieceRecorder& out)
{
    tavrel::geometry::CBoundingBox2d page;
    page.Add(CPoint2d(-1e6, -1e6));
    page.Add(CPoint2d(1e6, 1e6));
    run.SetPageExtents(page);
    run.SetOutput(&out);
    run.SetPrintSpace(-100.0, 0.0);
}

void Hide(CHlr& run, const CPoint3d& p0, const CPoint3d& p1)
{
    run.HideSegment(1, run.GetCaptureMarker(), p0, p1);
}
} // namespace kvtest
