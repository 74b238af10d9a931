// The finder's lock: a tool holds the inference to a line or a plane, and every point the finder
// answers then lies on it, either where the lock meets picked geometry or projected onto it.
#include <cmath>

#include "foundation/cexception.h"
#include "geometry/tolerance.h"
#include "model/components/sketchcs.h"
#include "tools/inference/inputpointfinder.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;

namespace
{

// About the cosine of 10 degrees: IsAxisAligned takes a direction within that angle of an axis as
// aligned, while ParallelAxis asks IsParallelTo instead.
constexpr double kAlignedCosine = 0.9848;

// Drawing axis i (0..2), or the world axis of that index when there are no drawing axes, so
// callers may pass null.
CUnitVector3d LockAxis(const CSketchCS* pAxes, int i)
{
    if (pAxes != nullptr)
        return pAxes->GetAxis(i);
    return CUnitVector3d(i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0);
}

// The first drawing axis (0..2) the direction runs along either way, or -1.
int ParallelAxis(const CSketchCS* pAxes, const CUnitVector3d& direction)
{
    for (int i = 0; i < 3; ++i)
        if (direction.IsParallelTo(LockAxis(pAxes, i)))
            return i;
    return -1;
}

// The point of the line nearest the pick ray's line; the line's origin when they run parallel.
CPoint3d NearestToRay(const CRay3d& line, const CRay3d& pickRay)
{
    CPoint3d onLine, onRay;
    if (!line.GetClosestPoints(pickRay, onLine, onRay))
        return line.GetOrigin();
    return onLine;
}

} // namespace

// Replaces the lock with one derived from the point and returns whether that gave a line or a
// plane. The sources are tried in order: the point's own line direction, the direction to the
// previous point if it runs along a drawing axis, then whatever the point's type offers. On false
// the earlier lock is gone too, because the mode is reset before anything is tried.
bool CInputPointFinder::LockInference(const CInputPointPtr& point, const CInputPointPtr& previous)
{
    const CPoint3d position = point->GetPosition();
    m_lockPoint = position;
    m_lockMode = CInputPointConstrained::kLockNone;
    m_lockSourceType = point->GetType();
    m_lockCode = kInferenceNone;
    auto lockLine = [this](const CPoint3d& through, const CUnitVector3d& direction)
    {
        m_lockDirection = direction;
        m_lockLine = CRay3d(through, direction);
        m_lockMode = CInputPointConstrained::kLockLine;
    };

    const CSketchCS* pAxes = m_pSketchCS != nullptr ? m_pSketchCS : GetDrawingAxes();
    int axisIndex = -1;
    CUnitVector3d toPrevious(0.0, 0.0, 0.0);
    // Coincident points give no direction, so they are kept out before the unit vector is built.
    if (!previous.IsNull() && !position.IsEqual(previous->GetPosition(), g_lengthTolerance))
    {
        const CUnitVector3d lineDir(position, previous->GetPosition());
        if (!lineDir.IsValid())
            AfxAssertFailedLine("tools/inputpointfinder", __LINE__, "lineDir.IsValid()");
        toPrevious = lineDir;
        axisIndex = ParallelAxis(pAxes, lineDir);
    }

    if (point->ProvidesLineDir())
    {
        lockLine(position, point->GetLineDir());
    }
    else if (axisIndex >= 0)
    {
        // The line keeps the measured direction towards the previous point, which may run against
        // the axis. The lock point moves to the previous point, and the code is the 1-based axis,
        // as in LockToAxis: axis index 1 gives code 2.
        lockLine(position, toPrevious);
        m_lockPoint = previous->GetPosition();
        m_lockCode = axisIndex + 1;
    }
    else
    {
        switch (point->GetType())
        {
        case kInputPointOnFace:
        case kInputPointOnSectionPlane:
            // For a plane lock the direction field holds the plane's normal, not a direction of
            // travel.
            m_lockDirection = point->m_normal;
            m_lockPlane = CPlane(m_lockPoint, m_lockDirection);
            m_lockMode = CInputPointConstrained::kLockPlane;
            break;
        case kInputPointOnAxis:
        {
            auto* pOnAxis = static_cast<CInputPointOnAxis*>(point.Get());
            lockLine(position, pOnAxis->m_axisRay.GetDirection());
            if (!previous.IsNull())
                m_lockPoint = previous->GetPosition();
            m_lockCode = pOnAxis->m_directionCode;
            break;
        }
        case kInputPointFromPoint:
        {
            const CPoint3d reference = static_cast<CInputPointFromPoint*>(point.Get())->m_reference;
            // The position may coincide with its reference; the direction is then invalid and the
            // point gives no lock.
            const CUnitVector3d toReference(position, reference);
            const int axis = toReference.IsValid() ? ParallelAxis(pAxes, toReference) : -1;
            if (axis >= 0)
            {
                m_lockPoint = reference;
                // Takes the axis itself through the reference rather than the measured direction,
                // so the lock is exactly axial even if the position is slightly off it.
                lockLine(reference, LockAxis(pAxes, axis));
            }
            break;
        }
        default:
            break;
        }
    }
    // Relies on the line and plane modes having values below kLockNone.
    return m_lockMode < CInputPointConstrained::kLockNone;
}

