// The finder's memory: points, edges and arcs hovered for half a second are remembered and give
// inference lines and tracking lines in later searches; the fallback point on the drawing plane;
// distance snapping. Hover times read the platform clock.
#include <cfloat>
#include <cmath>

#include "foundation/cexception.h"
#include "foundation/unitsoptions.h"
#include "geometry/circle3d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/components/sketchcs.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/arccurve.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "platform/base/clock.h"
#include "tools/inference/inputpointfinder.h"
#include "tools/inference/motionconstraint.h"
#include "view/document/preferences.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;

namespace
{

// A point hovered longer than this is remembered; edges and arcs have their own, equal delay.
constexpr double kPointHoverDelay = 0.5;
constexpr double kEdgeHoverDelay = 0.5;
// An axis within this cosine of the view direction faces the view.
constexpr double kFacingCosine = 0.9848;
// The drawing plane must not be seen more edge-on than this, and hits must lie this far in front.
constexpr double kPlaneGrazingCosine = 0.1;
constexpr double kMinimumHitOffset = 0.1;

bool SameSpot(const CPoint3d& a, const CPoint3d& b)
{
    return a.IsEqual(b, g_lengthTolerance);
}

// Drawing axis i of the axes, or of the world when there are none.
CUnitVector3d MemoryAxis(const CSketchCS* pAxes, int i)
{
    if (pAxes != nullptr)
        return pAxes->GetAxis(i);
    return CUnitVector3d(i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0);
}

// The transformation of a point's instance path when it runs through an instance.
CTransformation PathTransformation(const CInstancePath& path)
{
    // A path of depth 1 holds no instance above its entity, so the identity applies.
    return path.GetDepth() > 1 ? path.GetTransformation() : CTransformation();
}

// Null for a null edge and for an edge whose curve is not an arc.
CArcCurve* ArcOf(CEdge* pEdge)
{
    return pEdge != nullptr ? dynamic_cast<CArcCurve*>(pEdge->GetCurve()) : nullptr;
}

} // namespace

