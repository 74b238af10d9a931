// The planar arrangement of a run: pieces that cross get a shared vertex, every piece is cut at the
// vertices on it and collinear runs are joined again before they are drawn. In the shaded modes the
// arrangement's regions are traced, the outlines of other parts cut out of them as holes, and each
// region filled with the colour of the face in front of it before any line.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "geometry/lineutils.h"
#include "geometry/segmentintersection.h"
#include "geometry/tolerance.h"
#include "geometry/unitvector3d.h"
#include "hlr/entitylistiterator.h"
#include "hlr/hlr.h"
#include "model/entity/selectionset.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/base/cores.h"
#include "platform/base/heap.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CBoundingBox2d;
using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::g_lengthTolerance;
using tavrel::utils::CColor;

namespace
{
// Two unit directions count as parallel when 1 - |cos| is below this.
constexpr double kParallelTolerance = 1e-9;

// Calls work(part, run, begin, end) for each run of `run` items of [0, count) (the last may be shorter),
// on `parts` parts side by side, each taking the next run as soon as it is done with its last: a part
// whose thread the machine's other work slows holds up none of the others, where fixed shares of the
// items would leave the run's thread waiting for the slowest. The runs are not done in order; a part's
// own room is named by its number.
template <class Work> void RunInTakenRuns(unsigned parts, size_t count, size_t run, const Work& work)
{
    const size_t runs = count == 0 ? 0 : (count - 1) / run + 1;
    std::atomic<size_t> next{0};
    platform::RunInParts(parts, count,
                         [&](unsigned part, size_t, size_t)
                         {
                             for (size_t taken = next.fetch_add(1, std::memory_order_relaxed); taken < runs;
                                  taken = next.fetch_add(1, std::memory_order_relaxed))
                                 work(part, taken, taken * run, std::min(count, (taken + 1) * run));
                         });
}

CHlrEdge* AsHlrEdge(CEdge* pEdge)
{
    // The arrangement's edges are all of the one class: told apart from others without the search
    // of a cast, which region tracing makes at every turn.
    if (pEdge != nullptr && typeid(*pEdge) == typeid(CHlrEdge))
        return static_cast<CHlrEdge*>(pEdge);
    return dynamic_cast<CHlrEdge*>(pEdge);
}

const CPoint3d& PositionOf(const CVertex* pVertex)
{
    return pVertex->GetPosition();
}

CBoundingBox3d BoxOf(const CEdge* pEdge)
{
    CBoundingBox3d box;
    box.Add(PositionOf(pEdge->GetStart()));
    box.Add(PositionOf(pEdge->GetEnd()));
    return box;
}

// The unit direction from a to b in the plane; false for coincident points.
bool Direction2d(const CPoint3d& a, const CPoint3d& b, double& dx, double& dy)
{
    dx = b.m_x - a.m_x;
    dy = b.m_y - a.m_y;
    // Plane coordinates are far from where squaring them overflows: hypot's care is not needed, and
    // tracing asks this at every turn.
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0))
        return false;
    dx /= length;
    dy /= length;
    return true;
}

double SignedArea(const CPoint2d* points, size_t count)
{
    double twice = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const CPoint2d& a = points[i];
        const CPoint2d& b = points[(i + 1) % count];
        twice += a.x * b.y - b.x * a.y;
    }
    return 0.5 * twice;
}

double SignedArea(const std::vector<CPoint2d>& points)
{
    return SignedArea(points.data(), points.size());
}

// Start points of the loop's edge uses in loop order.
std::vector<CPoint2d> LoopPolygon(const CLoop* pLoop)
{
    std::vector<CPoint2d> points;
    CEnumEdgeUseLoop uses(pLoop);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
    {
        if (const CVertex* pStart = pUse->GetStart())
            points.emplace_back(PositionOf(pStart).m_x, PositionOf(pStart).m_y);
    }
    return points;
}

CBoundingBox2d BoxOfFace(const CFace* pFace)
{
    CBoundingBox2d box;
    for (int l = 0; l < pFace->CountLoops(); ++l)
    {
        if (const CLoop* pLoop = pFace->GetLoop(l))
        {
            for (const CPoint2d& p : LoopPolygon(pLoop))
                box.Add(p);
        }
    }
    return box;
}

std::vector<CEdge*> EdgesOfFace(const CFace* pFace)
{
    std::vector<CEdge*> edges;
    for (int l = 0; l < pFace->CountLoops(); ++l)
    {
        const CLoop* pLoop = pFace->GetLoop(l);
        if (pLoop == nullptr)
            continue;
        CEnumEdgeUseLoop uses(pLoop);
        CEdgeUse* pUse = nullptr;
        while (uses.Next(pUse))
        {
            if (pUse->GetEdge() != nullptr)
                edges.push_back(pUse->GetEdge());
        }
    }
    return edges;
}

// Whether any traced face uses the edge, and whether exactly one does: the edge's uses form a ring
// through their partners, told without walking it, and the sides that regions not made yet walk are
// marked on the edge.
bool HasUses(const CHlrEdge* pEdge)
{
    return pEdge->GetEdgeUse() != nullptr || pEdge->m_tracedSides != 0;
}

bool HasOneUse(const CHlrEdge* pEdge)
{
    const CEdgeUse* pUse = pEdge->GetEdgeUse();
    if (pUse == nullptr)
        return pEdge->m_tracedSides == CHlrEdge::kTracedForward ||
               pEdge->m_tracedSides == CHlrEdge::kTracedBackward;
    return pEdge->m_tracedSides == 0 && (pUse->GetPartner() == nullptr || pUse->GetPartner() == pUse);
}

// A half edge: an arrangement edge walked forward (start to end) or backward.
struct HalfEdge
{
    CHlrEdge* pEdge;
    bool bForward;

    CVertex* From() const { return bForward ? pEdge->GetStart() : pEdge->GetEnd(); }
    CVertex* To() const { return bForward ? pEdge->GetEnd() : pEdge->GetStart(); }
    bool operator==(const HalfEdge& other) const = default;
    auto operator<=>(const HalfEdge& other) const = default;

    unsigned char Side() const { return bForward ? CHlrEdge::kTracedForward : CHlrEdge::kTracedBackward; }
    // An edge is aligned to more than two bytes: its lowest bit is free for the direction.
    std::uintptr_t Packed() const { return reinterpret_cast<std::uintptr_t>(pEdge) | (bForward ? 0u : 1u); }
    static HalfEdge Unpacked(std::uintptr_t packed)
    {
        return HalfEdge{reinterpret_cast<CHlrEdge*>(packed & ~std::uintptr_t{1}), (packed & 1u) == 0};
    }
};

// The side of an edge of one use that no traced face walks yet.
HalfEdge UnusedSide(CHlrEdge* pEdge)
{
    const CEdgeUse* pUse = pEdge->GetEdgeUse();
    return HalfEdge{pEdge,
                    pUse != nullptr ? pUse->IsReversed() : pEdge->m_tracedSides == CHlrEdge::kTracedBackward};
}

// The half edge that leaves the vertex after arriving along the given one: the sharpest clockwise turn
// (a turn scores k·d - 1, negated when it is clockwise; the first of equal scores wins). Turning back
// along the same edge only at a dead end.
HalfEdge NextHalfEdge(const HalfEdge& arrived)
{
    CVertex* pAt = arrived.To();
    double dx = 0.0, dy = 0.0;
    Direction2d(PositionOf(arrived.From()), PositionOf(pAt), dx, dy);
    HalfEdge best{nullptr, true};
    double bestScore = -HUGE_VAL;
    for (int i = 0; i < pAt->CountEdges(); ++i)
    {
        CHlrEdge* pCandidate = AsHlrEdge(pAt->GetEdge(i));
        if (pCandidate == nullptr || pCandidate == arrived.pEdge)
            continue;
        const HalfEdge leaving{pCandidate, pCandidate->GetStart() == pAt};
        double kx = 0.0, ky = 0.0;
        if (!Direction2d(PositionOf(pAt), PositionOf(leaving.To()), kx, ky))
            continue;
        double score = kx * dx + ky * dy - 1.0;
        if (dx * ky - dy * kx < 0.0)
            score = -score;
        if (score > bestScore)
        {
            bestScore = score;
            best = leaving;
        }
    }
    if (best.pEdge == nullptr)
        best = HalfEdge{arrived.pEdge, !arrived.bForward};
    return best;
}

