/*
 * Measures how points, lines and segments lie relative to each other, and adds arc sampling, a
 * polygon test and random values. GetProjectionParameter underlies the segment and polygon tests.
 * GetClosestPoints and GetDistanceBetweenLines build on GetClosestPointParameters, whose formulas
 * need unit directions. Tolerances decide when a segment is degenerate or lines are parallel, and
 * those cases take branches that avoid the division.
 */
#include "geometry/lineutils.h"

#include <cmath>
#include <cstdlib>

#include "geometry/segmentintersection.h"
#include "geometry/tolerance.h"

namespace tavrel::geometry
{

namespace
{
constexpr double kRandMax = 2147483647.0;
}

double GetProjectionParameter(const CPoint3d& a, const CPoint3d& b, const CPoint3d& p)
{
    const CVector3d ab = b - a;
    const double l = ab.LengthSquared();
    if (l < g_lengthToleranceSquared)
        return 0.0;
    // The result is not clamped: below 0 or above 1, p projects beyond an end. With a = (0, 0, 0),
    // b = (4, 0, 0) and p = (1, 5, 0) it is 4 / 16 = 0.25.
    return ab.Dot(p - a) / l;
}

double GetProjectionParameter(const CPoint2d& a, const CPoint2d& b, const CPoint2d& p)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l = dx * dx + dy * dy;
    if (l < g_lengthToleranceSquared)
        return 0.0;
    return (dx * (p.x - a.x) + dy * (p.y - a.y)) / l;
}

bool IsPointOnSegment(const CPoint3d& a, const CPoint3d& b, const CPoint3d& p, double tol)
{
    const double t = GetProjectionParameter(a, b, p);
    const CPoint3d q = t < 0.0 ? a : t > 1.0 ? b : CPoint3d(1.0 - t, a, t, b);
    return p.IsEqual(q, tol);
}

bool IsPointNearSegment(const CPoint3d& p, const CPoint3d& a, const CPoint3d& b)
{
    const double t = GetProjectionParameter(a, b, p);
    if (t >= 0.0 && t <= 1.0)
        return true;
    return p.IsEqual(t < 0.0 ? a : b, g_lengthTolerance);
}

bool IsPointNearLine(const CPoint3d& a, const CPoint3d& b, const CPoint3d& p, double tol)
{
    // So short a span gives no dependable direction, so it is answered before the unit vector is
    // built.
    if ((b - a).LengthSquared() < tol * tol)
        return true;
    return GetDistanceSquaredToLine(p, a, CUnitVector3d(a, b)) < tol * tol;
}

bool IsPointOnLine(const CPoint2d& a, const CPoint2d& b, const CPoint2d& p, double* t)
{
    const double s = GetProjectionParameter(a, b, p);
    if (t)
        *t = s;
    return p == CPoint2d((1.0 - s) * a.x + s * b.x, (1.0 - s) * a.y + s * b.y);
}

bool GetClosestPointParameters(const CPoint3d& p1, const CUnitVector3d& d1, const CPoint3d& p2,
                               const CUnitVector3d& d2, double& t1, double& t2)
{
    const double c = d1.Dot(d2);
    // D is the squared sine of the angle between the lines. For the x axis and a line through (3,
    // -2, 5) along y, w = (-3, 2, -5), c = 0, e = -3 and f = 2, giving t1 = 3 and t2 = 2, the
    // points (3, 0, 0) and (3, 0, 5).
    const double D = 1.0 - c * c;
    const CVector3d w = p1 - p2;
    if (D < DivideByZeroTol)
    {
        t1 = 0.0;
        t2 = w.Dot(d2);
        return false;
    }
    const double e = d1.Dot(w), f = d2.Dot(w);
    t1 = (c * f - e) / D;
    t2 = (f - c * e) / D;
    return true;
}

bool GetClosestPoints(const CPoint3d& p1, const CUnitVector3d& d1, const CPoint3d& p2,
                      const CUnitVector3d& d2, CPoint3d& q1, CPoint3d& q2)
{
    double t1 = 0.0, t2 = 0.0;
    const bool ok = GetClosestPointParameters(p1, d1, p2, d2, t1, t2);
    q1 = CPoint3d(p1, t1, d1);
    q2 = CPoint3d(p2, t2, d2);
    return ok;
}

double GetDistanceBetweenLines(const CPoint3d& p1, const CUnitVector3d& d1, const CPoint3d& p2,
                               const CUnitVector3d& d2)
{
    CPoint3d q1, q2;
    // The result can be ignored: for parallel lines, p1 and its foot on the other line are still
    // the right distance apart.
    GetClosestPoints(p1, d1, p2, d2, q1, q2);
    return q1.Distance(q2);
}

