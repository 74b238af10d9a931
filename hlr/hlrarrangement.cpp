// The planar arrangement of a run: pieces that cross get a shared vertex, every piece is cut at the
// vertices on it and collinear runs are joined again before they are drawn. In the shaded modes the
// arrangement's regions are traced, the outlines of other parts cut out of them as holes, and each
// region filled with the colour of the face in front of it before any line.
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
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

CHlrEdge* AsHlrEdge(CEdge* pEdge)
{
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
    const double length = std::hypot(dx, dy);
    if (!(length > 0.0))
        return false;
    dx /= length;
    dy /= length;
    return true;
}

double SignedArea(const std::vector<CPoint2d>& points)
{
    double twice = 0.0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const CPoint2d& a = points[i];
        const CPoint2d& b = points[(i + 1) % points.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return 0.5 * twice;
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

// A half edge: an arrangement edge walked forward (start to end) or backward.
struct HalfEdge
{
    CHlrEdge* pEdge;
    bool bForward;

    CVertex* From() const { return bForward ? pEdge->GetStart() : pEdge->GetEnd(); }
    CVertex* To() const { return bForward ? pEdge->GetEnd() : pEdge->GetStart(); }
    bool operator==(const HalfEdge& other) const = default;
    auto operator<=>(const HalfEdge& other) const = default;
};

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

bool IsInsidePolygon(const CPoint2d& p, const std::vector<CPoint2d>& polygon)
{
    return polygon.size() >= 3 &&
           tavrel::geometry::ClassifyPointInPolygon(p, polygon.data(), static_cast<int>(polygon.size())) ==
               tavrel::geometry::kPointInside;
}
} // namespace

// ---- bookkeeping of the edge list

void CHlr::RemoveHlrEdge(CHlrEdge* pEdge)
{
    if (pEdge == nullptr)
        return;
    if (m_hlrEdgeSlotsSynced > m_hlrEdges.size())
    {
        m_hlrEdgeSlots.clear();
        m_hlrEdgeSlotsSynced = 0;
    }
    for (; m_hlrEdgeSlotsSynced < m_hlrEdges.size(); ++m_hlrEdgeSlotsSynced)
    {
        if (m_hlrEdges[m_hlrEdgeSlotsSynced] != nullptr)
            m_hlrEdgeSlots[m_hlrEdges[m_hlrEdgeSlotsSynced]] = m_hlrEdgeSlotsSynced;
    }
    auto it = m_hlrEdgeSlots.find(pEdge);
    if (it != m_hlrEdgeSlots.end())
    {
        if (it->second < m_hlrEdges.size() && m_hlrEdges[it->second] == pEdge)
            m_hlrEdges[it->second] = nullptr;
        m_hlrEdgeSlots.erase(it);
    }
    // The vertices stay: the octree still holds them and answers searches with their positions; it
    // frees those left without edges when it goes.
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
    if (pExisting == nullptr)
        return AddHlrEdge(pStart, pEnd, pSource, bProfile, colour, bHidden);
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
    m_hlrEdgeSlots.clear();
    m_hlrEdgeSlotsSynced = 0;
    if (m_pOctree &&
        std::any_of(m_hlrEdges.begin(), m_hlrEdges.end(), [](CHlrEdge* p) { return p != nullptr; }))
    {
        // The page, and whatever was entered beyond it, so that every edge is filed where it lies.
        CBoundingBox3d bounds;
        if (!m_pageExtents.IsEmpty())
        {
            bounds.Add(CPoint3d(m_pageExtents.XRange().GetMin(), m_pageExtents.YRange().GetMin(), -1.0));
            bounds.Add(CPoint3d(m_pageExtents.XRange().GetMax(), m_pageExtents.YRange().GetMax(), 1.0));
        }
        for (CHlrEdge* pEdge : m_hlrEdges)
        {
            if (pEdge != nullptr)
                bounds += BoxOf(pEdge);
        }
        bounds.Add(CPoint3d(bounds.XRange().GetMin(), bounds.YRange().GetMin(), -1.0));
        bounds.Add(CPoint3d(bounds.XRange().GetMax(), bounds.YRange().GetMax(), 1.0));
        CEdgeOctree tree(bounds);
        for (CHlrEdge* pEdge : m_hlrEdges)
        {
            if (pEdge != nullptr)
                tree.Insert(pEdge);
        }
        InsertCrossingVertices(tree);
        tree.Clear();
        SplitEdgesAtVertices();
        MergeCollinearEdges();
        if (m_bShaded)
            BuildRegions();
    }
    else if (m_bShaded)
    {
        BuildRegions();
    }
    DrawArrangementLines();
    m_hlrEdgeSlots.clear();
    m_hlrEdgeSlotsSynced = 0;
}

void CHlr::InsertCrossingVertices(const CEdgeOctree& tree)
{
    std::set<CEdge*> near;
    for (CHlrEdge* pEdge : m_hlrEdges)
    {
        if (pEdge == nullptr)
            continue;
        near.clear();
        CBoundingBox3d box = BoxOf(pEdge);
        box.Expand(g_lengthTolerance);
        tree.GetEdgesInBox(box, near);
        const CPoint3d& a0 = PositionOf(pEdge->GetStart());
        const CPoint3d& a1 = PositionOf(pEdge->GetEnd());
        for (CEdge* pOther : near)
        {
            if (pOther == pEdge)
                continue;
            CPoint3d at;
            const int kind = tavrel::geometry::IntersectSegments(
                at, a0, a1, PositionOf(pOther->GetStart()), PositionOf(pOther->GetEnd()), nullptr, nullptr);
            if (kind == (tavrel::geometry::kHitAInterior | tavrel::geometry::kHitBInterior))
                m_pOctree->FindOrInsert(CPoint3d(at.m_x, at.m_y, 0.0));
        }
    }
}

void CHlr::SplitEdgesAtVertices()
{
    const double tol = g_lengthTolerance;
    std::vector<CVertex*> found;
    // Every split replaces one edge by two shorter ones between the vertices already there, so the
    // list grows by a bounded amount; the cap only guards against tolerance games of degenerate input.
    const size_t cap = m_hlrEdges.size() + 8 * (m_hlrEdges.size() + m_pOctree->GetNodes().size()) + 1024;
    for (size_t i = 0; i < m_hlrEdges.size() && i < cap; ++i)
    {
        CHlrEdge* pEdge = m_hlrEdges[i];
        if (pEdge == nullptr)
            continue;
        const CPoint3d& s = PositionOf(pEdge->GetStart());
        const CPoint3d& t = PositionOf(pEdge->GetEnd());
        double dx = 0.0, dy = 0.0;
        if (!Direction2d(s, t, dx, dy))
            continue;
        const double length = std::hypot(t.m_x - s.m_x, t.m_y - s.m_y);
        CBoundingBox3d box = BoxOf(pEdge);
        box.Expand(2.0 * tol);
        if (m_pOctree->GetVerticesInBox(box, found) <= 2)
            continue;
        CVertex* pAt = nullptr;
        for (CVertex* pVertex : found)
        {
            if (pVertex == pEdge->GetStart() || pVertex == pEdge->GetEnd())
                continue;
            const double rx = PositionOf(pVertex).m_x - s.m_x, ry = PositionOf(pVertex).m_y - s.m_y;
            const double across = std::fabs(dx * ry - dy * rx);
            const double along = dx * rx + dy * ry;
            if (across < tol && along > tol && along < length - tol)
            {
                pAt = pVertex;
                break;
            }
        }
        if (pAt == nullptr)
            continue;
        CVertex* pStart = pEdge->GetStart();
        CVertex* pEnd = pEdge->GetEnd();
        AddReplacingEdge(pStart, pAt, pEdge->m_pSource, pEdge->m_bProfile, pEdge->m_color, pEdge->m_bHidden);
        AddReplacingEdge(pAt, pEnd, pEdge->m_pSource, pEdge->m_bProfile, pEdge->m_color, pEdge->m_bHidden);
        RemoveHlrEdge(pEdge);
    }
}

void CHlr::MergeCollinearEdges()
{
    CEdge* pSectionMarker = GetSectionMarker();
    CRenderingOptions* pOptions = m_pView != nullptr ? m_pView->GetRenderingOptions() : nullptr;
    auto drawsAsSoft = [pOptions](const CHlrEdge* pEdge)
    { return pEdge->m_pSource != nullptr && !pEdge->m_bProfile && pEdge->m_pSource->IsSoft(pOptions); };
    // A vertex joined over keeps its node: with no edges left it is passed over by later walks, and
    // the octree frees it when it goes.
    std::vector<COctreeNode*>& nodes = m_pOctree->GetNodes();
    for (bool bChanged = true; bChanged;)
    {
        bChanged = false;
        for (size_t n = 0; n < nodes.size(); ++n)
        {
            COctreeNode* pNode = nodes[n];
            CVertex* pVertex = pNode != nullptr ? pNode->m_pItem : nullptr;
            if (pVertex == nullptr || pVertex->CountEdges() != 2)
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
    if (!m_pOctree)
        return;
    CRenderingOptions* pOptions = m_pView != nullptr ? m_pView->GetRenderingOptions() : nullptr;
    std::vector<COctreeNode*>& nodes = m_pOctree->GetNodes();
    for (bool bChanged = true; bChanged;)
    {
        bChanged = false;
        for (size_t n = 0; n < nodes.size(); ++n)
        {
            COctreeNode* pNode = nodes[n];
            CVertex* pVertex = pNode != nullptr ? pNode->m_pItem : nullptr;
            if (pVertex == nullptr || pVertex->CountEdges() != 1)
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
    TraceFaces(m_hlrEdges, regions, outlines);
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
    for (CFace*& face : regions)
    {
        KV_ASSERT(NULL != face);
        if (face == nullptr)
            continue;
        CColor colour;
        if (GetRegionColor(face, colour) && m_pOutput != nullptr)
            m_pOutput->FillFace(colour, face);
        face->Erase();
        face = nullptr;
    }
}

bool CHlr::TraceFaces(std::vector<CHlrEdge*>& edges, std::vector<CFace*>& regions,
                      std::vector<CFace*>& outlines)
{
    // A face walk follows a permutation of the half edges, so it comes back to its first half edge
    // within twice the number of edges; more steps mean the arrangement changed under the walk.
    const size_t maxSteps = 2 * edges.size() + 2;
    std::vector<HalfEdge> walk;
    std::vector<CPoint2d> points;
    auto traceFace = [&](const HalfEdge& first, std::set<CHlrEdge*>& part)
    {
        walk.clear();
        points.clear();
        HalfEdge current = first;
        do
        {
            if (walk.size() >= maxSteps || current.pEdge->GetStart() == nullptr ||
                current.pEdge->GetEnd() == nullptr)
                return;
            walk.push_back(current);
            points.emplace_back(PositionOf(current.From()).m_x, PositionOf(current.From()).m_y);
            current = NextHalfEdge(current);
        } while (!(current == first));
        auto* pLoop = new CLoop;
        CEdgeUse* pPrevious = nullptr;
        for (const HalfEdge& half : walk)
            pPrevious = new CEdgeUse(half.pEdge, half.bForward ? 0 : 1, pPrevious, pLoop);
        // Clockwise walks bound a region; the outer walk of a part goes round it counter-clockwise.
        const double area = SignedArea(points);
        auto* pFace = new CFace(
            CPlane(CPoint3d(0.0, 0.0, 0.0), CUnitVector3d(0.0, 0.0, area > 0.0 ? 1.0 : -1.0)), pLoop);
        if (pFace->GetNormal().m_z <= 0.0)
            regions.push_back(pFace);
        else
            outlines.push_back(pFace);
        for (const HalfEdge& half : walk)
            part.insert(half.pEdge);
    };

    for (size_t i = 0; i < edges.size(); ++i)
    {
        CHlrEdge* pEdge = edges[i];
        if (pEdge == nullptr || pEdge->GetEntityType() != KVR_Edge || pEdge->CountEdgeUses() != 0 ||
            pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
            continue;
        std::set<CHlrEdge*> part;
        std::set<HalfEdge> tried;
        HalfEdge next{pEdge, true};
        while (next.pEdge != nullptr)
        {
            tried.insert(next);
            traceFace(next, part);
            next = HalfEdge{nullptr, true};
            for (auto it = part.begin(); it != part.end();)
            {
                CHlrEdge* pCandidate = *it;
                if (pCandidate->CountEdgeUses() == 1)
                {
                    const HalfEdge other{pCandidate, pCandidate->GetEdgeUse()->IsReversed()};
                    if (tried.count(other) == 0)
                    {
                        next = other;
                        break;
                    }
                }
                // Used on both sides, or its other side already tried: it cannot continue the part.
                it = part.erase(it);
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
        outlineBoxes[j] = BoxOfFace(outlines[j]);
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
        KV_ASSERT(NULL != face_i);
        if (face_i == nullptr)
            continue;
        CBoundingBox2d box = BoxOfFace(face_i);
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
        const std::vector<CPoint2d> outer = LoopPolygon(pOuter);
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
    if (polygon.size() < 3)
        return false;
    // The inside lies right of a clockwise loop; a loop that came out the other way round has it left.
    const double side = SignedArea(polygon) > 0.0 ? -1.0 : 1.0;
    const double offset = 2.0 * g_lengthTolerance;
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        const CPoint2d& s = polygon[i];
        const CPoint2d& e = polygon[(i + 1) % polygon.size()];
        double nx = e.y - s.y, ny = -(e.x - s.x);
        const double length = std::hypot(nx, ny);
        if (!(length > 0.0))
            continue;
        nx *= side / length;
        ny *= side / length;
        const CPoint2d sample(0.5 * (s.x + e.x) + offset * nx, 0.5 * (s.y + e.y) + offset * ny);
        if (!IsInsidePolygon(sample, polygon))
            continue;
        const HlrItem* pItem = FindFrontItemAt(sample);
        if (pItem == nullptr)
            return false;
        colour = pItem->colour;
        return true;
    }
    return false;
}

HlrItem* CHlr::FindFrontItemAt(const CPoint2d& point)
{
    HlrItem* pBest = nullptr;
    double bestParameter = 10000000.0;
    std::vector<CPoint2d> loop;
    for (int i = 0; i < m_items.GetCount(); ++i)
    {
        HlrItem* pItem = m_items.GetItem(i);
        if (pItem == nullptr || pItem->segments == nullptr || pItem->segmentCount <= 0)
            continue;
        if (point.x < pItem->xmin || point.x > pItem->xmax || point.y < pItem->ymin || point.y > pItem->ymax)
            continue;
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
            for (int k = 0; k < size; ++k, ++segment)
                loop.emplace_back(pItem->segments[6 * segment], pItem->segments[6 * segment + 1]);
            const bool bInLoop = IsInsidePolygon(point, loop);
            bInside = l == 0 ? bInLoop : !bInLoop;
        }
        if (!bInside)
            continue;
        // The line through the point along the view axis meets the item's plane at depth -t.
        if (!(std::fabs(pItem->c) > tavrel::geometry::DivideByZeroTol))
            continue;
        const double parameter = (pItem->a * point.x + pItem->b * point.y + pItem->d) / pItem->c;
        if (parameter < bestParameter)
        {
            bestParameter = parameter;
            pBest = pItem;
        }
    }
    return pBest;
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