// The arrangement's vertices filed by the cells of a uniform grid over their box, so that the vertices
// in an edge's box are found in time that follows what the box holds. The cells lie in one array, each
// entry with its vertex's position, so that a search reads the cells it crosses and no vertex outside
// the box.
class CVertexGrid
{
public:
    explicit CVertexGrid(const std::vector<CVertex*>& vertices)
    {
        for (const CVertex* pVertex : vertices)
            m_bounds.Add(CPoint2d(PositionOf(pVertex).m_x, PositionOf(pVertex).m_y));
        if (vertices.empty())
            return;
        m_side = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(vertices.size()))));
        m_cellWidth = (m_bounds.XRange().GetMax() - m_bounds.XRange().GetMin()) / m_side;
        m_cellHeight = (m_bounds.YRange().GetMax() - m_bounds.YRange().GetMin()) / m_side;
        // Each cell keeps its vertices in the order made.
        std::vector<size_t> cells(vertices.size());
        m_cellStart.assign(static_cast<size_t>(m_side) * m_side + 1, 0);
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            cells[i] = static_cast<size_t>(Cell(PositionOf(vertices[i]).m_x, true)) * m_side +
                       Cell(PositionOf(vertices[i]).m_y, false);
            ++m_cellStart[cells[i] + 1];
        }
        for (size_t c = 1; c < m_cellStart.size(); ++c)
            m_cellStart[c] += m_cellStart[c - 1];
        std::vector<size_t> next(m_cellStart.begin(), m_cellStart.end() - 1);
        m_entries.resize(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i)
            m_entries[next[cells[i]]++] = Entry{PositionOf(vertices[i]), vertices[i]};
    }

    // Empties the list, then every vertex in the closed box; answers the count.
    int GetVerticesInBox(const CBoundingBox3d& box, std::vector<CVertex*>& vertices) const
    {
        vertices.clear();
        if (m_entries.empty() || box.IsEmpty())
            return 0;
        const int x0 = Cell(box.XRange().GetMin(), true), x1 = Cell(box.XRange().GetMax(), true);
        const int y0 = Cell(box.YRange().GetMin(), false), y1 = Cell(box.YRange().GetMax(), false);
        for (int x = x0; x <= x1; ++x)
        {
            // The cells of one column lie next to each other.
            const size_t column = static_cast<size_t>(x) * m_side;
            const size_t first = m_cellStart[column + y0], last = m_cellStart[column + y1 + 1];
            for (size_t e = first; e < last; ++e)
            {
                if (box.Contains(m_entries[e].position))
                    vertices.push_back(m_entries[e].pVertex);
            }
        }
        return static_cast<int>(vertices.size());
    }

private:
    struct Entry
    {
        CPoint3d position;
        CVertex* pVertex;
    };

    int Cell(double v, bool bX) const
    {
        const double origin = bX ? m_bounds.XRange().GetMin() : m_bounds.YRange().GetMin();
        const double width = bX ? m_cellWidth : m_cellHeight;
        const double index = width > 0.0 ? std::floor((v - origin) / width) : 0.0;
        return static_cast<int>(std::clamp(index, 0.0, static_cast<double>(m_side - 1)));
    }

    CBoundingBox2d m_bounds;
    int m_side = 0;
    double m_cellWidth = 0.0;
    double m_cellHeight = 0.0;
    // Where each cell's entries start in m_entries, and one past the last cell.
    std::vector<size_t> m_cellStart;
    std::vector<Entry> m_entries;
};

// The edges filed by the cells of a uniform grid that their segments pass through (widened by a
// margin). A region octree keeps every edge that straddles a centre line at that level, and a drawing
// has whole rows of pieces on such lines; here an edge meets only the edges of the cells it crosses.
class CEdgeGrid
{
public:
    CEdgeGrid(const std::vector<CHlrEdge*>& edges, double margin) : m_margin(margin), m_listed(edges.size())
    {
        int count = 0;
        for (const CHlrEdge* pEdge : edges)
        {
            if (pEdge == nullptr)
                continue;
            ++count;
            for (const CVertex* pVertex : {pEdge->GetStart(), pEdge->GetEnd()})
                m_bounds.Add(CPoint2d(PositionOf(pVertex).m_x, PositionOf(pVertex).m_y));
        }
        if (count == 0)
            return;
        m_bounds.Expand(margin);
        m_side = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(count))), 1, 2048);
        m_cellWidth = (m_bounds.XRange().GetMax() - m_bounds.XRange().GetMin()) / m_side;
        m_cellHeight = (m_bounds.YRange().GetMax() - m_bounds.YRange().GetMin()) / m_side;
        // The cells' lists one after another, each in the edges' order: counted first and then filed,
        // where a list of its own for each of hundreds of thousands of cells took as many blocks to
        // make and give back.
        const size_t cells = static_cast<size_t>(m_side) * m_side;
        m_cellStart.assign(cells + 1, 0);
        for (const CHlrEdge* pEdge : edges)
        {
            if (pEdge != nullptr)
                ForEachCell(pEdge, [&](size_t cell) { ++m_cellStart[cell + 1]; });
        }
        for (size_t cell = 0; cell < cells; ++cell)
            m_cellStart[cell + 1] += m_cellStart[cell];
        m_entries.resize(m_cellStart[cells]);
        // Each cell's start moves on as it is filed, to where the next cell's starts; set back after.
        for (size_t i = 0; i < edges.size(); ++i)
        {
            if (edges[i] != nullptr)
                ForEachCell(edges[i],
                            [&](size_t cell) { m_entries[m_cellStart[cell]++] = static_cast<uint32_t>(i); });
        }
        for (size_t cell = cells; cell > 0; --cell)
            m_cellStart[cell] = m_cellStart[cell - 1];
        m_cellStart[0] = 0;
    }

    // The edges one search has met, so that an edge in several of its cells is met once: a search's
    // own, so that searches may run side by side. One mark a listed edge; those set are cleared after
    // each search.
    struct Marks
    {
        std::vector<unsigned char> seen;
        std::vector<size_t> set;
    };

    // Calls f once with the list index of every other edge that shares a cell with the edge.
    template <class F> void ForEachNear(size_t index, const CHlrEdge* pEdge, Marks& marks, F f) const
    {
        if (m_cellStart.empty())
            return;
        std::vector<unsigned char>& seen = marks.seen;
        if (seen.size() < m_listed)
            seen.assign(m_listed, 0);
        auto mark = [&](size_t edge)
        {
            if (seen[edge] != 0)
                return false;
            seen[edge] = 1;
            marks.set.push_back(edge);
            return true;
        };
        mark(index);
        ForEachCell(pEdge,
                    [&](size_t cell)
                    {
                        for (size_t k = m_cellStart[cell]; k < m_cellStart[cell + 1]; ++k)
                        {
                            if (mark(m_entries[k]))
                                f(m_entries[k]);
                        }
                    });
        for (const size_t edge : marks.set)
            seen[edge] = 0;
        marks.set.clear();
    }