int GetClosestPointOnSegment(const CPoint3d& a, const CPoint3d& b, const CPoint3d& p, const CUnitVector3d& d,
                             CPoint3d& out)
{
    const CVector3d u = b - a, w = p - a;
    const double k = u.Dot(d);
    // D is the squared length of the segment as seen along d, so where p sits on its line does not
    // affect s. A very short segment also takes the parallel branch, which picks the end nearer to
    // p itself.
    const double D = u.LengthSquared() - k * k;
    if (D < DivideByZeroTol)
    {
        out = w.LengthSquared() >= (p - b).LengthSquared() ? b : a;
        return kClosestParallel;
    }
    const double s = (u.Dot(w) - k * w.Dot(d)) / D;
    if (s < 0.0)
    {
        out = a;
        return kClosestAtStart;
    }
    if (s > 1.0)
    {
        out = b;
        return kClosestAtEnd;
    }
    out = CPoint3d(1.0 - s, a, s, b);
    return kClosestInterior;
}

bool IntersectSegments(const CPoint3d& a1, const CPoint3d& a2, const CPoint3d& b1, const CPoint3d& b2,
                       CPoint3d* out)
{
    CPoint3d scratch;
    return IntersectSegments(out ? *out : scratch, a1, a2, b1, b2);
}

void GetPointsOnArc(const CPoint3d& centre, const CVector3d& x, const CVector3d& y, double radius,
                    double sweep, int count, CPoint3d* out)
{
    for (int i = 0; i < count; ++i)
    {
        // Both ends of the sweep are sampled: five points over pi lie pi / 4 apart. A single point
        // sits at angle 0, which avoids dividing by zero.
        const double a = count > 1 ? i * sweep / (count - 1) : 0.0;
        out[i] = centre + CVector3d(radius * std::cos(a), x, radius * std::sin(a), y);
    }
}

int ClassifyPointInPolygon(const CPoint2d& p, const CPoint2d* points, int count)
{
    if (count <= 0 || !points)
        return kPointOutside;
    const double t = g_lengthTolerance;
    auto sign = [&](const CPoint2d& v) { return std::fabs(v.y - p.y) < t ? 0 : (v.y > p.y ? 1 : -1); };

    CPoint2d prev = points[count - 1];
    if (prev == p)
        return kPointOnVertex;
    int crossings = 0;
    for (int i = 0; i < count; ++i)
    {
        const CPoint2d& cur = points[i];
        if (cur == p)
            return kPointOnVertex;
        const int sp = sign(prev), sc = sign(cur);
        if (sp != sc)
        {
            const double s = GetProjectionParameter(prev, cur, p);
            if (s > 0.0 && s < 1.0 &&
                p == CPoint2d((1.0 - s) * prev.x + s * cur.x, (1.0 - s) * prev.y + s * cur.y))
                return kPointOnEdge;
            // Crossings are counted to the right of p. A sum of 0 means the edge runs from one
            // side of p's level to the other.
            const int sum = sp + sc;
            if (sum == 0)
            {
                const double x = prev.x + (cur.x - prev.x) * (p.y - prev.y) / (cur.y - prev.y) - p.x;
                if (std::fabs(x) < t)
                    return kPointOnEdge;
                if (x > 0.0)
                    ++crossings;
            }
            else if (sum == -1)
            {
                // One end is level with p and the other below. Edges reaching the level from above
                // (sum 1) are not counted, so a vertex where the outline passes through counts
                // once, while a peak counts twice and a dip not at all.
                const CPoint2d& onLine = sp != 0 ? cur : prev;
                if (onLine.x > p.x)
                    ++crossings;
            }
        }
        else if (sp == 0)
        {
            if ((p.x - prev.x) * (p.x - cur.x) < 0.0)
                return kPointOnEdge;
        }
        prev = cur;
    }
    return (crossings % 2) ? kPointInside : kPointOutside;
}

double RandomInRange(double a, double b)
{
    return a + (b - a) * (std::rand() / kRandMax);
}

int RandomInRange(int a, int b)
{
    // The cast drops the fraction, so b comes out only when rand() returns kRandMax itself; from 0
    // to 10, a ratio of 0.37 gives 3.
    return a + static_cast<int>((b - a) * (std::rand() / kRandMax));
}

} // namespace tavrel::geometry
