/*
 * Keeps a plane as four coefficients whose normal has unit length, or is zero when the input fixes
 * no direction, so that putting a point into the equation gives its signed distance. The setters
 * and fits establish that length, and projection, clipping, box tests and intersections rely on
 * it. Cutting a circle first intersects the two planes and then hands the resulting line to
 * CRay3d. CPlaneBuilder collects points until three of them fix a plane, and gives none before
 * that.
 */
#include "geometry/plane.h"

#include <algorithm>
#include <cmath>

#include "geometry/boundingbox.h"
#include "geometry/circle3d.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"

namespace tavrel::geometry
{

namespace
{
// The parallel test of line-plane intersections; a fixed number, not the length tolerance.
constexpr double kParallelDot = 1e-6;
// Compared with products of two sums of squared lengths, so its effect depends on the unit and
// spread of the coordinates.
constexpr double kFitDeterminant = 1e-10;
} // namespace

CPlane::CPlane(const CPoint3d& p, const CUnitVector3d& n)
{
    Set(p, n);
}

CPlane::CPlane(const CPoint3d& p1, const CPoint3d& p2, const CPoint3d& p3)
{
    Set(p1, CUnitVector3d((p2 - p1).Cross(p3 - p1)));
}

CPlane::CPlane(double a, double b, double c, double d)
{
    Set(a, b, c, d);
}

void CPlane::SetDefault()
{
    m_a = 0.0;
    m_b = 0.0;
    m_c = 1.0;
    m_d = 0.0;
}

// n is stored without rescaling, so it must already have unit length for SignedDistanceTo to give
// true distances. The value of d makes the equation zero at p.
void CPlane::Set(const CPoint3d& p, const CUnitVector3d& n)
{
    m_a = n.m_x;
    m_b = n.m_y;
    m_c = n.m_z;
    m_d = -(n.m_x * p.m_x + n.m_y * p.m_y + n.m_z * p.m_z);
}

void CPlane::Set(double a, double b, double c, double d)
{
    const double s = a * a + b * b + c * c;
    if (s > g_zeroLengthSquared)
    {
        // Scaling d with the normal keeps the same set of points: (0, 0, 2, -10) becomes (0, 0, 1,
        // -5), which is still z = 5.
        const double f = 1.0 / std::sqrt(s);
        m_a = a * f;
        m_b = b * f;
        m_c = c * f;
        m_d = d * f;
    }
    else
    {
        m_a = m_b = m_c = 0.0;
        m_d = d;
    }
}

bool CPlane::FitToPoints(int count, const CPoint3d* points)
{
    if (count < 3 || !points)
        return false;
    CPoint3d centroid;
    for (int i = 0; i < count; ++i)
        centroid = centroid + points[i];
    centroid = centroid / count;

    const double N = count;
    double Sx = 0, Sy = 0, Sz = 0, Sxx = 0, Syy = 0, Szz = 0, Sxy = 0, Sxz = 0, Syz = 0;
    for (int i = 0; i < count; ++i)
    {
        const CVector3d o = points[i] - centroid;
        Sx += o.m_x;
        Sy += o.m_y;
        Sz += o.m_z;
        Sxx += o.m_x * o.m_x;
        Syy += o.m_y * o.m_y;
        Szz += o.m_z * o.m_z;
        Sxy += o.m_x * o.m_y;
        Sxz += o.m_x * o.m_z;
        Syz += o.m_y * o.m_z;
    }
    // The offsets already sum to about zero; subtracting the products of the sums removes what
    // rounding left in the centroid.
    const double Cxx = Sxx - Sx * Sx / N, Cyy = Syy - Sy * Sy / N, Czz = Szz - Sz * Sz / N;
    const double Cxy = Sxy - Sx * Sy / N, Cxz = Sxz - Sx * Sz / N, Cyz = Syz - Sy * Sz / N;
    // Each determinant belongs to the fit that expresses one coordinate through the other two. The
    // largest one is used, so that the division below is the best conditioned. For the four points
    // (±1, ±1, 0), Cxx = Cyy = 4 and Cxy = 0, so Dz = 16, Dx = Dy = 0 and the normal is (0, 0, 1).
    const double Dz = Cxx * Cyy - Cxy * Cxy, Dy = Cxx * Czz - Cxz * Cxz, Dx = Cyy * Czz - Cyz * Cyz;

    CVector3d n;
    if (std::fabs(Dz) >= std::fabs(Dy) && std::fabs(Dz) >= std::fabs(Dx))
    {
        if (!(std::fabs(Dz) >= kFitDeterminant))
            return false;
        n = CVector3d((Cxy * Cyz - Cyy * Cxz) / Dz, (Cxy * Cxz - Cxx * Cyz) / Dz, 1.0);
    }
    else if (std::fabs(Dy) >= std::fabs(Dx))
    {
        if (!(std::fabs(Dy) >= kFitDeterminant))
            return false;
        n = CVector3d((Cxz * Cyz - Czz * Cxy) / Dy, 1.0, (Cxy * Cxz - Cxx * Cyz) / Dy);
    }
    else
    {
        // When all three determinants are NaN, both comparisons above fail and control ends here,
        // where the negated test rejects them.
        if (!(std::fabs(Dx) >= kFitDeterminant))
            return false;
        n = CVector3d(1.0, (Cxz * Cyz - Czz * Cxy) / Dx, (Cxy * Cyz - Cyy * Cxz) / Dx);
    }
    n /= std::sqrt(n.LengthSquared());
    const CPoint3d mean = centroid + CVector3d(Sx, Sy, Sz) / N;
    m_a = n.m_x;
    m_b = n.m_y;
    m_c = n.m_z;
    m_d = -(n.m_x * mean.m_x + n.m_y * mean.m_y + n.m_z * mean.m_z);

    // The normal follows the winding of the points.
    CVector3d area;
    // The cross products of a fan around points[0] add up to twice the polygon's area vector, so
    // concave outlines work too. If they cancel to zero, the normal keeps the sign it got from the
    // fit.
    for (int i = 2; i < count; ++i)
        area += (points[i - 1] - points[0]).Cross(points[i] - points[0]);
    if (n.Dot(area) < 0.0)
        Reverse();

    for (int i = 0; i < count; ++i)
    {
        if (DistanceTo(points[i]) > g_lengthTolerance)
            return false;
    }
    return true;
}

bool CPlane::SetFromPolygon(const CPoint3d* points, int count)
{
    if (count < 1 || !points)
        return false;
    auto coord = [](const CPoint3d& p, int axis) { return axis == 0 ? p.m_x : axis == 1 ? p.m_y : p.m_z; };
    int minIndex[3] = {0, 0, 0}, maxIndex[3] = {0, 0, 0};
    for (int axis = 0; axis < 3; ++axis)
    {
        for (int i = 1; i < count; ++i)
        {
            if (coord(points[i], axis) < coord(points[minIndex[axis]], axis))
                minIndex[axis] = i;
            if (coord(points[i], axis) > coord(points[maxIndex[axis]], axis))
                maxIndex[axis] = i;
        }
    }
    // The extremes along the widest axis give a long base line, whose direction suffers least from
    // rounding. On equal extents the earlier axis stays.
    int axis = 0;
    double extent = coord(points[maxIndex[0]], 0) - coord(points[minIndex[0]], 0);
    for (int a = 1; a < 3; ++a)
    {
        const double e = coord(points[maxIndex[a]], a) - coord(points[minIndex[a]], a);
        if (e > extent)
        {
            extent = e;
            axis = a;
        }
    }
    const int lo = std::min(minIndex[axis], maxIndex[axis]);
    const int hi = std::max(minIndex[axis], maxIndex[axis]);
    // The strict comparisons above leave both indices at 0 for a single point and for points that
    // all coincide.
    if (lo == hi)
        return false;
    CUnitVector3d dir;
    if (dir.Set(points[hi], points[lo]) < DivideByZeroTol)
        return false;

    // dir has unit length, so the length of the cross product is a vertex's distance from the base
    // line. The farthest vertex gives the most reliable normal.
    int far = -1;
    double longest = 0.0;
    CVector3d farCross;
    for (int i = 0; i < count; ++i)
    {
        if (i == lo || i == hi)
            continue;
        const CVector3d w = dir.Cross(points[i] - points[hi]);
        const double l = w.Length();
        if (far < 0 || l > longest)
        {
            far = i;
            longest = l;
            farCross = w;
        }
    }
    // far stays negative when there are only two vertices, and a tiny longest means that all of
    // them lie on one line. The members are written only after this test, so a failed call leaves
    // the plane as it was.
    if (far < 0 || longest < DivideByZeroTol)
        return false;
    CVector3d n = farCross / longest;
    // The cross product has the sign for the vertex order lo, far, hi, as with indices 0, 1, 2.
    // With far outside that range, as in lo = 0, hi = 1, far = 2, the order runs the other way
    // round and the sign must change. All three are extreme points of the outline, so a concave
    // corner does not upset this.
    if (!(lo < far && far < hi))
        n.Reverse();
    m_a = n.m_x;
    m_b = n.m_y;
    m_c = n.m_z;
    m_d = -(n.m_x * points[lo].m_x + n.m_y * points[lo].m_y + n.m_z * points[lo].m_z);
    return true;
}

double CPlane::DistanceTo(const CPoint3d& p) const
{
    return std::fabs(SignedDistanceTo(p));
}

// Copies the coefficients without normalising, so a plane with a zero normal returns a zero
// vector.
CUnitVector3d CPlane::GetNormal() const
{
    CUnitVector3d n;
    n.m_x = m_a;
    n.m_y = m_b;
    n.m_z = m_c;
    return n;
}

CUnitVector3d CPlane::GetOrientedNormal() const
{
    CUnitVector3d n(m_a, m_b, m_c);
    if (IsFlippedByOrient())
        n.Reverse();
    return n;
}

// The foot of the perpendicular from the origin: z = 5 has d = -5 and gives (0, 0, 5). A d within
// the tolerance gives the origin exactly.
CPoint3d CPlane::GetPoint() const
{
    if (std::fabs(m_d) < g_lengthTolerance)
        return CPoint3d();
    return CPoint3d(-m_d * m_a, -m_d * m_b, -m_d * m_c);
}

// out needs room for four doubles; the same pointer is returned so that the call can be used as an
// argument.
double* CPlane::GetEquation(double* out) const
{
    out[0] = m_a;
    out[1] = m_b;
    out[2] = m_c;
    out[3] = m_d;
    return out;
}

// Tests only for finite numbers; a plane with a zero normal passes.
bool CPlane::IsValid() const
{
    return std::isfinite(m_a) && std::isfinite(m_b) && std::isfinite(m_c) && std::isfinite(m_d);
}

bool CPlane::IsEqual(const CPlane& other, bool exact, double tol) const
{
    double sign = 1.0;
    if (!exact)
    {
        bool opposite;
        // Near the origin the sign of d is only noise, so the normals decide whether the planes
        // face opposite ways. Elsewhere d decides: (0, 0, 1, -5) and (0, 0, -1, 5) match once the
        // sign is flipped.
        if (std::fabs(m_d) < g_lengthTolerance)
            opposite = m_a * other.m_a + m_b * other.m_b + m_c * other.m_c < 0.0;
        else
            opposite = (m_d < 0.0) != (other.m_d < 0.0);
        if (opposite)
            sign = -1.0;
    }
    return std::fabs(sign * m_a - other.m_a) <= tol && std::fabs(sign * m_b - other.m_b) <= tol &&
           std::fabs(sign * m_c - other.m_c) <= tol && std::fabs(sign * m_d - other.m_d) <= tol;
}

CPoint3d CPlane::ProjectPoint(const CPoint3d& p) const
{
    const double s = SignedDistanceTo(p);
    return CPoint3d(p.m_x - s * m_a, p.m_y - s * m_b, p.m_z - s * m_c);
}

// Subtracting the projected origin cancels d and leaves the part of u within the plane. For u
// along the normal that part is zero.
CUnitVector3d CPlane::ProjectDirection(const CUnitVector3d& u) const
{
    const CPoint3d tip(u.m_x, u.m_y, u.m_z);
    return CUnitVector3d(ProjectPoint(tip) - ProjectPoint(CPoint3d()));
}

CRay3d CPlane::ProjectRay(const CRay3d& r) const
{
    return CRay3d(ProjectPoint(r.m_origin), ProjectDirection(r.m_direction));
}

// Orienting a copy first makes the coordinates independent of which way the normal points. Their
// origin is the plane's point nearest the world origin.
CPoint2d CPlane::ToPlaneCoordinates(const CPoint3d& p) const
{
    CPlane oriented = *this;
    oriented.Orient();
    const CPoint3d origin = oriented.GetPoint();
    CUnitVector3d x, y;
    GetPerpendicularAxes(CVector3d(oriented.GetNormal()), x, y);
    const CVector3d v = p - origin;
    return CPoint2d(v.Dot(x), v.Dot(y));
}

int CPlane::Classify(const CBoundingBox3d& box) const
{
    const CPoint3d lo = box.GetMin(), hi = box.GetMax();
    // The corner farthest against the normal has the smallest signed distance, so one test settles
    // the whole box. Both tests are strict: a box that only touches the plane straddles it.
    const CPoint3d nearest(m_a >= 0.0 ? lo.m_x : hi.m_x, m_b >= 0.0 ? lo.m_y : hi.m_y,
                           m_c >= 0.0 ? lo.m_z : hi.m_z);
    if (SignedDistanceTo(nearest) > 0.0)
        return kPlaneAbove;
    const CPoint3d farthest(m_a >= 0.0 ? hi.m_x : lo.m_x, m_b >= 0.0 ? hi.m_y : lo.m_y,
                            m_c >= 0.0 ? hi.m_z : lo.m_z);
    if (SignedDistanceTo(farthest) < 0.0)
        return kPlaneBelow;
    return kPlaneStraddles;
}

bool CPlane::IsBelow(const CBoundingBox3d& box) const
{
    const double t = g_lengthTolerance;
    const CPoint3d lo = box.GetMin(), hi = box.GetMax();
    // For an axis-aligned normal one face decides, and it must clear the plane by t. With z = 5 (d
    // = -5), a box whose top is at 5 gives 0 and is not below.
    if (std::fabs(m_c - 1.0) < t)
        return hi.m_z + m_d <= -t;
    if (std::fabs(m_c + 1.0) < t)
        return lo.m_z - m_d >= t;
    if (std::fabs(m_a - 1.0) < t)
        return hi.m_x + m_d <= -t;
    if (std::fabs(m_a + 1.0) < t)
        return lo.m_x - m_d >= t;
    if (std::fabs(m_b - 1.0) < t)
        return hi.m_y + m_d <= -t;
    if (std::fabs(m_b + 1.0) < t)
        return lo.m_y - m_d >= t;

    const double s = SignedDistanceTo(box.GetCenter());
    if (s > 0.0)
        return false;
    // No corner is farther from the centre than the diagonal, so none can reach the plane and the
    // corner loop is skipped.
    if (box.GetDiagonalSquared() < s * s)
        return true;
    for (int i = 0; i < 8; ++i)
    {
        if (SignedDistanceTo(box.GetCorner(i)) > 0.0)
            return false;
    }
    return true;
}

int CPlane::ClipSegment(CPoint3d& p1, CPoint3d& p2) const
{
    const double s1 = SignedDistanceTo(p1), s2 = SignedDistanceTo(p2);
    if (s1 > 0.0 && s2 > 0.0)
        return 1;
    if (s1 <= 0.0 && s2 <= 0.0)
        return -1;
    const double S = std::fabs(s1) + std::fabs(s2);
    if (S >= DivideByZeroTol)
    {
        // Each end is weighted by the other end's distance. With s1 = 3 and s2 = -1, S is 4 and
        // the crossing is p1/4 + 3·p2/4. If the lower end lies on the plane, the upper end moves
        // onto it.
        const CPoint3d crossing(std::fabs(s2) / S, p1, std::fabs(s1) / S, p2);
        if (s1 > 0.0)
            p1 = crossing;
        else
            p2 = crossing;
    }
    return 0;
}

void CPlane::Reverse()
{
    m_a = -m_a;
    m_b = -m_b;
    m_c = -m_c;
    m_d = -m_d;
}

CPlane& CPlane::operator+=(const CVector3d& v)
{
    // Moving the plane z = 0 by (0, 0, 5) gives d = -5, which is z = 5; movement within the plane
    // changes nothing.
    m_d -= CUnitVector3d(m_a, m_b, m_c).Dot(v);
    return *this;
}

CPlane& CPlane::operator-=(const CVector3d& v)
{
    m_d += CUnitVector3d(m_a, m_b, m_c).Dot(v);
    return *this;
}

// The first of d, c, b, a outside the tolerance decides, and its sign becomes positive. The origin
// thus ends on the positive side, and planes through it prefer +z, then +y, then +x.
bool CPlane::IsFlippedByOrient() const
{
    const double t = g_lengthTolerance;
    if (m_d >= t)
        return false;
    if (m_d <= -t)
        return true;
    if (m_c >= t)
        return false;
    if (m_c <= -t)
        return true;
    if (m_b >= t)
        return false;
    if (m_b <= -t)
        return true;
    return m_a <= -t;
}

void CPlane::Orient()
{
    if (IsFlippedByOrient())
        Reverse();
}

// Treats p and u as an infinite line, so crossings behind p count too. For z = 0, p = (0, 0, 4)
// and u = (0, 0, -1), q is -1 and the step is 4. On false, out is untouched.
bool CPlane::Intersect(const CPoint3d& p, const CUnitVector3d& u, CPoint3d& out) const
{
    const double q = m_a * u.m_x + m_b * u.m_y + m_c * u.m_z;
    if (!(std::fabs(q) >= kParallelDot))
        return false;
    out = CPoint3d(p, -SignedDistanceTo(p) / q, u);
    return true;
}

bool CPlane::Intersect(const CRay3d& r, double& t) const
{
    const double q = m_a * r.m_direction.m_x + m_b * r.m_direction.m_y + m_c * r.m_direction.m_z;
    if (!(std::fabs(q) >= kParallelDot))
        return false;
    t = -SignedDistanceTo(r.m_origin) / q;
    return true;
}

bool CPlane::Intersect(const CRay3d& r, CPoint3d& p) const
{
    return Intersect(r.m_origin, r.m_direction, p);
}

bool CPlane::Intersect(const CPlane& other, CRay3d& out) const
{
    const CVector3d N(m_a, m_b, m_c), M(other.m_a, other.m_b, other.m_c);
    const CUnitVector3d dir(N.Cross(M));
    if (!dir.IsNonZero())
        return false;
    // A ray in this plane, across the line, meets the other plane on the line.
    const CRay3d across(CPoint3d(-m_d * m_a, -m_d * m_b, -m_d * m_c), CUnitVector3d(N.Cross(dir)));
    // The slope of across against the other plane's normal equals the sine of the angle between
    // the planes, so nearly parallel planes fail here even with a nonzero dir. out is written only
    // after this.
    CPoint3d origin;
    if (!other.Intersect(across, origin))
        return false;
    out.m_origin = origin;
    out.m_direction = dir;
    return true;
}

int CPlane::Intersect(const CCircle3d& circle, CPoint3d& p1, CPoint3d& p2) const
{
    CRay3d line;
    if (!Intersect(circle.m_plane, line))
        return 0;
    return line.Intersect(circle, p1, p2);
}

int CPlane::IntersectWithAngles(const CCircle3d& circle, double& angle1, double& angle2, CPoint3d* p1,
                                CPoint3d* p2) const
{
    CRay3d line;
    if (!Intersect(circle.m_plane, line))
        return 0;
    return line.IntersectWithAngles(circle, angle1, angle2, p1, p2);
}

// ---- CPlaneBuilder

bool CPlaneBuilder::AddPoint(const CPoint3d& p)
{
    // m_count is the number of points accepted so far. A repeated or collinear point is skipped
    // but still returns true; false means that three points were already fixed, so ask GetPlane or
    // GetCount for progress.
    switch (m_count)
    {
    case 0:
        m_first = p;
        m_count = 1;
        break;
    case 1:
        if (p.IsEqual(m_first, g_lengthTolerance))
            break;
        m_second = p;
        m_firstDirection = CUnitVector3d(m_first, p);
        m_count = 2;
        break;
    case 2:
    {
        const CVector3d v = p - m_second;
        const double along = v.Dot(m_firstDirection);
        // By Pythagoras this is the squared distance of p from the line through the first two
        // points. With those at (0, 0, 0) and (1, 0, 0), (3, 0, 0) gives 4 - 4 = 0 and is skipped,
        // while (1, 2, 0) gives 4 and is taken.
        if (v.LengthSquared() - along * along > DivideByZeroTol)
        {
            m_secondDirection = CUnitVector3d(v);
            m_count = 3;
        }
        break;
    }
    default:
        return false;
    }
    return true;
}

bool CPlaneBuilder::GetPlane(CPlane& out) const
{
    if (m_count < 3)
        return false;
    // The directions run first to second and second to third, so the normal follows the order in
    // which the points were accepted.
    const CUnitVector3d n(CrossProduct(m_firstDirection, m_secondDirection));
    if (!n.IsNonZero())
        return false;
    out = CPlane(m_first, n);
    return true;
}

} // namespace tavrel::geometry