private:
    int Cell(double v, bool bX) const
    {
        const double origin = bX ? m_bounds.XRange().GetMin() : m_bounds.YRange().GetMin();
        const double width = bX ? m_cellWidth : m_cellHeight;
        const double index = width > 0.0 ? std::floor((v - origin) / width) : 0.0;
        return static_cast<int>(std::clamp(index, 0.0, static_cast<double>(m_side - 1)));
    }

    // The cells the segment passes through, column by column.
    template <class F> void ForEachCell(const CHlrEdge* pEdge, F f) const
    {
        CPoint3d a = PositionOf(pEdge->GetStart()), b = PositionOf(pEdge->GetEnd());
        if (b.m_x < a.m_x)
            std::swap(a, b);
        const int x0 = Cell(a.m_x - m_margin, true), x1 = Cell(b.m_x + m_margin, true);
        const double dx = b.m_x - a.m_x;
        for (int x = x0; x <= x1; ++x)
        {
            double y0 = a.m_y, y1 = b.m_y;
            if (dx > 0.0 && x0 != x1)
            {
                // The part of the segment over this column (widened by the margin).
                const double left = m_bounds.XRange().GetMin() + x * m_cellWidth - m_margin;
                const double right = left + m_cellWidth + 2.0 * m_margin;
                const double t0 = std::clamp((left - a.m_x) / dx, 0.0, 1.0);
                const double t1 = std::clamp((right - a.m_x) / dx, 0.0, 1.0);
                y0 = a.m_y + t0 * (b.m_y - a.m_y);
                y1 = a.m_y + t1 * (b.m_y - a.m_y);
            }
            if (y1 < y0)
                std::swap(y0, y1);
            const int c0 = Cell(y0 - m_margin, false), c1 = Cell(y1 + m_margin, false);
            for (int y = c0; y <= c1; ++y)
                f(static_cast<size_t>(x) * m_side + y);
        }
    }

    double m_margin;
    // The length of the list filed: every index a search meets or is asked for is below it.
    size_t m_listed;
    CBoundingBox2d m_bounds;
    int m_side = 0;
    double m_cellWidth = 0.0;
    double m_cellHeight = 0.0;
    // Where each cell's edges start in the entries (the list's indices, which an edge's slot keeps
    // in 32 bits), and one past the last cell.
    std::vector<size_t> m_cellStart;
    std::vector<uint32_t> m_entries;
};

bool IsInsidePolygon(const CPoint2d& p, const CPoint2d* polygon, size_t count)
{
    return count >= 3 && tavrel::geometry::ClassifyPointInPolygon(p, polygon, static_cast<int>(count)) ==
                             tavrel::geometry::kPointInside;
}

bool IsInsidePolygon(const CPoint2d& p, const std::vector<CPoint2d>& polygon)
{
    return IsInsidePolygon(p, polygon.data(), polygon.size());
}
} // namespace

// ---- bookkeeping of the edge list

void CHlr::RemoveHlrEdge(CHlrEdge* pEdge)
{
    if (pEdge == nullptr)
        return;
    if (pEdge->m_slot < m_hlrEdges.size() && m_hlrEdges[pEdge->m_slot] == pEdge)
        m_hlrEdges[pEdge->m_slot] = nullptr;
    // The vertices stay, listed in the index that answers searches with their positions; it frees
    // those left without edges when it goes.
    for (CVertex* pVertex : {pEdge->GetStart(), pEdge->GetEnd()})
    {
        if (pVertex != nullptr)
        {
            pVertex->RemoveEdge(pEdge, false);
            pEdge->ForgetVertex(pVertex);
        }
    }
    pEdge->Erase();
}

CHlrEdge* CHlr::FindHlrEdge(CVertex* pStart, CVertex* pEnd)
{
    if (pStart == nullptr || pEnd == nullptr)
        return nullptr;
    for (int i = 0; i < pStart->CountEdges(); ++i)
    {
        CEdge* pEdge = pStart->GetEdge(i);
        if (pEdge != nullptr && pEdge->GetOtherVertex(pStart) == pEnd)
        {
            if (CHlrEdge* pHlrEdge = AsHlrEdge(pEdge))
                return pHlrEdge;
        }
    }
    return nullptr;
}

CHlrEdge* CHlr::AddReplacingEdge(CVertex* pStart, CVertex* pEnd, CEdge* pSource, bool bProfile, CColor colour,
                                 bool bHidden)
{
    CHlrEdge* pExisting = FindHlrEdge(pStart, pEnd);
    // None between the two: the piece is made without walking the start's edges again.
    if (pExisting == nullptr)
        return pStart != nullptr && pEnd != nullptr && pStart != pEnd
                   ? MakeHlrEdge(pStart, pEnd, pSource, bProfile, colour, bHidden)
                   : nullptr;
    // Cutting never hides what either piece showed: a hidden piece (the page frame, a hidden section
    // line) lying on a drawn one leaves it drawn.
    if (bHidden)
        return pExisting;
    if (pExisting->m_bHidden)
    {
        pExisting->m_pSource = pSource;
        pExisting->m_color = colour;
        pExisting->m_bProfile = bProfile;
        pExisting->m_bHidden = false;
        return pExisting;
    }
    if (bProfile)
        pExisting->m_bProfile = true;
    if (pSource == GetSectionMarker())
    {
        pExisting->m_pSource = pSource;
        pExisting->m_color = colour;
    }
    return pExisting;
}

// ---- the stage

void CHlr::DrawArrangement()
{
    // The arrangement belongs to no model: nothing of it is recorded for undo.
    CUndoSuspend suspend;
    if (m_pVertices &&
        std::any_of(m_hlrEdges.begin(), m_hlrEdges.end(), [](CHlrEdge* p) { return p != nullptr; }))
    {
        InsertCrossingVertices();
        SplitEdgesAtVertices();
        MergeCollinearEdges();
        if (m_bShaded)
            BuildRegions();
    }
    else if (m_bShaded)
    {
        BuildRegions();
    }
    if (m_bItemsEndWithRegions)
        ReleaseItems();
    DrawArrangementLines();
}

void CHlr::InsertCrossingVertices()
{
    const CEdgeGrid grid(m_hlrEdges, g_lengthTolerance);
    const size_t count = m_hlrEdges.size();
    // The crossings are found in parts side by side, and made vertices afterwards in the order one
    // walk of the edges finds them: a crossing within tolerance of an earlier one becomes its vertex,
    // so that order decides which points the drawing's vertices get. No edge moves meanwhile.
    struct Crossing
    {
        size_t edge;
        CPoint2d at;
    };
    // Each run of edges keeps its crossings, and each part its marks: the runs' lists one after another
    // are in the edges' order, whichever part found them.
    constexpr size_t kEdgesARun = 4096;
    const unsigned parts = platform::PartsForComputing(count);
    std::vector<CEdgeGrid::Marks> marks(parts);
    std::vector<std::vector<Crossing>> found(count == 0 ? 0 : (count - 1) / kEdgesARun + 1);
    RunInTakenRuns(parts, count, kEdgesARun,
                   [&](unsigned part, size_t run, size_t begin, size_t end)
                   {
                       std::vector<Crossing>& crossings = found[run];
                       for (size_t i = begin; i < end; ++i)
                       {
                           const CHlrEdge* pEdge = m_hlrEdges[i];
                           if (pEdge == nullptr)
                               continue;
                           const CPoint3d& a0 = PositionOf(pEdge->GetStart());
                           const CPoint3d& a1 = PositionOf(pEdge->GetEnd());
                           grid.ForEachNear(
                               i, pEdge, marks[part],
                               [&](size_t j)
                               {
                                   // Each pair once: the crossing is the same either way round.
                                   if (j < i)
                                       return;
                                   const CHlrEdge* pOther = m_hlrEdges[j];
                                   CPoint3d at;
                                   const int kind = tavrel::geometry::IntersectSegments(
                                       at, a0, a1, PositionOf(pOther->GetStart()),
                                       PositionOf(pOther->GetEnd()), nullptr, nullptr);
                                   if (kind ==
                                       (tavrel::geometry::kHitAInterior | tavrel::geometry::kHitBInterior))
                                       crossings.push_back(Crossing{i, CPoint2d(at.m_x, at.m_y)});
                               });
                       }
                   });
    size_t i = 0;
    for (const std::vector<Crossing>& crossings : found)
    {
        for (const Crossing& crossing : crossings)
        {
            for (; i <= crossing.edge; ++i)
                StepProgress();
            m_pVertices->FindOrInsert(CPoint3d(crossing.at.X(), crossing.at.Y(), 0.0));
        }
    }
    for (; i < count; ++i)
        StepProgress();
}

