/*
 * Keeps an exact arc in step with the chain of straight edges that stands for it.
 * UpdateFromVertices carries moved end vertices into the arc, and PlaceVertices carries a changed
 * arc back to the vertices at equal angle steps. Chords run inside the circle, so a point on the
 * arc is generally not on the polygon; ProjectToPolygon bridges the two, and SetBulgePoint and
 * ResizeToPoint repeat their reshaping until the polygon itself meets the wanted point. CheckArc
 * compares the stored arc with its end vertices and its own axes, and can dissolve the curve when
 * they disagree.
 */
#include "model/topology/arccurve.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/algorithms/octree.h"
#include "model/components/component.h"
#include "model/entity/validitypass.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "model/undo/versionmap.h"

using namespace tavrel::geometry;

IMPLEMENT_SERIAL(CArcCurve, CCurve, VERSIONABLE_SCHEMA | 1)

namespace
{

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Reshaping repeats until the polygon meets the target; a bound keeps a shape that never quite
// converges from looping for ever (the last shape stays).
constexpr int kMaxReshapeSteps = 100;

} // namespace

CArcCurve::CArcCurve() = default;

CArcCurve::CArcCurve(const CPoint3d& centre, const CVector3d& xAxis, const CUnitVector3d& normal,
                     double startAngle, double endAngle)
    : m_arc(centre, xAxis, normal, startAngle, endAngle)
{
}

CArcCurve::CArcCurve(const CArcCurve& other) : CEntityInherit(other), m_arc(other.m_arc) {}

CArcCurve::~CArcCurve() = default;

void CArcCurve::SwapOwn(CArcCurve& other)
{
    std::swap(m_arc, other.m_arc);
}

void CArcCurve::Transform(const CTransformation& transform)
{
    // Recorded before the arc changes. Only the arc is transformed here; no vertex is moved.
    RecordChange(true);
    m_arc.Transform(transform);
}

bool CArcCurve::IsArcCurve() const
{
    return true;
}

bool CArcCurve::IsClosed(bool bWithSeam)
{
    return m_arc.IsClosed(bWithSeam);
}

CPlane CArcCurve::GetPlane() const
{
    return m_arc.m_plane;
}

CUnitVector3d CArcCurve::GetNormal()
{
    return m_arc.m_plane.GetNormal();
}

CCurve* CArcCurve::CreateEmptyCopy() const
{
    // Copies the centre, axes, normal and faceted flag, but neither the angles nor any edge.
    // UpdateAxes comes after all three parts of the frame are in place.
    auto* pCopy = new CArcCurve;
    pCopy->m_arc.m_centre = m_arc.m_centre;
    pCopy->m_arc.m_xAxis = m_arc.m_xAxis;
    pCopy->m_arc.m_yAxis = m_arc.m_yAxis;
    pCopy->m_arc.SetNormal(m_arc.GetNormal());
    pCopy->m_arc.UpdateAxes(false);
    pCopy->SetFaceted(IsFaceted());
    return pCopy;
}

double CArcCurve::GetLength()
{
    // Measures the exact arc, not the sum of the chords: radius 2 from 0 to pi/2 gives pi.
    if (m_arc.IsClosed(false))
        return m_arc.m_radius * kTwoPi;
    return (m_arc.m_endAngle - m_arc.m_startAngle) * m_arc.m_radius;
}