// Without a previous point the axis test on the connecting direction drops out; only the point's
// own direction or type can give a lock.
bool CInputPointFinder::LockInference(const CInputPointPtr& point)
{
    return LockInference(point, CInputPointPtr());
}

// Locks to the line through the point along a drawing axis. The axis is 1-based here, unlike the
// 0-based index LockAxis takes; any other value asserts and locks along world z.
bool CInputPointFinder::LockToAxis(const CInputPointPtr& point, int axis)
{
    m_lockPoint = point->GetPosition();
    m_lockSourceType = point->GetType();
    const CSketchCS* pAxes = m_pSketchCS != nullptr ? m_pSketchCS : GetDrawingAxes();
    if (axis >= 1 && axis <= 3)
    {
        m_lockDirection = LockAxis(pAxes, axis - 1);
    }
    else
    {
        AfxAssertFailedLine("tools/inputpointfinder", __LINE__, "0");
        m_lockDirection = CUnitVector3d(0.0, 0.0, 1.0);
    }
    m_lockLine = CRay3d(m_lockPoint, m_lockDirection);
    m_lockCode = axis;
    m_lockMode = CInputPointConstrained::kLockLine;
    return true;
}

// No input point stands behind this lock, so it is recorded as coming from a plain position
// without an inference code.
void CInputPointFinder::LockToLine(const CRay3d& line)
{
    m_lockPoint = line.GetOrigin();
    m_lockDirection = line.GetDirection();
    m_lockLine = line;
    m_lockCode = kInferenceNone;
    m_lockSourceType = kInputPointPosition;
    m_lockMode = CInputPointConstrained::kLockLine;
}

void CInputPointFinder::LockToPlane(const CPlane& plane, const CPoint3d& point)
{
    m_lockPoint = point;
    m_lockDirection = plane.GetNormal();
    m_lockPlane = plane;
    m_lockCode = kInferenceNone;
    m_lockMode = CInputPointConstrained::kLockPlane;
    m_lockSourceType = kInputPointPosition;
}

// Only the mode is reset. The lock point, line, plane and code keep their old values, so read them
// only after checking the mode.
void CInputPointFinder::Unlock()
{
    m_lockMode = CInputPointConstrained::kLockNone;
}

bool CInputPointFinder::AcceptPoint(const CInputPointPtr& point)
{
    const CPoint3d position = point->GetPosition();
    return TestPoint(position) && IsOnLock(position);
}

// Adds the current lock's data to a point already on the lock. The lock searches pass dof 1 for a
// crossing with a line, 2 for one with a plane, and ConstrainedAtCursor passes 3 when only the
// cursor decides.
CInputPointPtr CInputPointFinder::MakeConstrainedPoint(const CPoint3d& position, const CPoint3d& reference,
                                                       int dof, int type)
{
    return CInputPointPtr(CInputPointConstrained::Create(position, m_lockPoint, m_lockDirection, m_lockMode,
                                                         m_lockSourceType, reference, dof, type, m_lockCode));
}

// The absolute value accepts both senses of an axis. A direction 8 degrees off gives 0.990 and
// passes; one 12 degrees off gives 0.978 and fails.
bool CInputPointFinder::IsAxisAligned(const CUnitVector3d& direction)
{
    const CSketchCS* pAxes = m_pSketchCS != nullptr ? m_pSketchCS : GetDrawingAxes();
    for (int i = 0; i < 3; ++i)
        if (std::fabs(LockAxis(pAxes, i).Dot(CVector3d(direction))) > kAlignedCosine)
            return true;
    return false;
}

// Null means either that there is no lock or that no candidate meets it.
CInputPointPtr CInputPointFinder::LockedSearch()
{
    if (m_lockMode == CInputPointConstrained::kLockLine)
        return SearchAlongLockLine();
    if (m_lockMode == CInputPointConstrained::kLockPlane)
        return SearchOnLockPlane();
    return CInputPointPtr();
}