namespace
{
// The first vertex other than its ends that lies on the edge's inside, of those the grid finds in the
// edge's box; none where none does.
CVertex* FindVertexOnEdge(const CHlrEdge* pEdge, const CVertexGrid& vertices, std::vector<CVertex*>& found)
{
    if (pEdge == nullptr)
        return nullptr;
    const double tol = g_lengthTolerance;
    const CPoint3d& s = PositionOf(pEdge->GetStart());
    const CPoint3d& t = PositionOf(pEdge->GetEnd());
    double dx = 0.0, dy = 0.0;
    if (!Direction2d(s, t, dx, dy))
        return nullptr;
    const double length = std::hypot(t.m_x - s.m_x, t.m_y - s.m_y);
    CBoundingBox3d box = BoxOf(pEdge);
    box.Expand(2.0 * tol);
    if (vertices.GetVerticesInBox(box, found) <= 2)
        return nullptr;
    for (CVertex* pVertex : found)
    {
        if (pVertex == pEdge->GetStart() || pVertex == pEdge->GetEnd())
            continue;
        const double rx = PositionOf(pVertex).m_x - s.m_x, ry = PositionOf(pVertex).m_y - s.m_y;
        const double across = std::fabs(dx * ry - dy * rx);
        const double along = dx * rx + dy * ry;
        if (across < tol && along > tol && along < length - tol)
            return pVertex;
    }
    return nullptr;
}
} // namespace

void CHlr::SplitEdgesAtVertices()
{
    // No vertex comes or goes while edges are split.
    const CVertexGrid vertices(m_pVertices->GetVertices());
    // Every split replaces one edge by two shorter ones between the vertices already there, so the
    // list grows by a bounded amount; the cap only guards against tolerance games of degenerate input.
    const size_t cap = m_hlrEdges.size() + 8 * (m_hlrEdges.size() + m_pVertices->GetVertices().size()) + 1024;
    // Where an edge is split follows from its ends alone, and a split neither moves nor takes away any
    // edge but the one split: the listed edges' vertices are found side by side, then the edges are
    // split in their order, the pieces of a split listed after them and searched in the next round.
    // While a round is split, the vertices of the edges listed after it are found on the pool: those
    // edges keep their ends meanwhile, and the searches read them from a copy of their part of the
    // list, which the splits grow.
    constexpr size_t kSplitsAtOnce = 32768;
    struct Round
    {
        std::vector<const CHlrEdge*> edges;
        std::vector<CVertex*> splitAt;
    };
    const auto findIn = [&vertices](Round& round, size_t begin, size_t end)
    {
        std::vector<CVertex*> found;
        for (size_t k = begin; k < end; ++k)
            round.splitAt[k] = FindVertexOnEdge(round.edges[k], vertices, found);
    };
    const auto listAhead = [this](Round& round, size_t from, size_t to)
    {
        round.edges.assign(m_hlrEdges.begin() + static_cast<std::ptrdiff_t>(from),
                           m_hlrEdges.begin() + static_cast<std::ptrdiff_t>(to));
        round.splitAt.assign(to - from, nullptr);
    };
    Round now, ahead;
    // Declared after the rounds it reads, so that a run given up meanwhile waits for it before they go.
    platform::PartsAside aside;
    for (size_t from = 0; from < std::min(m_hlrEdges.size(), cap);)
    {
        const size_t to = std::min({m_hlrEdges.size(), cap, from + kSplitsAtOnce});
        // What was found ahead covers the start of this round: all of it unless the list then ended
        // short of a round's end.
        size_t known = from;
        if (aside.isRunning())
        {
            aside.wait();
            std::swap(now, ahead);
            known = from + now.edges.size();
        }
        else
        {
            now.edges.clear();
            now.splitAt.clear();
        }
        if (known < to)
        {
            const size_t had = now.edges.size();
            now.edges.insert(now.edges.end(), m_hlrEdges.begin() + static_cast<std::ptrdiff_t>(known),
                             m_hlrEdges.begin() + static_cast<std::ptrdiff_t>(to));
            now.splitAt.resize(to - from, nullptr);
            platform::RunInParts(platform::PartsForComputing(to - known), to - known,
                                 [&](unsigned, size_t begin, size_t end)
                                 { findIn(now, had + begin, had + end); });
        }
        // A round beyond the cap is never split: only the edges that will be are searched.
        const size_t next = std::min({m_hlrEdges.size(), cap, to + kSplitsAtOnce});
        const unsigned parts = platform::PartsForComputing(next - to);
        if (next > to && parts > 1)
        {
            listAhead(ahead, to, next);
            aside.start(parts, next - to,
                        [&](unsigned, size_t begin, size_t end) { findIn(ahead, begin, end); });
        }
        for (size_t i = from; i < to; ++i)
        {
            StepProgress();
            CHlrEdge* pEdge = m_hlrEdges[i];
            CVertex* pAt = now.splitAt[i - from];
            if (pEdge == nullptr || pAt == nullptr)
                continue;
            CVertex* pStart = pEdge->GetStart();
            CVertex* pEnd = pEdge->GetEnd();
            AddReplacingEdge(pStart, pAt, pEdge->m_pSource, pEdge->m_bProfile, pEdge->m_color,
                             pEdge->m_bHidden);
            AddReplacingEdge(pAt, pEnd, pEdge->m_pSource, pEdge->m_bProfile, pEdge->m_color,
                             pEdge->m_bHidden);
            RemoveHlrEdge(pEdge);
        }
        from = to;
    }
}

void CHlr::MergeCollinearEdges()
{
    CEdge* pSectionMarker = GetSectionMarker();
    CRenderingOptions* pOptions = m_pView != nullptr ? m_pView->GetRenderingOptions() : nullptr;
    auto drawsAsSoft = [pOptions](const CHlrEdge* pEdge)
    { return pEdge->m_pSource != nullptr && !pEdge->m_bProfile && pEdge->m_pSource->IsSoft(pOptions); };
    // A vertex joined over stays listed: with no edges left it is passed over by later walks, and the
    // index frees it when it goes.
    const std::vector<CVertex*>& vertices = m_pVertices->GetVertices();
    for (bool bChanged = true; bChanged;)
    {
        bChanged = false;
        for (CVertex* pVertex : vertices)
        {
            StepProgress();
            if (pVertex->CountEdges() != 2)
                continue;
            CHlrEdge* pFirst = AsHlrEdge(pVertex->GetEdge(0));
            CHlrEdge* pSecond = AsHlrEdge(pVertex->GetEdge(1));
            if (pFirst == nullptr || pSecond == nullptr || pFirst == pSecond)
                continue;
            if ((pFirst->m_pSource == pSectionMarker) != (pSecond->m_pSource == pSectionMarker))
                continue;
            // Only pieces drawn alike are joined: otherwise the joined line would show a hidden piece,
            // hide a shown one, or draw one in the other's colour or width.
            if (pFirst->m_bHidden != pSecond->m_bHidden || pFirst->m_bProfile != pSecond->m_bProfile ||
                pFirst->m_color != pSecond->m_color || drawsAsSoft(pFirst) != drawsAsSoft(pSecond))
                continue;
            CVertex* pFar1 = pFirst->GetOtherVertex(pVertex);
            CVertex* pFar2 = pSecond->GetOtherVertex(pVertex);
            if (pFar1 == nullptr || pFar2 == nullptr || pFar1 == pFar2)
                continue;
            double ux = 0.0, uy = 0.0, vx = 0.0, vy = 0.0;
            if (!Direction2d(PositionOf(pVertex), PositionOf(pFar1), ux, uy) ||
                !Direction2d(PositionOf(pVertex), PositionOf(pFar2), vx, vy))
                continue;
            // The two must leave the vertex in opposite directions: pieces folded back onto each other
            // would lose their common part.
            const double cosine = ux * vx + uy * vy;
            if (!(cosine < 0.0) || !(1.0 - std::fabs(cosine) < kParallelTolerance))
                continue;
            const CHlrEdge& model = *(pFirst->m_pSource != nullptr ? pFirst : pSecond);
            CEdge* pSource = model.m_pSource;
            const bool bProfile = model.m_bProfile, bHidden = model.m_bHidden;
            const CColor colour = model.m_color;
            RemoveHlrEdge(pFirst);
            RemoveHlrEdge(pSecond);
            AddReplacingEdge(pFar1, pFar2, pSource, bProfile, colour, bHidden);
            bChanged = true;
        }
    }
}