int CArcCurve::GetEdgeDirection(CEdge* pEdge)
{
    // The result is 1 for an edge that runs with growing angle, 2 for one that runs against it,
    // and 0 when an end is missing.
    if (pEdge == nullptr || pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
        return 0;
    double a1 = m_arc.GetAngleOfPoint(pEdge->GetStart()->GetPosition());
    double a2 = m_arc.GetAngleOfPoint(pEdge->GetEnd()->GetPosition());
    // An edge across the angle origin runs forwards from the larger angle to the smaller one.
    if (std::fabs(a1 - a2) > std::numbers::pi)
        return a1 > a2 ? 1 : 2;
    return a1 < a2 ? 1 : 2;
}

bool CArcCurve::IsPointOnCurve(const CPoint3d& point)
{
    // The negated comparison also rejects a distance that is not a number.
    if (!(m_arc.m_plane.DistanceTo(point) <= g_lengthTolerance))
        return false;
    if (!(std::fabs(point.Distance(m_arc.m_centre) - m_arc.m_radius) <= g_lengthTolerance))
        return false;
    double a = m_arc.GetAngleOfPoint(point);
    // A small slack in radians, so that rounding does not shut out the arc's own end points.
    double slack = g_lengthToleranceSquared;
    return m_arc.m_startAngle - slack <= a && a <= m_arc.m_endAngle + slack;
}

bool CArcCurve::IsTangentAt(CVertex* pVertex) const
{
    if (pVertex == nullptr || pVertex->CountEdges() < 2)
        return false;
    const CUnitVector3d n = m_arc.GetNormal();
    const CPoint3d& p = pVertex->GetPosition();
    // The tangent is the normal crossed with the radius direction. With the centre at the origin,
    // normal z and the vertex at (1, 0, 0), it is (0, 1, 0): an edge to (1, 5, 0) fits, and one to
    // (3, 0, 0) makes the result false.
    CUnitVector3d tangent(n.Cross(CVector3d(CUnitVector3d(m_arc.m_centre, p))));
    int counted = 0;
    for (int i = 0; i < pVertex->CountEdges(); ++i)
    {
        CEdge* pEdge = pVertex->GetEdge(i);
        if (pEdge == nullptr || pEdge->GetCurve() == this || pEdge->GetOtherVertex(pVertex) == nullptr)
            continue;
        CUnitVector3d d(p, pEdge->GetOtherVertex(pVertex)->GetPosition());
        // Both vectors have unit length, so this limits the sine of the edge's angle to the plane,
        // not a distance. Edges that leave the plane are ignored, and if no edge lies in it the
        // result is false.
        if (std::fabs(d.Dot(CVector3d(n))) < g_lengthTolerance)
        {
            if (!d.IsParallelTo(tangent))
                return false;
            ++counted;
        }
    }
    return counted > 0;
}

bool CArcCurve::AreFacesParallel()
{
    // A curve that is not a true arc gives false, while a true arc whose edges bear no faces gives
    // true.
    if (!IsTrueArc())
        return false;
    const CUnitVector3d n = m_arc.GetNormal();
    std::vector<CEdge*> edges;
    GetEdges(edges);
    for (CEdge* pEdge : edges)
    {
        CEnumFaceEdge faces(pEdge);
        CFace* pFace = nullptr;
        while (faces.Next(pFace))
            if (pFace != nullptr && !pFace->GetNormal().IsParallelTo(n))
                return false;
    }
    return true;
}

bool CArcCurve::ProjectToPolygon(const CPoint3d& point, CPoint3d& out)
{
    CPoint3d q = m_arc.m_plane.ProjectPoint(point);
    // The output is set even on failure, to the projection onto the arc's plane. At the centre
    // itself there is no direction to follow, so the result is false.
    out = q;
    if (q.IsEqual(m_arc.m_centre, g_lengthTolerance))
        return false;
    CRay3d ray(m_arc.m_centre, CUnitVector3d(m_arc.m_centre, q));
    std::vector<CVertex*> vertices;
    GetVertices(vertices);
    // Neighbouring entries are taken as the ends of one chord, so the list must be in chain order.
    // On a unit circle with vertices at 0, 90, 180 and 270 degrees, the arc point at 45 degrees
    // ends up at (0.5, 0.5).
    for (size_t i = 1; i < vertices.size(); ++i)
    {
        double t = 0.0;
        // Requiring t above 0 rejects a chord that passes through the centre. On an open arc, a
        // ray into the gap may meet no chord at all.
        if (ray.IntersectSegment(vertices[i - 1]->GetPosition(), vertices[i]->GetPosition(), t) && t > 0.0)
        {
            out = ray.GetPoint(t);
            return true;
        }
    }
    return false;
}

bool CArcCurve::GetPolygonPoint(double angle, CPoint3d& point)
{
    return ProjectToPolygon(m_arc.GetPointAtAngle(angle), point);
}

bool CArcCurve::GetMidPoint(CPoint3d& point)
{
    // A closed curve has no middle. For an open one the point lies on the polygon, not on the
    // exact arc.
    if (!IsTrueArc() || IsClosed(true))
        return false;
    return GetPolygonPoint(0.5 * (m_arc.m_startAngle + m_arc.m_endAngle), point);
}

bool CArcCurve::GetQuadrantPoints(CPoint3d& p1, CPoint3d& p2, CPoint3d& p3, CPoint3d& p4)
{
    if (!IsTrueArc() || !IsClosed(true))
        return false;
    std::vector<CVertex*> vertices;
    GetVertices(vertices);
    if (vertices.empty())
        return false;
    const CUnitVector3d n = m_arc.GetNormal();
    // Where the normal's x component is the largest, the vertices may hardly differ in x, so the
    // search for the first point goes by y instead.
    bool bByY = n.m_x > n.m_y && n.m_x > n.m_z;
    CPoint3d best = vertices.front()->GetPosition();
    for (size_t i = 1; i < vertices.size(); ++i)
    {
        const CPoint3d& p = vertices[i]->GetPosition();
        // The strict comparison keeps the earlier of two equal vertices.
        if (bByY ? p.m_y > best.m_y : p.m_x > best.m_x)
            best = p;
    }
    p1 = best;
    double a = m_arc.GetAngleOfPoint(best);
    const double quarter = 0.5 * std::numbers::pi;
    // The first point is a vertex, while the other three lie a quarter turn apart, carried onto
    // the chords. The result is false as soon as one of them meets no edge, even though p1 is
    // already set.
    return GetPolygonPoint(a + quarter, p2) && GetPolygonPoint(a + 2.0 * quarter, p3) &&
           GetPolygonPoint(a + 3.0 * quarter, p4);
}

// ---- reshaping

void CArcCurve::UpdateFromVertices(bool bAllowSeamless, bool bFollowStartRadius)
{
    // Refits the arc so that its x axis points at the start vertex and its angles count from
    // there: ends at 30 and 120 degrees become 0 and 90. Without edges or end vertices the arc
    // stays as it is.
    if (GetFirstEdge() == nullptr || GetLastEdge() == nullptr)
        return;
    CVertex* pStartVertex = GetStartVertex();
    CVertex* pEndVertex = GetEndVertex();
    if (pStartVertex == nullptr || pEndVertex == nullptr)
        return;
    CPoint3d s = pStartVertex->GetPosition();
    CPoint3d e = pEndVertex->GetPosition();
    // An elliptical arc is worked on as the circle it is an affine image of.
    CTransformation frame;
    bool bMapped = false;
    const CUnitVector3d n0 = m_arc.GetNormal();
    // The axes and the normal must span space, or the frame below could not be inverted.
    if (!IsTrueArc() &&
        std::fabs(m_arc.m_xAxis.Cross(m_arc.m_yAxis).Dot(CVector3d(n0))) >= g_lengthToleranceSquared)
    {
        const CVector3d x = m_arc.m_xAxis;
        const CVector3d y = m_arc.m_yAxis;
        // Read by rows, the columns are the x axis, the y axis and the normal. With the centre as
        // the shift, the frame carries the unit circle at the origin onto the ellipse, and its
        // inverse brings the arc and both end points back to that circle.
        const double m9[9] = {x.m_x, y.m_x, n0.m_x, x.m_y, y.m_y, n0.m_y, x.m_z, y.m_z, n0.m_z};
        const double t3[3] = {m_arc.m_centre.m_x, m_arc.m_centre.m_y, m_arc.m_centre.m_z};
        if (frame.SetComponents(m9, t3, 1.0))
        {
            CTransformation inverse = frame.GetInverse();
            m_arc.Transform(inverse);
            inverse.Transform(s);
            inverse.Transform(e);
            bMapped = true;
        }
    }
    RecordChange(true);
    // Either the radius follows the start vertex or only the direction does. With the centre at
    // the origin, radius 2 and the start vertex at (3, 0, 0), the x axis becomes (3, 0, 0) in the
    // first case and (2, 0, 0) in the second.
    if (bFollowStartRadius)
    {
        m_arc.m_xAxis = s - m_arc.m_centre;
    }
    else
    {
        CUnitVector3d x(m_arc.m_centre, s);
        if (x.IsNonZero())
        {
            m_arc.m_xAxis = CVector3d(x) * m_arc.m_radius;
            CUnitVector3d y(CrossProduct(m_arc.GetNormal(), x));
            // Tilts the plane so that it holds the new x axis when the start vertex has left it.
            // If the axis runs along the old normal, the cross products vanish and the old normal
            // stays.
            CUnitVector3d normal(CrossProduct(x, y));
            if (normal.IsNonZero())
                m_arc.SetNormal(normal);
        }
    }
    // Must precede the angle of the end point, which is measured from the new x axis.
    m_arc.UpdateAxes(true);
    m_arc.m_startAngle = 0.0;
    // When one vertex is both start and end, its angle cannot tell a full turn from none, so the
    // end angle is set outright. It is 0 only if the caller allows that and no third edge meets
    // the vertex.
    if (pStartVertex == pEndVertex)
        m_arc.m_endAngle = bAllowSeamless && pStartVertex->CountEdges() == 2 ? 0.0 : kTwoPi;
    else
        m_arc.m_endAngle = m_arc.GetAngleOfPoint(e);
    // Only the arc needs mapping back, since s and e are local copies.
    if (bMapped)
        m_arc.Transform(frame);
}

void CArcCurve::CopyArcFrom(const CArc3d& arc)
{
    m_arc = arc;
}

void CArcCurve::PlaceVertices(const std::vector<CVertex*>& vertices, double start, double sweep, size_t first,
                              size_t last)
{
    size_t n = vertices.size();
    // Fewer than two vertices would make the divisor zero. The test also covers an empty list, for
    // which ResizeToPoint passes a last index that has wrapped around.
    if (n < 2)
        return;
    // The step depends on the whole list, not on the range, so leaving out the ends does not shift
    // the rest. With five vertices and a sweep of pi from 0, index 1 lands at pi/4.
    for (size_t i = first; i <= last && i < n; ++i)
        vertices[i]->SetPosition(
            m_arc.GetPointAtAngle(start + static_cast<double>(i) * sweep / static_cast<double>(n - 1)));
}

void CArcCurve::MoveVertex(CVertex* pVertex, const CPoint3d& oldPosition, const CPoint3d& newPosition)
{
    // The ends of an open arc are left to the base class; the code below handles inner vertices
    // and closed curves.
    if (!IsClosed(true) && (pVertex == GetStartVertex() || pVertex == GetEndVertex()))
    {
        CCurve::MoveVertex(pVertex, oldPosition, newPosition);
        return;
    }
    KV_ASSERT(IsTrueArc());
    std::vector<CVertex*> vertices;
    GetVertices(vertices);
    size_t n = vertices.size();
    if (n < 2)
        return;
    if (!IsClosed(true))
    {
        RecordChange(true);
        // The arc is rebuilt from the first vertex, the new position and the last vertex. All
        // vertices are then spread evenly, so the dragged one may come to rest beside the new
        // position.
        CopyArcFrom(CArc3d(vertices.front()->GetPosition(), newPosition, vertices.back()->GetPosition()));
        PlaceVertices(vertices, m_arc.m_startAngle, m_arc.m_endAngle - m_arc.m_startAngle, 0, n - 1);
        return;
    }
    CVector3d offset = newPosition - m_arc.m_centre;
    double r = offset.LengthSquared() > g_zeroLengthSquared ? offset.Length() : 0.0;
    // A circle keeps its centre and takes its radius from the new position, so a position at the
    // centre is refused.
    if (r < g_lengthTolerance)
        return;
    RecordChange(true);
    // Scaling keeps the axis direction: from radius 2 to a distance of 3 the factor is 1.5.
    m_arc.m_xAxis = m_arc.m_xAxis * (r / m_arc.m_radius);
    m_arc.UpdateAxes(true);
    PlaceVertices(vertices, m_arc.m_startAngle, kTwoPi, 0, n - 1);
}

void CArcCurve::SetBulgePoint(const CPoint3d& point)
{
    RecordChange(true);
    std::vector<CVertex*> vertices;
    GetVertices(vertices);
    size_t n = vertices.size();
    // Without an inner vertex there is nothing that could form the bulge.
    if (n <= 2)
        return;
    const CPoint3d s = vertices.front()->GetPosition();
    const CPoint3d e = vertices.back()->GetPosition();
    // The direction is fixed from the arc as it was, before the loop replaces it, so the bulge
    // moves only along the original middle.
    CRay3d middle(
        m_arc.m_centre,
        CUnitVector3d(m_arc.m_centre, m_arc.GetPointAtAngle(0.5 * (m_arc.m_startAngle + m_arc.m_endAngle))));
    const CPoint3d q0 = middle.ProjectPoint(point);
    CPoint3d q = q0;
    for (int step = 0; step < kMaxReshapeSteps; ++step)
    {
        CopyArcFrom(CArc3d(s, q, e));
        // Indices 1 to n - 2 leave both end vertices in place, which keeps s and e valid for every
        // pass.
        PlaceVertices(vertices, m_arc.m_startAngle, m_arc.m_endAngle - m_arc.m_startAngle, 1, n - 2);
        CPoint3d m;
        if (!ProjectToPolygon(q, m))
        {
            KV_ASSERT(0);
            return;
        }
        if (q0.IsEqual(m, g_lengthTolerance))
            return;
        // Adds what the polygon missed to the trial point. If 10 is wanted and the chord reaches
        // only 9.8, the next arc is drawn through 10.2.
        q = q + (q0 - m);
    }
}

void CArcCurve::ResizeToPoint(const CPoint3d& direction, const CPoint3d& target)
{
    KV_ASSERT(IsTrueArc());
    KV_ASSERT(IsClosed(true));
    CPoint3d p = m_arc.m_plane.ProjectPoint(target);
    // A target over the centre would give a radius of zero.
    if (p.Distance(m_arc.m_centre) < g_lengthTolerance)
        return;
    RecordChange(true);
    std::vector<CVertex*> vertices;
    GetVertices(vertices);
    CRay3d towards(m_arc.m_centre, CUnitVector3d(m_arc.m_centre, direction));
    const CPoint3d q0 = towards.ProjectPoint(p);
    CPoint3d q = q0;
    // Taken before the loop, because each pass overwrites the x axis and only its length may
    // change.
    const CUnitVector3d u(m_arc.m_xAxis);
    for (int step = 0; step < kMaxReshapeSteps; ++step)
    {
        m_arc.m_xAxis = CVector3d(u) * m_arc.m_centre.Distance(q);
        m_arc.UpdateAxes(true);
        PlaceVertices(vertices, m_arc.m_startAngle, kTwoPi, 0, vertices.size() - 1);
        CPoint3d m;
        if (!ProjectToPolygon(q, m))
        {
            KV_ASSERT(0);
            // Unlike SetBulgePoint, a failed projection does not end the work here: the trial
            // point itself stands in for the polygon point.
            m = m_arc.m_plane.ProjectPoint(q);
        }
        if (q0.IsEqual(m, g_lengthTolerance))
            return;
        // Take four vertices from 0 degrees, a direction of 45 degrees and a wanted distance of 1.
        // Radius 1 puts the chord at 0.707, so the next radius is 1.293 and the chord reaches
        // 0.914, closing in on a radius of 1.414.
        q = q + (q0 - m);
    }
}

CArcCurve* CArcCurve::CreatePartialArc(double a0, double a1, int nSegments, CComponent* pComponent,
                                       COctree& octree)
{
    const CPoint3d p0 = m_arc.GetPointAtAngle(a0);
    const CPoint3d p1 = m_arc.GetPointAtAngle(a1);
    // A full turn also has coinciding ends, so it gives null as well. Nothing has been allocated
    // up to here.
    if (p0.IsEqual(p1, g_lengthTolerance) || nSegments < 1)
        return nullptr;
    // The piece's x axis points at p0, so its own angles start at 0: a piece from 1.0 to 2.5
    // becomes 0 to 1.5.
    auto* pPiece = new CArcCurve(m_arc.m_centre, p0 - m_arc.m_centre, m_arc.GetNormal(), 0.0, a1 - a0);
    CVertex* pPrevious = octree.FindOrInsert(p0);
    CEdge* pTemplate = GetFirstEdge();
    for (int i = 1; i <= nSegments; ++i)
    {
        // Each angle is worked out from i instead of adding up steps, so rounding does not build
        // up towards a1.
        CVertex* pVertex = octree.FindOrInsert(m_arc.GetPointAtAngle(a0 + (a1 - a0) * i / nSegments));
        // The octree can return the same vertex for two close points. That step is skipped to
        // avoid an edge without length, and the next edge starts from the same vertex.
        if (pVertex == pPrevious)
            continue;
        auto* pEdge = new CEdge(pPrevious, pVertex, false);
        if (pTemplate != nullptr)
            pEdge->CopyPropertiesFrom(pTemplate);
        if (pComponent != nullptr)
            pComponent->AddEntity(pEdge);
        pEdge->SetCurve(pPiece);
        // The first edge is set once and the last edge on every step, so the chain ends are right
        // even when steps were skipped.
        if (pPiece->GetFirstEdge() == nullptr)
            pPiece->SetFirstEdge(pEdge);
        pPiece->SetLastEdge(pEdge);
        pPrevious = pVertex;
    }
    return pPiece;
}

// ---- persistence

void CArcCurve::AlignPlaneWithAxes()
{
    // Makes the plane's normal agree with x cross y by turning the plane and leaving both axes
    // alone. With axes along x and y and a normal of -z, the product is -1 and the normal becomes
    // +z.
    if (m_arc.m_xAxis.Cross(m_arc.m_yAxis).Dot(CVector3d(m_arc.GetNormal())) < 0.0)
        m_arc.m_plane.Reverse();
}

void CArcCurve::Serialize(CArchive& ar)
{
    CCurve::Serialize(ar);
    // The y axis is written in every case, but is read only from class version 1 on.
    bool bWithYAxis = ar.IsStoring() || CVersionMap::GetClassVersion(RUNTIME_CLASS(CArcCurve)) > 0;
    SerializeArc3d(ar, m_arc, bWithYAxis);
    AlignPlaneWithAxes();
}

// ---- validity

int CArcCurve::CheckValidity(int mode, CValidityStatusMap* pStatuses)
{
    int status = 0;
    // A settled status is returned at once, so CheckArc does not run again for this entity.
    if (IsCheckSettled(pStatuses, status))
        return status;
    return CheckGuarded(pStatuses, [&] { return CheckArc(mode, pStatuses); });
}

int CArcCurve::CheckArc(int mode, CValidityStatusMap* pStatuses)
{
    // The curve's checks first, run here for what they say besides their status: whether a repair
    // dissolved the curve.
    bool bGone = false;
    int status = CCurve::CheckBases(mode, pStatuses);
    if (status == 0)
        status = CheckCurve(mode, pStatuses, bGone);
    if (status != 0)
        return SetValidityStatus(this, status, pStatuses);
    // A repair of the curve part may have erased the curve.
    if (bGone || mode == 2 || GetFirstEdge() == nullptr || CUndoManager::IsEntityDeleted(this))
        return 0;
    const CLazyEntityDescription description(this);
    bool bProblem = false;
    auto report = [&](UINT nMessage)
    {
        AppendToMessageLog(nMessage, static_cast<LPCTSTR>(description));
        bProblem = true;
    };
    CPoint3d a;
    CPoint3d b;
    CVertex* pStart = GetStartVertex();
    CVertex* pEnd = GetEndVertex();
    // The polygon at the arc's start and end angles must meet the end vertices. If either point
    // cannot be found, this comparison is skipped.
    if (pStart != nullptr && pEnd != nullptr && GetPolygonPoint(m_arc.m_startAngle, a) &&
        GetPolygonPoint(m_arc.m_endAngle, b) &&
        (!pStart->GetPosition().IsEqual(a, g_lengthTolerance) ||
         !pEnd->GetPosition().IsEqual(b, g_lengthTolerance)))
        report(20832u);
    // Written as a negated comparison so that a length that is not a number is reported too.
    if (!(std::fabs(m_arc.m_xAxis.Length() - m_arc.m_radius) < g_lengthTolerance))
        report(20363u);
    CPlane fromAxes(m_arc.m_centre, CUnitVector3d(m_arc.m_xAxis.Cross(m_arc.m_yAxis)));
    if (!fromAxes.IsEqual(m_arc.m_plane, false, g_lengthTolerance))
        report(20364u);
    if (!bProblem)
        return 0;
    // Reached only after all three checks, so every problem is logged before the repair is
    // decided. An accepted repair dissolves the curve and counts as status 0, and nothing here
    // uses the curve afterwards; otherwise the status is 1.
    if (ReportValidityFix(this, mode))
    {
        Dissolve();
        return 0;
    }
    return SetValidityStatus(this, 1, pStatuses);
}