// Finds where the lock line meets this search's candidates. Lines are tried first, and planes only
// when no line really crosses the lock.
CInputPointPtr CInputPointFinder::SearchAlongLockLine()
{
    const CInferenceLine* pBest = nullptr;
    double bestGap = 1e30;
    CPoint3d onLock;
    for (const CInferenceLine& candidate : m_lines)
    {
        // Generated inference lines are no geometry to meet. A line through the lock point would
        // only give back that point, and a parallel one has no single crossing.
        if (candidate.kind == kInputPointOnAxis || m_lockPoint.IsOn(candidate.line) ||
            candidate.line.GetDirection().IsParallelTo(m_lockDirection))
            continue;
        CPoint3d a, b;
        if (!m_lockLine.GetClosestPoints(candidate.line, a, b))
            continue;
        const double gap = a.Distance(b);
        if (gap < bestGap)
        {
            bestGap = gap;
            pBest = &candidate;
            onLock = a;
        }
    }
    // The smallest gap alone is not enough: two skew lines also have closest points, so the gap
    // must be within tolerance to count as a crossing. The reference is the spot on the candidate
    // nearest the pick ray, which can be far from the crossing.
    if (pBest != nullptr && bestGap < g_lengthTolerance)
        return MakeConstrainedPoint(onLock, NearestToRay(pBest->line, m_pickRay), 1, 0);

    // Unlike the lines, planes are not compared: the first in list order that the lock line
    // properly crosses is taken. Planes through the lock point or parallel to the lock line are
    // passed over.
    for (const CInferencePlane& candidate : m_planes)
    {
        if (m_lockPoint.IsOn(candidate.plane) ||
            m_lockDirection.IsPerpendicularTo(candidate.plane.GetNormal()))
            continue;
        CPoint3d hit;
        if (!candidate.plane.Intersect(m_lockLine, hit))
            continue;
        CPoint3d underCursor;
        // A pick ray that misses the plane leaves no spot under the cursor, so the crossing
        // doubles as the reference.
        if (!candidate.plane.Intersect(m_pickRay, underCursor))
            underCursor = hit;
        return MakeConstrainedPoint(hit, underCursor, 2, 0);
    }
    return CInputPointPtr();
}

// Takes the first candidate that meets the lock plane, lines before planes, so the order of the
// candidate lists decides.
CInputPointPtr CInputPointFinder::SearchOnLockPlane()
{
    for (const CInferenceLine& candidate : m_lines)
    {
        CPoint3d hit;
        if (candidate.kind == kInputPointOnAxis || !m_lockPlane.Intersect(candidate.line, hit))
            continue;
        return MakeConstrainedPoint(hit, NearestToRay(candidate.line, m_pickRay), 1, 0);
    }
    for (const CInferencePlane& candidate : m_planes)
    {
        // Two planes meet in a line that lies in the lock plane, so its point nearest the pick ray
        // satisfies the lock and follows the cursor.
        CRay3d meeting;
        if (!candidate.plane.Intersect(m_lockPlane, meeting))
            continue;
        const CPoint3d onLock = NearestToRay(meeting, m_pickRay);
        CPoint3d underCursor;
        if (!candidate.plane.Intersect(m_pickRay, underCursor))
            underCursor = onLock;
        return MakeConstrainedPoint(onLock, underCursor, 2, 0);
    }
    return CInputPointPtr();
}

// The point of the lock under the cursor, without regard to the candidates. It is null without a
// lock, and also when the pick ray does not meet the lock plane.
CInputPointPtr CInputPointFinder::ConstrainedAtCursor()
{
    if (m_lockMode == CInputPointConstrained::kLockLine)
    {
        CPoint3d onLock, onRay;
        // A lock line along the pick ray has no point nearest the cursor: the lock's own point stands.
        if (!m_lockLine.GetClosestPoints(m_pickRay, onLock, onRay))
            return MakeConstrainedPoint(m_lockPoint, m_lockPoint, 3, 0);
        return MakeConstrainedPoint(onLock, onRay, 3, 0);
    }
    if (m_lockMode == CInputPointConstrained::kLockPlane)
    {
        CPoint3d hit;
        if (!m_lockPlane.Intersect(m_pickRay, hit))
            return CInputPointPtr();
        return MakeConstrainedPoint(hit, hit, 3, 0);
    }
    return CInputPointPtr();
}

// Without a lock the same point object comes back. With one a new point is made that keeps the
// degrees of freedom and type of the old, whose position becomes the reference.
CInputPointPtr CInputPointFinder::ProjectToLock(const CInputPointPtr& point)
{
    if (m_lockMode != CInputPointConstrained::kLockLine && m_lockMode != CInputPointConstrained::kLockPlane)
        return point;
    const CPoint3d position = point->GetPosition();
    const CPoint3d projected = m_lockMode == CInputPointConstrained::kLockLine
                                   ? m_lockLine.ProjectPoint(position)
                                   : m_lockPlane.ProjectPoint(position);
    return MakeConstrainedPoint(projected, position, point->GetDegreesOfFreedom(), point->GetType());
}