// Drops remembered entities the search's filter rejects, so they cannot give inferences in it.
// Without a filter everything stays.
void CInputPointFinder::PruneMemory(IPickFilter* pFilter)
{
    if (pFilter == nullptr)
        return;
    // Runs backwards so that an erase does not shift entries still to be visited.
    for (size_t i = m_rememberedPoints.size(); i-- > 0;)
    {
        // A point without an entity of its own (a vertex, a centre) gives the filter nothing to judge.
        CDrawingElement* pEntity = m_rememberedPoints[i]->GetEntity();
        if (pEntity != nullptr && !pFilter->AcceptElement(pEntity))
            m_rememberedPoints.erase(m_rememberedPoints.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // The edge's direction may stay behind: it is read only while the edge pointer is set.
    if (m_pRememberedEdge != nullptr && !pFilter->AcceptElement(m_pRememberedEdge))
        m_pRememberedEdge = nullptr;
}

// The remembered vertex or arc centre nearest the cursor, within the test aperture. Other
// remembered types still serve for tracking but are not picked here. On equal distances the more
// recent point wins, since only a smaller distance replaces the best.
CInputPointPtr CInputPointFinder::PickRememberedPoint()
{
    CInputPointPtr best;
    double bestDistance = FLT_MAX;
    for (const CInputPointPtr& point : m_rememberedPoints)
    {
        const int type = point->GetType();
        if (type == kInputPointVertex)
        {
            // A real vertex near the cursor wins over the memory: the other ends of this one's edges.
            CVertex* pVertex = point->GetVertex();
            if (pVertex == nullptr)
                continue;
            // The neighbours lie in the same instance as the remembered vertex, so its path
            // carries them into model coordinates before the test.
            const CTransformation t = PathTransformation(point->m_instancePath);
            bool bNeighbourNear = false;
            const auto& edges = pVertex->GetEdges();
            for (int i = 0; i < edges.GetSize() && !bNeighbourNear; ++i)
            {
                CVertex* pOther = edges[i] != nullptr ? edges[i]->GetOtherVertex(pVertex) : nullptr;
                bNeighbourNear = pOther != nullptr && TestPoint(t * pOther->GetPosition());
            }
            if (bNeighbourNear)
                continue;
        }
        else if (type != kInputPointCenter)
        {
            continue;
        }
        const CPoint3d position = point->GetPosition();
        if (!TestPoint(position))
            continue;
        const double distance = CursorDistance(position);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = point;
        }
    }
    return best;
}

// Advances the hover timers with the result of a search. Nothing runs between searches: a point
// first found at 10.0 s is still waiting at 10.4 and is remembered by a search at 10.6 that finds
// it again.
void CInputPointFinder::UpdateMemory(const CInputPointPtr& found, const CInputPointPtr& previous)
{
    if (found.IsNull())
        return;
    // Also skips the edge and arc timers, so they stand still while the cursor rests on the most
    // recent point.
    if (!m_rememberedPoints.empty() && found->IsEqual(m_rememberedPoints.front().Get()))
        return;
    const double now = platform::wallTime();
    if (!m_pHoverPoint.IsNull() && found->IsEqual(m_pHoverPoint.Get()))
    {
        if (now - m_hoverPointStart > kPointHoverDelay)
        {
            // Stores the point object found when the hover began, not the equal one just found.
            RememberPoint(m_pHoverPoint);
            m_pHoverPoint.Clear();
        }
    }
    else if (found->IsPointSnap())
    {
        m_pHoverPoint = found;
        m_hoverPointStart = now;
    }
    else
    {
        // Anything that is not a point snap breaks the hover; coming back to the point starts the
        // delay anew.
        m_pHoverPoint.Clear();
    }
    TrackEdgeHover(found, previous);
    TrackArcHover(found);
}

// Remembers the found edge once it has been hovered for the delay. A change of edge, or no edge,
// restarts the timer. A hover is dropped when the found point lies on the line through the
// previous point along the remembered direction; otherwise drawing parallel to the remembered edge
// across another edge could replace the very reference being followed.
void CInputPointFinder::TrackEdgeHover(const CInputPointPtr& found, const CInputPointPtr& previous)
{
    CEdge* pEdge = found->GetEdge();
    // The edge already remembered counts as no edge, so returning to it ends the hover of another
    // one instead of timing itself.
    if (pEdge == m_pRememberedEdge)
        pEdge = nullptr;
    if (m_pHoverEdge == nullptr && pEdge == nullptr)
        return;
    const double now = platform::wallTime();
    if (pEdge != nullptr && pEdge == m_pHoverEdge)
    {
        if (now - m_hoverEdgeStart > kEdgeHoverDelay)
        {
            m_pRememberedEdge = pEdge;
            m_rememberedEdgeDir =
                CUnitVector3d(pEdge->GetStart()->GetPosition(), pEdge->GetEnd()->GetPosition());
            m_pHoverEdge = nullptr;
            return;
        }
    }
    else
    {
        m_pHoverEdge = pEdge;
        m_hoverEdgeStart = now;
    }
    // Following the parallel inference of the remembered edge never replaces that edge.
    if (m_pHoverEdge != nullptr && m_pRememberedEdge != nullptr && !previous.IsNull() &&
        found->GetPosition().IsOn(CRay3d(previous->GetPosition(), m_rememberedEdgeDir)))
        m_pHoverEdge = nullptr;
}

// Remembers the arc under the cursor, with its centre in model coordinates, after the edge delay.
// It sets only the last-arc fields; unlike RememberArcCenter it adds no centre to the remembered
// points.
void CInputPointFinder::TrackArcHover(const CInputPointPtr& found)
{
    CArcCurve* pArc = ArcOf(found->GetEdge());
    // A vertex stands for the first arc among its edges, so resting on an arc's end works like
    // resting on the arc.
    if (pArc == nullptr && found->GetType() == kInputPointVertex && found->GetVertex() != nullptr)
    {
        const auto& edges = found->GetVertex()->GetEdges();
        for (int i = 0; i < edges.GetSize() && pArc == nullptr; ++i)
            pArc = ArcOf(edges[i]);
    }
    if (pArc == nullptr)
    {
        m_pHoverArc = nullptr;
        m_hoverArcPath = CInstancePath();
        return;
    }
    // The arc's own place in the path is taken by an empty entry.
    CInstancePath path;
    if (found->m_instancePath.GetDepth() > 1)
    {
        path = found->m_instancePath;
        path.Pop();
        path.Push(static_cast<CDrawingElement*>(nullptr));
    }
    const double now = platform::wallTime();
    // The path is compared as well because one arc can appear in several instances, each with its
    // centre elsewhere.
    if (m_pHoverArc == nullptr || m_pHoverArc != pArc || !(m_hoverArcPath == path))
    {
        m_pHoverArc = pArc;
        m_hoverArcPath = path;
        m_hoverArcStart = now;
        return;
    }
    if (now - m_hoverArcStart > kEdgeHoverDelay)
    {
        m_lastArcCenter = path.GetTransformation() * pArc->GetArc().m_centre;
        m_pLastArc = pArc;
        m_lastArcPath = path;
        // Clearing the hover makes the next search over the same arc start a new delay and store
        // the same values again.
        m_pHoverArc = nullptr;
        m_hoverArcPath = CInstancePath();
    }
}

// Puts the point at the front of the list, which holds one entry per spot and at most
// kMaxRememberedPoints. With A B C D E F stored, a new point at D's spot gives D A B C E F; a
// point G at a new spot then gives G D A B C E, and F is forgotten.
void CInputPointFinder::RememberPoint(const CInputPointPtr& point)
{
    if (point.IsNull())
        return;
    if (m_rememberedPoints.empty())
    {
        m_rememberedPoints.push_back(point);
        return;
    }
    if (point->IsEqual(m_rememberedPoints.front().Get()))
        return;
    const CPoint3d position = point->GetPosition();
    for (auto it = m_rememberedPoints.begin(); it != m_rememberedPoints.end(); ++it)
    {
        if (SameSpot((*it)->GetPosition(), position))
        {
            // The erase invalidates the iterator, so the loop has to end here.
            m_rememberedPoints.erase(it);
            break;
        }
    }
    m_rememberedPoints.insert(m_rememberedPoints.begin(), point);
    if (m_rememberedPoints.size() > static_cast<size_t>(kMaxRememberedPoints))
        m_rememberedPoints.pop_back();
}

// Remembers an edge at once, without the hover delay, together with both its vertices. An edge
// lacking either vertex is ignored, since the direction needs both.
void CInputPointFinder::RememberEdge(CEdge* pEdge, const CInstancePath& path)
{
    if (pEdge == nullptr || pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
        return;
    CInstancePath edgePath = path;
    // With the edge as last entry, a path through an instance is deeper than 1 and
    // PathTransformation applies it; an empty path becomes depth 1 and gives the identity.
    edgePath.Push(static_cast<CDrawingElement*>(pEdge));
    // The start goes first, so the end vertex is left as the most recent point.
    for (CVertex* pVertex : {pEdge->GetStart(), pEdge->GetEnd()})
    {
        CInputPointPtr point = CInputPointVertex::Create(pVertex, m_pView);
        point->m_instancePath = edgePath;
        RememberPoint(point);
    }
    m_pRememberedEdge = pEdge;
    m_rememberedEdgeDir = CUnitVector3d(pEdge->GetStart()->GetPosition(), pEdge->GetEnd()->GetPosition());
}

// Remembers an arc's centre at once, both as the last arc and as a remembered point.
void CInputPointFinder::RememberArcCenter(CArcCurve* pArc, const CInstancePath& path)
{
    if (pArc == nullptr)
        return;
    m_lastArcCenter = path.GetTransformation() * pArc->GetArc().m_centre;
    m_pLastArc = pArc;
    m_lastArcPath = path;
    // The empty entry takes the arc's place, as in the paths TrackArcHover builds. The centre was
    // computed above from the path as passed in.
    m_lastArcPath.Push(static_cast<CDrawingElement*>(nullptr));
    CInputPointPtr centre = CInputPointCenter::Create(pArc);
    centre->m_instancePath = m_lastArcPath;
    RememberPoint(centre);
}

CInputPointPtr CInputPointFinder::GetFirstRememberedPoint()
{
    return m_rememberedPoints.empty() ? CInputPointPtr() : m_rememberedPoints.front();
}

// Adds the inference lines through the previous point to the line candidates: the axes (index
// 0..2), the directions of its vertex's edges and of the remembered edge (3), and the direction
// across the remembered edge (4).
void CInputPointFinder::AddInferenceLines(const CInputPointPtr& previous)
{
    if (previous.IsNull())
        return;
    const CPoint3d origin = previous->GetPosition();
    auto addLine = [this, &origin](const CUnitVector3d& direction, int index)
    {
        const CRay3d line(origin, direction);
        CPoint3d point;
        double distance = 0.0;
        // Only lines that pass the cursor test become candidates, so later rules need not filter
        // out remote ones.
        if (LineTest(line, point, distance))
        {
            CInferenceLine candidate;
            candidate.line = line;
            candidate.kind = kInputPointOnAxis;
            candidate.index = index;
            m_lines.push_back(candidate);
        }
    };
    for (int i = 0; i < 3; ++i)
    {
        const CUnitVector3d axis = MemoryAxis(m_pSketchCS, i);
        // An axis facing the view shrinks almost to a point on screen and gives the cursor nothing
        // to follow.
        if (!AxisFacesView(axis))
            addLine(axis, i);
    }
    if (CVertex* pVertex = previous->GetVertex())
    {
        const CTransformation t = PathTransformation(previous->m_instancePath);
        const auto& edges = pVertex->GetEdges();
        for (int e = 0; e < edges.GetSize(); ++e)
        {
            CEdge* pEdge = edges[e];
            if (pEdge == nullptr || pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
                continue;
            const CUnitVector3d direction(t * pEdge->GetStart()->GetPosition(),
                                          t * pEdge->GetEnd()->GetPosition());
            bool bAlongAxis = false;
            // An edge within about 10 degrees of an axis, in either sense, is left out because the
            // two lines would compete for the same cursor positions.
            for (int i = 0; i < 3 && !bAlongAxis; ++i)
                bAlongAxis = std::fabs(direction.Dot(CVector3d(MemoryAxis(m_pSketchCS, i)))) > kFacingCosine;
            if (!bAlongAxis)
                addLine(direction, 3);
        }
    }
    if (m_pRememberedEdge != nullptr)
    {
        addLine(m_rememberedEdgeDir, 3);
        // Across is measured in the plane of the face under the cursor, or in the plane normal to
        // the third axis when there is no face.
        const CUnitVector3d normal =
            m_pFace != nullptr ? m_facePlane.GetNormal() : MemoryAxis(m_pSketchCS, 2);
        const CUnitVector3d across(tavrel::geometry::CrossProduct(m_rememberedEdgeDir, normal));
        // An edge along that normal makes the cross product vanish, and there is then no direction
        // across.
        if (across.IsNonZero())
            addLine(across, 4);
    }
}

// Tracks along axis lines through the remembered points. It collects the lines that pass near the
// cursor, then answers with the crossing of two of them nearest the cursor, or else with the
// nearest point on a single one. The flag decides whether the most recent point takes part, and
// with it how the candidates are ranked.
CInputPointPtr CInputPointFinder::TrackFromRememberedPoints(bool bIncludeMostRecent,
                                                            const CInputPointPtr& previous)
{
    // A line lock already fixes the direction, so a tracking line has no freedom left to offer.
    if (m_lockMode == CInputPointConstrained::kLockLine)
        return CInputPointPtr();
    const CUnitVector3d viewDirection = GetCameraDirection();
    int viewAxis = -1;
    for (int i = 0; i < 3 && viewAxis < 0; ++i)
        if (AxisFacesView(MemoryAxis(m_pSketchCS, i)))
            viewAxis = i;
    // The plane is used only when an axis faces the view; without a previous point it keeps its
    // default.
    CPlane viewPlane; // z = 0
    if (!previous.IsNull() && viewAxis >= 0)
        viewPlane = CPlane(previous->GetPosition(), MemoryAxis(m_pSketchCS, viewAxis));

    // One tracking line: the remembered point it starts from, its axis, and the point on it that
    // LineTest found with its distance.
    struct Candidate
    {
        CPoint3d reference;
        CUnitVector3d direction;
        CPoint3d nearest;
        double distance = 0.0;
    };
    Candidate candidates[kMaxRememberedPoints];
    int count = 0;
    int best = -1;
    int firstAxis = -1;
    for (size_t r = bIncludeMostRecent ? 0 : 1; r < m_rememberedPoints.size() && count < kMaxRememberedPoints;
         ++r)
    {
        const CPoint3d reference = m_rememberedPoints[r]->GetPosition();
        bool bOnCandidate = false;
        for (int c = 0; c < count && !bOnCandidate; ++c)
        {
            if (!reference.IsOn(CRay3d(candidates[c].reference, candidates[c].direction)))
                continue;
            bOnCandidate = true;
            // A point on a line already collected adds no second copy of it. Without the most
            // recent point in play, the one nearer the tracked spot becomes the reference.
            if (!bIncludeMostRecent && reference.Distance(candidates[c].nearest) <
                                           candidates[c].reference.Distance(candidates[c].nearest))
                candidates[c].reference = reference;
        }
        bool bAdded = false;
        if (!bOnCandidate)
        {
            for (int j = 0; j < 3; ++j)
            {
                // Once a first axis has been found in this mode, later points offer only the
                // others, so two candidates can cross instead of running parallel.
                if (bIncludeMostRecent && j == firstAxis)
                    continue;
                const CUnitVector3d axis = MemoryAxis(m_pSketchCS, j);
                CPoint3d nearest;
                double distance = 0.0;
                if (!LineTest(CRay3d(reference, axis), nearest, distance))
                    continue;
                // The count moves on only after the axis loop, so a remembered point fills one
                // slot at most. If two of its axes pass, the later one stays.
                candidates[count] = Candidate{reference, axis, nearest, distance};
                if (firstAxis < 0)
                    firstAxis = j;
                bAdded = true;
            }
            if (bAdded)
            {
                // With the most recent point in play the first candidate remains the best;
                // otherwise the one nearest the cursor does.
                if (best < 0 ||
                    (!bIncludeMostRecent && candidates[count].distance < candidates[best].distance))
                    best = count;
                ++count;
            }
        }
        // In this mode tracking hinges on the most recent point: if none of its axes passes, older
        // points are not tried and the result is null.
        if (bIncludeMostRecent && !bAdded && r == 0)
            break;
    }
    if (count == 0)
        return CInputPointPtr();
    if (count == 1)
    {
        const Candidate& only = candidates[0];
        // When looking along an axis, a reference off the plane through the previous point may
        // only appear aligned on screen, so a lone line from it is refused.
        if (viewAxis >= 0 && (!only.reference.IsOn(viewPlane) ||
                              only.direction.Dot(CVector3d(viewDirection)) >= kFacingCosine))
            return CInputPointPtr();
        return CInputPointPtr(CInputPointFromPoint::Create(only.nearest, only.reference, 0,
                                                           CInputPointFromPoint::kNoOtherType, nullptr));
    }
    double bestPair = HUGE_VAL;
    int pairI = -1, pairJ = -1;
    CPoint3d crossing;
    for (int i = 0; i < count; ++i)
    {
        // Starting at i also pairs each line with itself, but GetClosestPoints rejects that pair
        // as parallel.
        for (int j = i; j < count; ++j)
        {
            CPoint3d a, b;
            // The lines must really meet in space, not just cross on screen, and meet within the
            // test aperture.
            if (!CRay3d(candidates[i].reference, candidates[i].direction)
                     .GetClosestPoints(CRay3d(candidates[j].reference, candidates[j].direction), a, b) ||
                !SameSpot(a, b) || !TestPoint(a))
                continue;
            const double distance = CursorDistance(a);
            if (distance < bestPair)
            {
                bestPair = distance;
                pairI = i;
                pairJ = j;
                crossing = a;
            }
        }
    }
    if (pairI >= 0)
        return CInputPointPtr(
            CInputPointFromPoint::Create(crossing, candidates[pairI].reference, candidates[pairJ].reference));
    // No usable crossing: fall back on the best single line. The index is valid because the first
    // candidate added sets it.
    const Candidate& chosen = candidates[best];
    return CInputPointPtr(CInputPointFromPoint::Create(chosen.nearest, chosen.reference, 0,
                                                       CInputPointFromPoint::kNoOtherType, nullptr));
}

// Looks for a place where the line from the base through the point meets an axis line through a
// remembered point near the cursor. The point is input and output: it gives the direction and is
// overwritten, with the reference, only on success. The first hit wins, most recent point first.
bool CInputPointFinder::RubberBandMeetsTracking(const CPoint3d& base, CPoint3d& point, CPoint3d& reference)
{
    if (m_lockMode == CInputPointConstrained::kLockLine)
        return false;
    const CRay3d band(base, CUnitVector3d(base, point));
    for (const CInputPointPtr& remembered : m_rememberedPoints)
    {
        const CPoint3d r = remembered->GetPosition();
        for (int j = 0; j < 3; ++j)
        {
            const CUnitVector3d axis = MemoryAxis(m_pSketchCS, j);
            // An axis nearly parallel to the band is passed over, since a tiny cursor move would
            // throw their crossing a long way.
            if (AxisFacesView(axis) || std::fabs(axis.Dot(CVector3d(band.GetDirection()))) > kFacingCosine)
                continue;
            CPoint3d a, b;
            if (band.GetClosestPoints(CRay3d(r, axis), a, b) && SameSpot(a, b) && TestPoint(a))
            {
                point = a;
                reference = r;
                return true;
            }
        }
    }
    return false;
}

// Drops a perpendicular from each remembered point onto the ray and takes the first foot near the
// cursor, most recent point first. On false both outputs are untouched.
bool CInputPointFinder::ProjectRememberedPointOnRay(const CRay3d& ray, CPoint3d& point, CPoint3d& reference)
{
    for (const CInputPointPtr& remembered : m_rememberedPoints)
    {
        const CPoint3d r = remembered->GetPosition();
        const CPoint3d foot = ray.ProjectPoint(r);
        if (TestPoint(foot))
        {
            point = foot;
            reference = r;
            return true;
        }
    }
    return false;
}

// The answer when no rule matched, so it must always yield a point. It meets the pick ray with a
// plane through the base, then prefers a tracking crossing, then distance snapping, then the bare
// position.
CInputPointPtr CInputPointFinder::MakeFallbackPoint(const CInputPointPtr& previous)
{
    const bool bPrevious = !previous.IsNull();
    const CPoint3d base = bPrevious ? previous->GetPosition()
                                    : (m_pSketchCS != nullptr ? m_pSketchCS->GetOrigin() : CPoint3d());
    CPoint3d point;
    CUnitVector3d normal;
    // The result can be ignored: on failure the point is the base and the normal stays that of the
    // default plane.
    PickRayOnDrawingPlane(base, point, normal);
    CPoint3d reference;
    if (bPrevious && RubberBandMeetsTracking(base, point, reference))
    {
        CInputPointPtr result =
            CInputPointFromPoint::Create(point, reference, 0, CInputPointFromPoint::kNoOtherType, nullptr);
        result->m_normal = normal;
        return result;
    }
    // Comes after tracking, since rounding the length would move a tracked point off its crossing.
    const bool bSnapped = bPrevious && SnapDistance(base, point, nullptr);
    CInputPointPtr result = CInputPointPosition::Create(point);
    result->m_normal = normal;
    // Only a match with the inference distance is recorded; a point rounded to the snap length
    // also moved, but reports false.
    if (bSnapped)
        result->m_distance = m_inferenceDistance;
    return result;
}

namespace
{

// Where the line of the ray meets the plane through base, at least the minimum offset in front of
// the eye when bInFront is set.
bool HitPlane(const CRay3d& ray, const CPoint3d& base, const CUnitVector3d& normal, bool bInFront,
              CPoint3d& hit)
{
    if (!normal.IsNonZero() || !CPlane(base, normal).Intersect(ray, hit))
        return false;
    // The dot product with the unit direction is the distance along the ray: a hit 0.05 ahead is
    // too near, and one behind the eye is negative.
    return !bInFront || (hit - ray.GetOrigin()).Dot(CVector3d(ray.GetDirection())) >= kMinimumHitOffset;
}

} // namespace

// Meets the pick ray with the drawing plane through the base, or with a substitute when that plane
// is no use. The normal always tells which plane was used.
bool CInputPointFinder::PickRayOnDrawingPlane(const CPoint3d& base, CPoint3d& point, CUnitVector3d& normal)
{
    normal = GetDefaultPlaneNormal();
    CPoint3d hit;
    // The cosine is between ray and normal, so 0.1 means the ray meets the plane at about 6
    // degrees. With normal (0, 0, 1), a ray (0.8, 0, -0.6) gives 0.6 and passes; flatter rays
    // would send the hit far away for a small cursor move.
    if (std::fabs(normal.Dot(CVector3d(m_pickRay.GetDirection()))) >= kPlaneGrazingCosine &&
        HitPlane(m_pickRay, base, normal, true, hit))
    {
        point = hit;
        return true;
    }
    return PickRayOnFallbackPlane(base, point, normal);
}

// Tries three planes through the base in turn: normal to the axis most along the ray, normal to
// the camera direction, and normal to the ray itself. The last is met by any ray with a valid
// direction. If all fail, the point becomes the base and the normal is not touched.
bool CInputPointFinder::PickRayOnFallbackPlane(const CPoint3d& base, CPoint3d& point, CUnitVector3d& normal)
{
    const CVector3d rayDirection(m_pickRay.GetDirection());
    int facing = 0;
    double largest = -1.0;
    for (int i = 0; i < 3; ++i)
    {
        const double c = std::fabs(MemoryAxis(m_pSketchCS, i).Dot(rayDirection));
        if (c > largest)
        {
            largest = c;
            facing = i;
        }
    }
    const struct
    {
        CUnitVector3d normal;
        // Only the axis plane insists on a hit in front of the eye; the other two accept one
        // behind it so that some point is found.
        bool bInFront;
    } planes[3] = {{MemoryAxis(m_pSketchCS, facing), true},
                   {GetCameraDirection(), false},
                   {m_pickRay.GetDirection(), false}};
    for (const auto& plane : planes)
    {
        CPoint3d hit;
        if (HitPlane(m_pickRay, base, plane.normal, plane.bInFront, hit))
        {
            point = hit;
            normal = plane.normal;
            return true;
        }
    }
    AfxAssertFailedLine("tools/inputpointfinder", __LINE__, "0");
    point = base;
    return false;
}

// World z without axes. With them it is their third axis, or the axis facing the view when the
// automatic drawing plane is on.
CUnitVector3d CInputPointFinder::GetDefaultPlaneNormal()
{
    if (m_pSketchCS == nullptr)
        return CUnitVector3d(0.0, 0.0, 1.0);
    if (!Preferences::GetAutoDrawingPlane())
        return m_pSketchCS->GetAxis(2);
    return m_pSketchCS->GetAxis(GetViewFacingAxis(m_pSketchCS, m_pView));
}

// The axis nearest the view direction if within about 10 degrees, else the third. A camera
// direction of about (0.1, 0.99, 0.1) gives 1; (0.6, 0.8, 0) reaches only 0.8 and gives 2.
int CInputPointFinder::GetViewFacingAxis(CSketchCS* pAxes, ISketchView* pView)
{
    const CUnitVector3d direction = pView != nullptr && pView->GetViewDefinition() != nullptr
                                        ? pView->GetViewDefinition()->GetCamera().GetDirection()
                                        : GetCameraDirection();
    int facing = 2;
    double largest = -1.0;
    for (int i = 0; i < 3; ++i)
    {
        const double c = std::fabs(MemoryAxis(pAxes, i).Dot(CVector3d(direction)));
        if (c > largest)
        {
            largest = c;
            facing = i;
        }
    }
    return largest > kFacingCosine ? facing : 2;
}

// Adjusts the distance of the point from the start, keeping its direction. True means only that
// the point now lies at the inference distance; it can also have moved when the result is false.
bool CInputPointFinder::SnapDistance(const CPoint3d& start, CPoint3d& point, CMotionConstraint* pConstraint)
{
    if (m_pSnapper != nullptr)
    {
        // A caller's snapper replaces both the inference distance and the rounding below.
        point = m_pSnapper->Snap(start, point, pConstraint, &m_pickHelper);
        return false;
    }
    const CUnitVector3d direction(start, point);
    if (m_inferenceDistance >= g_lengthTolerance)
    {
        const CPoint3d candidate(start, m_inferenceDistance, direction);
        // The inference distance is taken only if the point it gives is still near the cursor;
        // otherwise the length is rounded.
        if (TestPoint(candidate))
        {
            point = candidate;
            return true;
        }
    }
    const double length = start.Distance(point);
    // A length this small has no dependable direction, so the point collapses onto the start.
    if (length < g_lengthTolerance)
    {
        point = start;
        return false;
    }
    const double snap = CUnitsOptions::GetEffectiveSnapLength();
    // Rounds to the nearest multiple, halves upwards: length 7.3 with snap 0.5 gives floor(14.6 +
    // 0.5) = 15 steps, so 7.5. A length under half a step, such as 0.2, gives 0 and lands on the
    // start.
    point = CPoint3d(start, snap * std::floor(length / snap + 0.5), direction);
    return false;
}