void CHlr::DrawArrangementLines()
{
    CRenderingOptions* pOptions = m_pView != nullptr ? m_pView->GetRenderingOptions() : nullptr;
    if (pOptions != nullptr && pOptions->GetEdgeDisplayMode() == 0 && pOptions->GetRenderMode() > 1)
        return;
    if (m_pOutput == nullptr)
        return;
    CEdge* pSectionMarker = GetSectionMarker();
    for (CHlrEdge* pEdge : m_hlrEdges)
    {
        StepProgress();
        if (pEdge == nullptr || pEdge->m_bHidden)
            continue;
        if (pEdge->m_pSource != nullptr && !pEdge->m_bProfile && pEdge->m_pSource->IsSoft(pOptions))
            continue;
        const CPoint3d& from = PositionOf(pEdge->GetStart());
        const CPoint3d& to = PositionOf(pEdge->GetEnd());
        if (pEdge->m_pSource == pSectionMarker)
            m_pOutput->DrawSectionLine(pEdge->m_color, from, to);
        else
            m_pOutput->DrawEdge(pEdge->m_color, pEdge->m_bProfile, from, to);
    }
    for (const CHlrLine* pLine : m_lines)
    {
        if (pLine == nullptr)
            continue;
        if (pLine->m_bSection)
            m_pOutput->DrawSectionLine(pLine->m_color, pLine->m_from, pLine->m_to);
        else
            m_pOutput->DrawEdge(pLine->m_color, pLine->m_bProfile, pLine->m_from, pLine->m_to);
    }
}

// ---- regions

void CHlr::PruneDanglingEdges()
{
    if (!m_pVertices)
        return;
    CRenderingOptions* pOptions = m_pView != nullptr ? m_pView->GetRenderingOptions() : nullptr;
    const std::vector<CVertex*>& vertices = m_pVertices->GetVertices();
    for (bool bChanged = true; bChanged;)
    {
        bChanged = false;
        for (CVertex* pVertex : vertices)
        {
            StepProgress();
            if (pVertex->CountEdges() != 1)
                continue;
            CHlrEdge* pEdge = AsHlrEdge(pVertex->GetEdge(0));
            if (pEdge == nullptr)
                continue;
            // It still shows on top, as it would have among the arrangement's lines: not when hidden
            // or soft; a section piece stays a section line.
            CEdge* pSource = pEdge->m_pSource;
            const bool bSection = pSource != nullptr && pSource == GetSectionMarker();
            if (pSource != nullptr && !pEdge->m_bHidden && (bSection || pSource->IsVisible(m_pView)) &&
                (bSection || pEdge->m_bProfile || !pSource->IsSoft(pOptions)))
            {
                AddLine(PositionOf(pEdge->GetStart()), PositionOf(pEdge->GetEnd()), pEdge->m_color,
                        pEdge->m_bProfile);
                m_lines.back()->m_bSection = bSection;
            }
            RemoveHlrEdge(pEdge);
            bChanged = true;
        }
    }
}

void CHlr::BuildRegions()
{
    CUndoSuspend suspend;
    PruneDanglingEdges();
    // Tracing and filling find no vertex by its place.
    if (m_pVertices)
        m_pVertices->ForgetPlaces();
    // The faces of this stage, erased on every way out: an output may abandon the run by throwing.
    struct Faces
    {
        std::vector<CFace*> regions, outlines;
        ~Faces()
        {
            for (auto* pList : {&regions, &outlines})
            {
                for (CFace*& face : *pList)
                {
                    if (face != nullptr)
                        face->Erase();
                    face = nullptr;
                }
            }
        }
    } faces;
    std::vector<CFace*>& regions = faces.regions;
    std::vector<CFace*>& outlines = faces.outlines;
    TraceParts(m_hlrEdges, regions, outlines, false);
    // The traced loops are read again only here, while the faces they came from are sure to be these.
    m_bTracedKept = true;
    for (CFace* face : outlines)
    {
        KV_ASSERT(NULL != face);
        if (face != nullptr)
            face->Reverse();
    }
    SubtractHoles(regions, outlines);
    for (CFace*& face : outlines)
    {
        KV_ASSERT(NULL != face);
        if (face != nullptr)
            face->Erase();
        face = nullptr;
    }
    // Every region's colour is asked of the items before any is filled, so that a whole run's items
    // can go first and the regions' outlines take their room.
    std::vector<CColor> colours(regions.size());
    std::vector<unsigned char> coloured(regions.size(), 0);
    ColourRegions(regions, colours, coloured);
    if (m_bItemsEndWithRegions)
    {
        ReleaseItems();
        // The items held most of the heap: their pages go back now, so that the regions' outlines and
        // the page's paths, which take blocks of other sizes, do not grow the heap beside them.
        ReturnFreedHeapPages();
    }
    std::vector<CPoint2d> corners;
    for (size_t i = 0; i < regions.size(); ++i)
    {
        CFace*& face = regions[i];
        const TracedFace* pTraced = FindTraced(m_tracedRegions, m_tracedRegionsFrom, regions, i);
        if (face == nullptr && pTraced == nullptr)
            continue;
        // A region without holes is made only where the output needs it as a face, and then only now:
        // its blocks go to the next one when it is filled.
        if (face == nullptr)
        {
            TracedFace& traced = m_tracedRegions[i - m_tracedRegionsFrom];
            if (coloured[i] == 0 || m_pOutput == nullptr)
            {
                ForgetTracedSides(traced);
                continue;
            }
            TracedPolygon(traced, corners);
            if (m_pOutput->FillRegionLoop(colours[i], corners.data(), corners.size()))
            {
                ForgetTracedSides(traced);
                continue;
            }
            face = MakeTracedRegion(traced);
        }
        if (coloured[i] != 0 && m_pOutput != nullptr)
            m_pOutput->FillRegion(colours[i], face);
        face->Erase();
        face = nullptr;
    }
    m_bTracedKept = false;
    m_tracedWalk.clear();

    m_tracedRegions.clear();
    m_tracedOutlines.clear();
}

