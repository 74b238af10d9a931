/*
 * Builds and measures circles, ellipses and arcs in space from a centre, two axis vectors and a
 * plane. UpdateAxes keeps these in step by deriving the radius from the x axis and putting the
 * plane through the centre, so Set, SetFromThreePoints and Transform end with it. For an ellipse,
 * the angle and closest-point queries go through MapToUnitCircle and work in the space where it is
 * a unit circle. An arc adds two angles, counted from the x axis about the normal.
 */
#include "geometry/circle3d.h"

#include <cmath>
#include <numbers>

#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"

namespace tavrel::geometry
{

namespace
{

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Angles are wrapped into [−kAngleSlack, 2π + kAngleSlack]; the squared length tolerance's value.
constexpr double kAngleSlack = 1e-6;
// The normal·(x × y) below which the axes do not span the plane.
constexpr double kFlatAxes = 1e-6;
// The radius of the circle that stands in for a straight arc through collinear points.
constexpr double kStraightRadius = 1e9;

// Values already within the slack come back unchanged, so an end angle of 2π stays 2π and is not
// folded to 0. Beyond it, fmod keeps the sign of a, which is why negatives get a turn added: -π/2
// becomes 3π/2.
double WrapAngle(double a)
{
    if (!std::isfinite(a))
        return a;
    if (a < -kAngleSlack || a > kTwoPi + kAngleSlack)
    {
        a = std::fmod(a, kTwoPi);
        if (a < -kAngleSlack)
            a += kTwoPi;
    }
    return a;
}

} // namespace

CCircle3d::CCircle3d() : m_radius(0.0) {}

CCircle3d::CCircle3d(const CPoint3d& centre, const CVector3d& xAxis, const CUnitVector3d& normal)
    : m_radius(0.0)
{
    Set(centre, xAxis, normal);
}

CCircle3d::CCircle3d(const CPoint3d& p1, const CPoint3d& p2, const CPoint3d& p3) : m_radius(0.0)
{
    const CUnitVector3d u(p2 - p1), v(p3 - p1);
    if (u.IsNonZero() && v.IsNonZero() && CUnitVector3d(CrossProduct(u, v)).IsNonZero() &&
        SetFromThreePoints(p1, p2, p3))
        return;

    // Coincident or collinear points: a circle so large that its arc between the two outer points is
    // straight within any practical tolerance.
    *this = CCircle3d();
    // The reset above drops the plane that a failed SetFromThreePoints has already stored. The
    // squared distances then pick the farthest pair: for points at x = 0, 10 and 4 they are 100,
    // 16 and 36, so p1 and p2 are the ends.
    const double d12 = p1.DistanceSquared(p2), d13 = p1.DistanceSquared(p3), d23 = p2.DistanceSquared(p3);
    CPoint3d a = p2, b = p3;
    if (d12 > d13 && d12 > d23)
    {
        a = p1;
        b = p2;
    }
    else if (d13 > d23)
    {
        a = p1;
        b = p3;
    }
    const CPoint3d m(0.5, a, 0.5, b);
    const CUnitVector3d dir(a, b);
    const CVector3d across = CVector3d(0.0, 0.0, 1.0).Cross(dir);
    CUnitVector3d normal(0.0, 1.0, 0.0);
    // For a chord along z the cross product vanishes, and the y direction set above, which is
    // perpendicular to z, stays the normal.
    if (CUnitVector3d(across).IsNonZero())
        normal = CUnitVector3d(CVector3d(dir).Cross(across));
    m_plane = CPlane(a, normal);
    // A chord of length L bulges from the straight line by about L² / (8 · 1e9), so a length of
    // 1000 gives 0.000125.
    m_centre = m + kStraightRadius * CrossProduct(normal, dir);
    m_xAxis = a - m_centre;
    UpdateAxes(true);
}

void CCircle3d::Set(const CPoint3d& centre, const CVector3d& xAxis, const CUnitVector3d& normal)
{
    m_centre = centre;
    m_xAxis = xAxis;
    m_plane = CPlane(centre, normal);
    UpdateAxes(true);
}

// The centre is where the planes that halve p1-p2 and p2-p3 at right angles cross the plane of the
// points. The x axis runs to p1, which puts p1 at angle 0. On false, only m_plane has changed.
bool CCircle3d::SetFromThreePoints(const CPoint3d& p1, const CPoint3d& p2, const CPoint3d& p3)
{
    m_plane = CPlane(p1, p2, p3);
    const CPlane bisector12(CPoint3d(0.5, p1, 0.5, p2), CUnitVector3d(p1, p2));
    const CPlane bisector23(CPoint3d(0.5, p2, 0.5, p3), CUnitVector3d(p2, p3));
    CRay3d axis;
    if (!bisector12.Intersect(bisector23, axis))
        return false;
    CPoint3d centre;
    if (!axis.Intersect(m_plane, centre))
        return false;
    m_centre = centre;
    m_xAxis = p1 - centre;
    UpdateAxes(true);
    return true;
}

// Pass true after a change of x axis or normal: y becomes normal × x, equal in length to x only if
// the two are perpendicular. Pass false to keep an ellipse's own y axis.
void CCircle3d::UpdateAxes(bool setYAxis)
{
    m_radius = m_xAxis.Length();
    const CUnitVector3d normal = m_plane.GetNormal();
    m_plane = CPlane(m_centre, normal);
    if (setYAxis)
        m_yAxis = CrossProduct(normal, m_xAxis);
}

void CCircle3d::SetNormal(const CUnitVector3d& normal)
{
    m_plane.Set(normal.m_x, normal.m_y, normal.m_z, m_plane.m_d);
}

void CCircle3d::SetNormal(const CVector3d& normal)
{
    m_plane.Set(normal.m_x, normal.m_y, normal.m_z, m_plane.m_d);
}

bool CCircle3d::SetRadius(double r)
{
    // A circle without axes has no shape to scale.
    if (std::fabs(r) < g_lengthTolerance || m_radius == 0.0)
        return false;
    // One factor scales both axes, so an ellipse keeps its proportions: axes 2 and 1 with r = 5
    // become 5 and 2.5.
    const double f = r / m_radius;
    m_xAxis *= f;
    m_yAxis *= f;
    m_radius = r;
    return true;
}

CPoint3d CCircle3d::GetPointAtAngle(double a) const
{
    a = WrapAngle(a);
    return m_centre + CVector3d(std::cos(a), m_xAxis, std::sin(a), m_yAxis);
}

// False also covers a true circle, which needs no map; callers then work on the circle as it is.
bool CCircle3d::MapToUnitCircle(CTransformation& M) const
{
    // The affine map taking the unit axes to x, y and the normal, and the origin to the centre.
    if (IsCircular())
        return false;
    const CUnitVector3d n = m_plane.GetNormal();
    // This product is the determinant of the matrix built below, so a value near 0 would leave no
    // usable inverse. The negated test turns NaN away as well.
    if (!(std::fabs(n.Dot(m_xAxis.Cross(m_yAxis))) >= kFlatAxes))
        return false;
    const double m9[9] = {m_xAxis.m_x, m_yAxis.m_x, n.m_x,       m_xAxis.m_y, m_yAxis.m_y,
                          n.m_y,       m_xAxis.m_z, m_yAxis.m_z, n.m_z};
    const double t3[3] = {m_centre.m_x, m_centre.m_y, m_centre.m_z};
    M.SetComponents(m9, t3, 1.0);
    return true;
}

// For an ellipse the result is the parameter GetPointAtAngle takes, not the visible angle. With
// axes 2 and 1, the point (1.414, 0.707) maps to (0.707, 0.707) and gives π/4, though it is seen
// at about 0.46.
double CCircle3d::GetAngleOfPoint(const CPoint3d& p) const
{
    CCircle3d c = *this;
    CPoint3d q = p;
    CTransformation M;
    if (MapToUnitCircle(M))
    {
        const CTransformation inverse = M.GetInverse();
        c.Transform(inverse);
        inverse.Transform(q);
    }
    q = c.m_plane.ProjectPoint(q);
    const CUnitVector3d u(q - c.m_centre);
    const double angle = std::atan2(c.m_plane.GetNormal().Dot(c.m_xAxis.Cross(u)), c.m_xAxis.Dot(u));
    if (!std::isfinite(angle))
        return 0.0;
    return WrapAngle(angle);
}

CPoint3d CCircle3d::GetClosestPoint(const CPoint3d& p) const
{
    CTransformation M;
    if (!MapToUnitCircle(M))
        return CPoint3d(m_centre, m_radius, CUnitVector3d(p - m_centre));
    const CTransformation inverse = M.GetInverse();
    CCircle3d c = *this;
    c.Transform(inverse);
    CPoint3d q = p;
    inverse.Transform(q);
    CPoint3d closest(c.m_centre, c.m_radius, CUnitVector3d(q - c.m_centre));
    M.Transform(closest);
    return closest;
}

bool CCircle3d::IsCircular() const
{
    const double t = g_lengthTolerance;
    if (!(std::fabs(m_xAxis.Length() - m_yAxis.Length()) < t))
        return false;
    const CUnitVector3d x(m_xAxis), y(m_yAxis);
    if (!(std::fabs(x.Dot(y)) < t))
        return false;
    return CUnitVector3d(m_xAxis.Cross(m_yAxis)).IsParallelTo(m_plane.GetNormal());
}

bool CCircle3d::IsEqual(const CCircle3d& other) const
{
    const double t = g_lengthTolerance;
    return m_centre.IsEqual(other.m_centre, t) && m_plane.IsEqual(other.m_plane, false, t) &&
           std::fabs(m_radius - other.m_radius) < t;
}

bool CCircle3d::IsValid() const
{
    if (!m_centre.IsValid() || !m_xAxis.IsValid() || !m_plane.IsValid() || !m_yAxis.IsValid() ||
        !std::isfinite(m_radius))
        return false;
    // For a true circle this product is the radius squared in size, so a radius under 0.001 counts
    // as invalid.
    return std::fabs(m_plane.GetNormal().Dot(m_xAxis.Cross(m_yAxis))) >= kFlatAxes;
}

// The axes are mapped separately, so uneven scaling turns a circle into an ellipse;
// UpdateAxes(false) keeps the mapped y axis.
void CCircle3d::Transform(const CTransformation& T)
{
    T.Transform(m_centre);
    T.Transform(m_plane);
    T.Transform(m_xAxis);
    T.Transform(m_yAxis);
    // A mirroring transformation: keep the normal agreeing with x × y.
    if (m_plane.GetNormal().Dot(m_xAxis.Cross(m_yAxis)) < 0.0)
        m_plane.Reverse();
    UpdateAxes(false);
}

// ---- CArc3d

CArc3d::CArc3d(const CPoint3d& centre, const CVector3d& xAxis, const CUnitVector3d& normal, double start,
               double end)
    : CCircle3d(centre, xAxis, normal), m_startAngle(start), m_endAngle(end)
{
}

CArc3d::CArc3d(const CPoint3d& p1, const CPoint3d& p2, const CPoint3d& p3)
    : CCircle3d(p1, p2, p3), m_startAngle(0.0), m_endAngle(0.0)
{
    const double a2 = GetAngleOfPoint(p2);
    const double a3 = GetAngleOfPoint(p3);
    m_endAngle = a3;
    // With a2 = 3π/2 and a3 = π/2, a positive run from angle 0 would meet p3 before p2. Reversing
    // the normal puts p2 at π/2 and p3 at 3π/2.
    if (a2 > a3)
    {
        // Run the other way round through p2; the y axis follows the reversed normal so that the
        // end angle still lands on p3.
        m_plane.Reverse();
        m_endAngle = 2.0 * std::numbers::pi - m_endAngle;
        UpdateAxes(true);
    }
}

CArc3d::CArc3d(const CPoint3d& centre, const CPoint3d& startPoint, const CPoint3d& endPoint,
               const CUnitVector3d& normal)
    : CCircle3d(centre, startPoint - centre, normal), m_startAngle(0.0)
{
    m_endAngle = GetAngleOfPoint(endPoint);
}

// Two angles of exactly 0 count as closed whatever testSweep says; a sweep of 2π, such as the
// default range, counts only when it is true.
bool CArc3d::IsClosed(bool testSweep) const
{
    if (m_startAngle == 0.0 && m_endAngle == 0.0)
        return true;
    if (testSweep)
        return std::fabs(2.0 * std::numbers::pi - std::fabs(m_endAngle - m_startAngle)) < g_lengthTolerance;
    return false;
}

// Not virtual: called through a CCircle3d reference, the base test runs and the angles go
// unchecked.
bool CArc3d::IsValid() const
{
    return std::isfinite(m_startAngle) && std::isfinite(m_endAngle) && CCircle3d::IsValid();
}

} // namespace tavrel::geometry
