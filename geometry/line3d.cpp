/*
 * Limits a ray to a parameter range and answers questions about the resulting line, half-line or
 * segment. The methods share the base ray's origin and direction together with m_tmin and m_tmax,
 * so moving the origin or turning the direction also means adjusting the range. The end setters go
 * through Reverse when a new end would invert the range. IntersectsBox works on copies of the ends
 * that ComputeOutcode classifies, while ClipToPlane narrows the range in place.
 */
#include "geometry/line3d.h"

#include <cmath>
#include <utility>

#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "geometry/tolerance.h"

namespace tavrel::geometry
{

namespace
{

double Coord(const CPoint3d& p, int axis)
{
    return axis == 0 ? p.m_x : axis == 1 ? p.m_y : p.m_z;
}

double Coord(const CUnitVector3d& u, int axis)
{
    return axis == 0 ? u.m_x : axis == 1 ? u.m_y : u.m_z;
}

constexpr double kParallelDot = 1e-6;

} // namespace

CLine3d::CLine3d(const CRay3d& ray, bool unboundedStart, bool unboundedEnd)
    : CRay3d(ray), m_tmin(unboundedStart ? -kUnbounded : 0.0), m_tmax(unboundedEnd ? kUnbounded : 1.0)
{
}

CLine3d::CLine3d(const CPoint3d& p1, const CPoint3d& p2) : CRay3d(p1, CUnitVector3d(p1, p2)), m_tmin(0.0)
{
    m_tmax = GetParameter(p2);
}

bool CLine3d::IsDegenerate() const
{
    return std::fabs(m_tmax - m_tmin) < g_lengthTolerance;
}

bool CLine3d::GetStartPoint(CPoint3d& p) const
{
    p = GetPoint(m_tmin);
    return HasStart();
}

bool CLine3d::GetEndPoint(CPoint3d& p) const
{
    p = GetPoint(m_tmax);
    return HasEnd();
}

bool CLine3d::GetRay(CRay3d& out) const
{
    if (!HasStart() && HasEnd())
    {
        out = CRay3d(GetPoint(m_tmax), -m_direction);
        return true;
    }
    if (HasStart() && !HasEnd())
    {
        out = CRay3d(GetPoint(m_tmin), m_direction);
        return true;
    }
    return false;
}

void CLine3d::Reverse()
{
    CPoint3d S, E;
    // Both ends are saved as points before the direction flips, because their parameters change
    // sign with it: the range [2, 5] becomes [-5, -2] about the same origin.
    const bool hasStart = GetStartPoint(S);
    const bool hasEnd = GetEndPoint(E);
    m_direction.Reverse();
    // The old end becomes the start, so a half-line keeps its points (an unbounded end stays unbounded).
    m_tmin = hasEnd ? GetParameter(E) : -kUnbounded;
    m_tmax = hasStart ? GetParameter(S) : kUnbounded;
    if (m_tmin > m_tmax)
        std::swap(m_tmin, m_tmax);
}

void CLine3d::SetEndPoint(const CPoint3d& p)
{
    m_tmax = GetParameter(p);
    // An end placed before the start turns the line round instead of leaving an inverted range.
    // With the start at 5 and p at 2, they become -5 and -2 along the new direction.
    if (HasStart() && m_tmax < m_tmin)
    {
        CPoint3d S;
        GetStartPoint(S);
        Reverse();
        m_tmin = GetParameter(S);
        m_tmax = GetParameter(p);
    }
}

void CLine3d::SetStartPoint(const CPoint3d& p)
{
    m_tmin = GetParameter(p);
    if (HasEnd() && m_tmin > m_tmax)
    {
        CPoint3d E;
        GetEndPoint(E);
        Reverse();
        m_tmin = GetParameter(p);
        m_tmax = GetParameter(E);
    }
}

bool CLine3d::SetDirection(const CUnitVector3d& u)
{
    bool found = false;
    if (HasStart())
    {
        // The origin moves to the start while the old direction still holds, and the end keeps its
        // distance: [2, 5] becomes [0, 3].
        m_origin = GetPoint(m_tmin);
        if (HasEnd())
            m_tmax -= m_tmin;
        m_tmin = 0.0;
        found = true;
    }
    else if (HasEnd())
    {
        m_origin = GetPoint(m_tmax);
        m_tmax = 0.0;
        found = true;
    }
    m_direction = u;
    return found;
}

int CLine3d::ComputeOutcode(const CBoundingBox3d& box, const CPoint3d& p, unsigned int mask)
{
    int code = 0;
    for (int i = 0; i < 3; ++i)
    {
        if (!(mask & (1u << i)))
            continue;
        const double v = Coord(p, i);
        // A value exactly on a face counts as inside. The shift turns the x bit into the one for
        // axis i, so above on z is 8 << 2 = 32.
        if (v < box.GetMin(i))
            code |= kXBelow << i;
        else if (v > box.GetMax(i))
            code |= kXAbove << i;
    }
    return code;
}

bool CLine3d::IntersectsBox(const CBoundingBox3d& box) const
{
    CPoint3d S, E;
    const bool hasStart = GetStartPoint(S);
    const bool hasEnd = GetEndPoint(E);
    const double ax = std::fabs(m_direction.m_x), ay = std::fabs(m_direction.m_y),
                 az = std::fabs(m_direction.m_z);
    // The largest component of a unit direction is at least about 0.577, so pointAt can divide by
    // it on this axis.
    const int k = (ax > ay && ax > az) ? 0 : (ay > az ? 1 : 2);
    const double mink = box.GetMin(k), maxk = box.GetMax(k);
    const double dk = Coord(m_direction, k);
    const int below = kXBelow << k, above = kXAbove << k;
    auto pointAt = [this](int axis, double v)
    { return GetPoint((v - Coord(m_origin, axis)) / Coord(m_direction, axis)); };

    // Unbounded ends are cut at the faces of the slab on the dominant axis and carry that face's bit.
    int faceS = 0, faceE = 0;
    if (!hasStart && hasEnd)
    {
        if (dk < 0.0)
        {
            if (maxk < Coord(E, k))
                return false;
            S = pointAt(k, maxk);
            faceS = above;
        }
        else
        {
            if (mink > Coord(E, k))
                return false;
            S = pointAt(k, mink);
            faceS = below;
        }
    }
    else if (hasStart && !hasEnd)
    {
        if (dk < 0.0)
        {
            if (mink > Coord(S, k))
                return false;
            E = pointAt(k, mink);
            faceE = below;
        }
        else
        {
            if (maxk < Coord(S, k))
                return false;
            E = pointAt(k, maxk);
            faceE = above;
        }
    }
    else if (!hasStart && !hasEnd)
    {
        S = pointAt(k, mink);
        faceS = below;
        E = pointAt(k, maxk);
        faceE = above;
    }

    const int cS = ComputeOutcode(box, S, kMaskAll) | faceS;
    const int cE = ComputeOutcode(box, E, kMaskAll) | faceE;
    if (cS == 0 || cE == 0)
        return true;
    if (cS & cE)
        return false;
    const int c = cS | cE;
    const int axes = ((c & (kXBelow | kXAbove)) ? 1 : 0) + ((c & (kYBelow | kYAbove)) ? 1 : 0) +
                     ((c & (kZBelow | kZAbove)) ? 1 : 0);
    // Shared bits were rejected above, so a single axis here means the ends lie on opposite sides
    // of that slab and within the other two.
    if (axes == 1)
        return true;
    // Tries each face that separates the ends. For a box from 0 to 1, a segment from (-0.5, 0.8)
    // to (0.5, 1.8) with z inside meets x = 0 at y = 1.3 and y = 1 at x = -0.3, so it misses.
    for (int bit = 0; bit < 6; ++bit)
    {
        if (!(c & (1 << bit)))
            continue;
        const int axis = bit % 3;
        if (std::fabs(Coord(m_direction, axis)) < kParallelDot)
            continue;
        const double v = bit < 3 ? box.GetMin(axis) : box.GetMax(axis);
        // The face's own axis is masked out, since rounding could put the point just off the face.
        if (ComputeOutcode(box, pointAt(axis, v), kMaskAll & ~(1u << axis)) == 0)
            return true;
    }
    return false;
}

bool CLine3d::ClipToPlane(const CPlane& plane)
{
    const double tol = g_lengthTolerance;
    double t = 0.0;
    if (plane.Intersect(*this, t))
    {
        const double s = m_direction.Dot(plane.GetNormal());
        // A line climbing to the positive side keeps what follows t: [0, 10] cut at 4 becomes [4,
        // 10], and a falling one keeps [0, 4]. When the remainder is too short, the range has
        // already changed by the time false is returned.
        if (s > 0.0)
        {
            if (m_tmin > t)
                return true;
            if (t > m_tmax)
                return false;
            m_tmin = t;
            return std::fabs(t - m_tmax) >= tol;
        }
        if (m_tmin > t)
            return false;
        if (t > m_tmax)
            return true;
        m_tmax = t;
        return std::fabs(m_tmin - t) >= tol;
    }
    // Without a crossing the origin's side decides for the whole line; the tolerance keeps a line
    // lying in the plane.
    return plane.SignedDistanceTo(m_origin) > -tol;
}

bool CLine3d::IsValid() const
{
    return std::isfinite(m_tmin) && std::isfinite(m_tmax) && CRay3d::IsValid();
}

} // namespace tavrel::geometry