void CHlr::ColourRegions(const std::vector<CFace*>& regions, std::vector<CColor>& colours,
                         std::vector<unsigned char>& coloured)
{
    // Each region's colour is asked of the items alone, which no search changes: the regions are
    // coloured side by side, a run at a time, each part's search with room of its own, made here so
    // that it comes from this thread's heap.
    const unsigned parts = platform::PartsForComputing(regions.size());
    std::vector<FrontSearch> searches(parts > 1 ? parts - 1 : 0);
    PrepareFrontSearch(m_frontSearch);
    for (FrontSearch& search : searches)
    {
        PrepareFrontSearch(search);
        search.order.reserve(256);
        search.loop.reserve(64);
    }
    constexpr size_t kRegionsARun = 1024;
    RunInTakenRuns(
        parts, regions.size(), kRegionsARun,
        [&](unsigned part, size_t, size_t begin, size_t end)
        {
            FrontSearch& search = part == 0 ? m_frontSearch : searches[part - 1];
            std::vector<CPoint2d> polygon;
            for (size_t i = begin; i < end; ++i)
            {
                const TracedFace* pTraced = FindTraced(m_tracedRegions, m_tracedRegionsFrom, regions, i);
                KV_ASSERT(NULL != regions[i] || NULL != pTraced);
                // Cutting holes leaves a region's outer loop as it was traced.
                if (pTraced != nullptr)
                    TracedPolygon(*pTraced, polygon);
                else if (const CLoop* pOuter = regions[i] != nullptr ? regions[i]->GetOuterLoop() : nullptr)
                    polygon = LoopPolygon(pOuter);
                else
                    continue;
                coloured[i] = GetRegionColor(polygon.data(), polygon.size(), colours[i], search) ? 1 : 0;
            }
        });
}

const CHlr::TracedFace* CHlr::FindTraced(const std::vector<TracedFace>& traced, size_t from,
                                         const std::vector<CFace*>& list, size_t index) const
{
    if (!m_bTracedKept || index < from || index - from >= traced.size() ||
        traced[index - from].pFace != list[index])
        return nullptr;
    return &traced[index - from];
}

bool CHlr::TraceFaces(std::vector<CHlrEdge*>& edges, std::vector<CFace*>& regions,
                      std::vector<CFace*>& outlines)
{
    return TraceParts(edges, regions, outlines, true);
}

void CHlr::TracedPolygon(const TracedFace& traced, std::vector<CPoint2d>& points) const
{
    points.clear();
    for (size_t k = traced.first; k < traced.first + traced.count; ++k)
    {
        const CPoint3d& from = PositionOf(HalfEdge::Unpacked(m_tracedWalk[k]).From());
        points.emplace_back(from.m_x, from.m_y);
    }
}

void CHlr::ForgetTracedSides(const TracedFace& traced)
{
    // As a made region's edge uses, gone with it, would: the edges are left as if no region walked them.
    for (size_t k = traced.first; k < traced.first + traced.count; ++k)
    {
        const HalfEdge half = HalfEdge::Unpacked(m_tracedWalk[k]);
        half.pEdge->m_tracedSides &= static_cast<unsigned char>(~half.Side());
    }
}

CFace* CHlr::MakeTracedRegion(TracedFace& traced)
{
    auto* pLoop = new CLoop;
    CEdgeUse* pPrevious = nullptr;
    for (size_t k = traced.first; k < traced.first + traced.count; ++k)
    {
        const HalfEdge half = HalfEdge::Unpacked(m_tracedWalk[k]);
        // The side's edge use now tells that it is walked.
        half.pEdge->m_tracedSides &= static_cast<unsigned char>(~half.Side());
        pPrevious = new CEdgeUse(half.pEdge, half.bForward ? 0 : 1, pPrevious, pLoop);
    }
    // Regions are the clockwise walks.
    auto* pFace = new CFace(CPlane(CPoint3d(0.0, 0.0, 0.0), CUnitVector3d(0.0, 0.0, -1.0)), pLoop);
    traced.pFace = pFace;
    return pFace;
}

bool CHlr::TraceParts(std::vector<CHlrEdge*>& edges, std::vector<CFace*>& regions,
                      std::vector<CFace*>& outlines, bool bMakeRegions)
{
    // A face walk follows a permutation of the half edges, so it comes back to its first half edge
    // within twice the number of edges; more steps mean the arrangement changed under the walk.
    const size_t maxSteps = 2 * edges.size() + 2;
    std::vector<HalfEdge> walk;
    std::vector<CPoint2d> points;
    // The edges of the part being traced, smallest number first (a heap, each edge on it once, marked
    // while it is), and the half edges whose walk broke off: started again they would break again.
    // The heap follows the order the run made the edges in, so that the walk does not change with where
    // they were allocated: the later made sorts first, which puts the earliest at the top. Each entry
    // keeps its edge's number, so that keeping the heap in order reads no edge.
    std::vector<std::pair<std::uint32_t, CHlrEdge*>> part;
    std::set<HalfEdge> broken;
    const auto later =
        [](const std::pair<std::uint32_t, CHlrEdge*>& left, const std::pair<std::uint32_t, CHlrEdge*>& right)
    { return left.first > right.first; };
    // Each half edge is walked once, the start of one face's side: the walks' room is made once, where
    // grown as they came it would at times hold them twice over.
    const size_t liveEdges = static_cast<size_t>(
        std::count_if(edges.begin(), edges.end(), [](const CHlrEdge* p) { return p != nullptr; }));
    m_tracedWalk.clear();
    m_tracedWalk.reserve(2 * liveEdges);
    m_tracedRegions.clear();
    m_tracedOutlines.clear();
    m_tracedRegionsFrom = regions.size();
    m_tracedOutlinesFrom = outlines.size();
    auto traceFace = [&](const HalfEdge& first)
    {
        walk.clear();
        points.clear();
        HalfEdge current = first;
        do
        {
            if (walk.size() >= maxSteps || current.pEdge->GetStart() == nullptr ||
                current.pEdge->GetEnd() == nullptr)
                return false;
            walk.push_back(current);
            points.emplace_back(PositionOf(current.From()).m_x, PositionOf(current.From()).m_y);
            current = NextHalfEdge(current);
        } while (!(current == first));
        TracedFace traced{nullptr, m_tracedWalk.size(), points.size(), CBoundingBox2d()};
        for (const CPoint2d& point : points)
            traced.box.Add(point);
        for (const HalfEdge& half : walk)
            m_tracedWalk.push_back(half.Packed());
        // Clockwise walks bound a region; the outer walk of a part goes round it counter-clockwise.
        if (!(SignedArea(points) > 0.0))
        {
            for (const HalfEdge& half : walk)
                half.pEdge->m_tracedSides |= half.Side();
            m_tracedRegions.push_back(traced);
            regions.push_back(bMakeRegions ? MakeTracedRegion(m_tracedRegions.back()) : nullptr);
        }
        else
        {
            auto* pLoop = new CLoop;
            CEdgeUse* pPrevious = nullptr;
            for (const HalfEdge& half : walk)
                pPrevious = new CEdgeUse(half.pEdge, half.bForward ? 0 : 1, pPrevious, pLoop);
            auto* pFace = new CFace(CPlane(CPoint3d(0.0, 0.0, 0.0), CUnitVector3d(0.0, 0.0, 1.0)), pLoop);
            traced.pFace = pFace;
            outlines.push_back(pFace);
            m_tracedOutlines.push_back(traced);
        }
        for (const HalfEdge& half : walk)
        {
            if (half.pEdge->m_bTracing)
                continue;
            half.pEdge->m_bTracing = true;
            part.emplace_back(half.pEdge->m_number, half.pEdge);
            std::push_heap(part.begin(), part.end(), later);
        }
        return true;
    };

    for (size_t i = 0; i < edges.size(); ++i)
    {
        StepProgress();
        CHlrEdge* pEdge = edges[i];
        if (pEdge == nullptr || pEdge->GetEntityType() != KVR_Edge || HasUses(pEdge) ||
            pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
            continue;
        for (const auto& [number, pListed] : part)
            pListed->m_bTracing = false;
        part.clear();
        broken.clear();
        HalfEdge next{pEdge, true};
        while (next.pEdge != nullptr)
        {
            if (!traceFace(next))
                broken.insert(next);
            next = HalfEdge{nullptr, true};
            // A walk that closed used its first half edge, so an edge with one use has its other side
            // untried unless a walk from there broke off.
            while (!part.empty())
            {
                CHlrEdge* pCandidate = part.front().second;
                if (HasOneUse(pCandidate))
                {
                    const HalfEdge other = UnusedSide(pCandidate);
                    if (broken.count(other) == 0)
                    {
                        next = other;
                        break;
                    }
                }
                // Used on both sides, or its other side broke off: it cannot continue the part.
                pCandidate->m_bTracing = false;
                std::pop_heap(part.begin(), part.end(), later);
                part.pop_back();
            }
        }
    }
    return true;
}

bool CHlr::SubtractHoles(std::vector<CFace*>& regions, std::vector<CFace*>& outlines)
{
    if (regions.empty() || outlines.empty())
        return true;
    const double tol = g_lengthTolerance;
    // Outlines by the left side of their boxes, to find those inside a region's box quickly.
    std::vector<CBoundingBox2d> outlineBoxes(outlines.size());
    std::vector<size_t> byLeft;
    CBoundingBox3d outlineBounds;
    for (size_t j = 0; j < outlines.size(); ++j)
    {
        KV_ASSERT(NULL != outlines[j]);
        if (outlines[j] == nullptr)
            continue;
        // Turning an outline round after tracing kept its box.
        const TracedFace* pTraced = FindTraced(m_tracedOutlines, m_tracedOutlinesFrom, outlines, j);
        outlineBoxes[j] = pTraced != nullptr ? pTraced->box : BoxOfFace(outlines[j]);
        if (outlineBoxes[j].IsEmpty())
            continue;
        byLeft.push_back(j);
        outlineBounds.Add(
            CPoint3d(outlineBoxes[j].XRange().GetMin(), outlineBoxes[j].YRange().GetMin(), -1.0));
        outlineBounds.Add(
            CPoint3d(outlineBoxes[j].XRange().GetMax(), outlineBoxes[j].YRange().GetMax(), 1.0));
    }
    std::sort(byLeft.begin(), byLeft.end(),
              [&](size_t a, size_t b)
              { return outlineBoxes[a].XRange().GetMin() < outlineBoxes[b].XRange().GetMin(); });
    std::unordered_map<const CFace*, size_t> outlineIndex;
    for (size_t j = 0; j < outlines.size(); ++j)
        outlineIndex[outlines[j]] = j;
    // The outline edges, to find the outlines that come within the tolerance of a region's boundary.
    std::unique_ptr<CEdgeOctree> pOutlineEdges;

    for (size_t i = 0; i < regions.size(); ++i)
    {
        CFace* face_i = regions[i];
        // A region as traced has its one loop still.
        const TracedFace* pTraced = FindTraced(m_tracedRegions, m_tracedRegionsFrom, regions, i);
        KV_ASSERT(NULL != face_i || NULL != pTraced);
        if (face_i == nullptr && pTraced == nullptr)
            continue;
        CBoundingBox2d box = pTraced != nullptr ? pTraced->box : BoxOfFace(face_i);
        if (box.IsEmpty())
            continue;
        box.Expand(tol);
        auto first =
            std::lower_bound(byLeft.begin(), byLeft.end(), box.XRange().GetMin(),
                             [&](size_t j, double x) { return outlineBoxes[j].XRange().GetMin() < x; });
        std::vector<size_t> inside;
        for (auto it = first;
             it != byLeft.end() && outlineBoxes[*it].XRange().GetMin() <= box.XRange().GetMax(); ++it)
        {
            const CBoundingBox2d& o = outlineBoxes[*it];
            if (o.XRange().GetMax() <= box.XRange().GetMax() &&
                o.YRange().GetMin() >= box.YRange().GetMin() && o.YRange().GetMax() <= box.YRange().GetMax())
                inside.push_back(*it);
        }
        if (inside.empty())
            continue;
        std::sort(inside.begin(), inside.end());
        // A region that may take holes is made now.
        if (face_i == nullptr)
            face_i = regions[i] = MakeTracedRegion(m_tracedRegions[i - m_tracedRegionsFrom]);

        // An outline that shares a vertex with the region or comes within the tolerance of its boundary
        // belongs to the same part: the subtraction would cut the arrangement's own edges.
        if (!pOutlineEdges)
        {
            pOutlineEdges = std::make_unique<CEdgeOctree>(outlineBounds);
            for (CFace* pOutline : outlines)
            {
                if (pOutline == nullptr)
                    continue;
                for (CEdge* pEdge : EdgesOfFace(pOutline))
                    pOutlineEdges->Insert(pEdge);
            }
        }
        std::unordered_set<size_t> touching;
        std::set<CEdge*> near;
        for (CEdge* pEdge : EdgesOfFace(face_i))
        {
            near.clear();
            CBoundingBox3d edgeBox = BoxOf(pEdge);
            edgeBox.Expand(tol);
            pOutlineEdges->GetEdgesInBox(edgeBox, near);
            for (CEdge* pNear : near)
            {
                CPoint3d at;
                if (pNear != pEdge &&
                    tavrel::geometry::IntersectSegments(
                        at, PositionOf(pEdge->GetStart()), PositionOf(pEdge->GetEnd()),
                        PositionOf(pNear->GetStart()), PositionOf(pNear->GetEnd()), nullptr, nullptr) == 0)
                    continue;
                std::unique_ptr<CEnumEdgeUse> uses(pNear->EnumEdgeUses());
                CEdgeUse* pUse = nullptr;
                while (uses && uses->Next(pUse))
                {
                    auto found = outlineIndex.find(pUse != nullptr ? pUse->GetFace() : nullptr);
                    if (found != outlineIndex.end())
                        touching.insert(found->second);
                }
            }
        }

        // An outline that neither crosses nor touches the region lies wholly inside or wholly outside
        // it; inside, it becomes a hole, which is what subtracting it would leave. Cutting it in
        // directly keeps a region with many holes from being rebuilt once per hole.
        const CLoop* pOuter = face_i->GetOuterLoop();
        if (pOuter == nullptr)
            continue;
        std::vector<CPoint2d> outer;
        if (pTraced != nullptr)
            TracedPolygon(*pTraced, outer);
        else
            outer = LoopPolygon(pOuter);
        std::vector<std::pair<CBoundingBox2d, CLoop*>> holes;
        for (int l = 1; l < face_i->CountLoops(); ++l)
        {
            if (CLoop* pLoop = face_i->GetLoop(l))
            {
                CBoundingBox2d holeBox;
                for (const CPoint2d& p : LoopPolygon(pLoop))
                    holeBox.Add(p);
                holes.emplace_back(holeBox, pLoop);
            }
        }
        for (size_t j : inside)
        {
            CFace* face_j = outlines[j];
            KV_ASSERT(NULL != face_j);
            if (face_j == nullptr || touching.count(j) != 0 || face_j->GetOuterLoop() == nullptr)
                continue;
            const std::vector<CPoint2d> outline = LoopPolygon(face_j->GetOuterLoop());
            if (outline.size() < 3 || !IsInsidePolygon(outline[0], outer))
                continue;
            const bool bInHole = std::any_of(holes.begin(), holes.end(),
                                             [&](const std::pair<CBoundingBox2d, CLoop*>& hole) {
                                                 return hole.first.Contains(outline[0]) &&
                                                        IsInsidePolygon(outline[0], LoopPolygon(hole.second));
                                             });
            if (bInHole)
                continue;
            // Holes cut earlier inside this outline are part of the area it takes out.
            const CBoundingBox2d& box_j = outlineBoxes[j];
            for (auto it = holes.begin(); it != holes.end();)
            {
                const CBoundingBox2d& holeBox = it->first;
                const bool bSwallowed = holeBox.XRange().GetMin() >= box_j.XRange().GetMin() &&
                                        holeBox.XRange().GetMax() <= box_j.XRange().GetMax() &&
                                        holeBox.YRange().GetMin() >= box_j.YRange().GetMin() &&
                                        holeBox.YRange().GetMax() <= box_j.YRange().GetMax() &&
                                        IsInsidePolygon(LoopPolygon(it->second).front(), outline);
                if (!bSwallowed)
                {
                    ++it;
                    continue;
                }
                face_i->RemoveLoop(it->second, true);
                it = holes.erase(it);
            }
            // The face takes a copy of the outline's loop, turned to run as a hole.
            face_i->AddLoop(face_j->GetOuterLoop());
            holes.emplace_back(box_j, face_i->GetLoop(face_i->CountLoops() - 1));
        }
    }
    return true;
}

bool CHlr::GetRegionColor(CFace* pRegion, CColor& colour)
{
    const CLoop* pOuter = pRegion != nullptr ? pRegion->GetOuterLoop() : nullptr;
    if (pOuter == nullptr)
        return false;
    const std::vector<CPoint2d> polygon = LoopPolygon(pOuter);
    return GetRegionColor(polygon.data(), polygon.size(), colour);
}

bool CHlr::GetRegionColor(const CPoint2d* polygon, size_t count, CColor& colour)
{
    PrepareFrontSearch(m_frontSearch);
    return GetRegionColor(polygon, count, colour, m_frontSearch);
}

bool CHlr::GetRegionColor(const CPoint2d* polygon, size_t count, CColor& colour, FrontSearch& search) const
{
    if (count < 3)
        return false;
    // The inside lies right of a clockwise loop; a loop that came out the other way round has it left.
    const double side = SignedArea(polygon, count) > 0.0 ? -1.0 : 1.0;
    const double offset = 2.0 * g_lengthTolerance;
    for (size_t i = 0; i < count; ++i)
    {
        const CPoint2d& s = polygon[i];
        const CPoint2d& e = polygon[(i + 1) % count];
        double nx = e.y - s.y, ny = -(e.x - s.x);
        const double length = std::hypot(nx, ny);
        if (!(length > 0.0))
            continue;
        nx *= side / length;
        ny *= side / length;
        const CPoint2d sample(0.5 * (s.x + e.x) + offset * nx, 0.5 * (s.y + e.y) + offset * ny);
        if (!IsInsidePolygon(sample, polygon, count))
            continue;
        const HlrItem* pItem = FindFrontItemAt(sample, search);
        if (pItem == nullptr)
            return false;
        colour = pItem->colour;
        return true;
    }
    return false;
}

void CHlr::PrepareFrontSearch(FrontSearch& search) const
{
    // A point lies in the boxes of a few items: room for every item is made only where it is needed.
    constexpr size_t kFirstRoom = 4096;
    const size_t n = static_cast<size_t>(std::max(m_items.GetCount(), 0));
    if (search.candidates.size() < std::min(n, kFirstRoom))
        search.candidates.resize(std::min(n, kFirstRoom));
    if (search.collected.size() < n + 1)
        search.collected.assign(n + 1, 0);
}

HlrItem* CHlr::FindFrontItemAt(const CPoint2d& point)
{
    PrepareFrontSearch(m_frontSearch);
    return FindFrontItemAt(point, m_frontSearch);
}

HlrItem* CHlr::FindFrontItemAt(const CPoint2d& point, FrontSearch& search) const
{
    const int n = m_items.GetCount();
    // The index, kept over these items until the arrangement is drawn, names the few whose boxes may
    // hold the point; without it every item is asked.
    int found = -1;
    if (m_index.GetItemCount() == n && n > 0)
    {
        HlrItem box{};
        box.xmin = box.xmax = point.x;
        box.ymin = box.ymax = point.y;
        // A search without flags for every item asks every item, which finds the same one; one whose
        // room the answer outgrows makes room for all.
        if (search.collected.size() > static_cast<size_t>(n))
        {
            found = m_index.FindItemsInBins(box, search.candidates.data(), search.collected.data(),
                                            search.candidates.size());
            if (found == -2)
            {
                search.candidates.resize(static_cast<size_t>(n));
                found = m_index.FindItemsInBins(box, search.candidates.data(), search.collected.data());
            }
        }
    }
    // Items whose boxes hold the point, nearest first (of items at the same depth the first made, as
    // when every item is asked in turn); the first whose inside holds the point is in front, so the
    // inside of an item behind it is never asked.
    std::vector<std::pair<double, int>>& order = search.order;
    order.clear();
    const int count = found < 0 ? n : found;
    for (int k = 0; k < count; ++k)
    {
        const int i = found < 0 ? k : search.candidates[k] - 1;
        const HlrItem* pItem = m_items.GetItem(i);
        if (pItem == nullptr || pItem->segments == nullptr || pItem->segmentCount <= 0)
            continue;
        if (point.x < pItem->xmin || point.x > pItem->xmax || point.y < pItem->ymin || point.y > pItem->ymax)
            continue;
        if (!(std::fabs(pItem->c) > tavrel::geometry::DivideByZeroTol))
            continue;
        // The line through the point along the view axis meets the item's plane at depth -t; an item
        // farther than the far bound (or at no number) is never in front.
        const double parameter = (pItem->a * point.x + pItem->b * point.y + pItem->d) / pItem->c;
        if (parameter < 10000000.0)
            order.emplace_back(parameter, i);
    }
    std::sort(order.begin(), order.end());
    std::vector<CPoint2d>& loop = search.loop;
    for (const auto& [parameter, i] : order)
    {
        HlrItem* pItem = m_items.GetItem(i);
        const int loopCount = pItem->loopSizes != nullptr ? pItem->loopCount : 1;
        int segment = 0;
        bool bInside = true;
        for (int l = 0; l < loopCount && bInside; ++l)
        {
            const int size = pItem->loopSizes != nullptr ? pItem->loopSizes[l] : pItem->segmentCount;
            if (size < 0 || size > pItem->segmentCount - segment)
            {
                bInside = l > 0;
                break;
            }
            loop.clear();
            for (int s = 0; s < size; ++s, ++segment)
            {
                const double* start = ItemSideStart(*pItem, segment);
                loop.emplace_back(start[0], start[1]);
            }
            const bool bInLoop = IsInsidePolygon(point, loop);
            bInside = l == 0 ? bInLoop : !bInLoop;
        }
        if (bInside)
            return pItem;
    }
    return nullptr;
}

// ---- diagnostics

bool CHlr::SelectUnusedSourceEdge(CKorvantaModel* pModel)
{
    if (pModel == nullptr)
        return true;
    CSelectionSet& selection = pModel->GetSelectionSet();
    selection.Clear(true);
    CEntityListIterator<CHlrEdge> edges(m_hlrEdges);
    CEntity* pEntity = nullptr;
    while (edges.Next(pEntity))
    {
        auto* pEdge = static_cast<CHlrEdge*>(pEntity);
        if (pEdge->m_pSource == nullptr || pEdge->CountEdgeUses() != 0 ||
            pEdge->m_pSource->CountEdgeUses() == 0)
            continue;
        selection.Add(pEdge->m_pSource, true);
        if (m_pView != nullptr)
            m_pView->Invalidate(false);
        return false;
    }
    return true;
}

int CHlr::CountFaces()
{
    int count = 0;
    for (const CHlrEdge* pEdge : m_hlrEdges)
    {
        if (pEdge != nullptr && pEdge->GetEntityType() == KVR_Face)
            ++count;
    }
    return count;
}
