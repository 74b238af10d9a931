/*
 * Keeps axis-aligned boxes in two and three dimensions as one range per axis. The template does
 * the work on ranges and plain coordinate arrays; the 2D and 3D classes unpack points into such
 * arrays, call it and pack the results back. Its yes-or-no tests must hold on each axis, so they
 * stop at the first that fails. The 3D box adds a segment test and a face lookup, which reach a
 * point's coordinates by axis number through Coord.
 */
#include "geometry/boundingbox.h"

#include <algorithm>
#include <cmath>

#include "geometry/tolerance.h"
#include "geometry/unitvector3d.h"

namespace tavrel::geometry
{

template <int N> void TBoundingBox<N>::SetEmpty()
{
    for (CRange& r : m_range)
        r.SetEmpty();
}

template <int N> double TBoundingBox<N>::GetDiagonalSquared() const
{
    double sum = 0.0;
    for (const CRange& r : m_range)
    {
        // An inverted range has to be skipped, since squaring would turn its negative length
        // positive: min 1 and max -1 would add 4.
        if (r.m_max > r.m_min)
            sum += (r.m_max - r.m_min) * (r.m_max - r.m_min);
    }
    return sum;
}

template <int N> double TBoundingBox<N>::GetDiagonal() const
{
    return LengthFromSquared(GetDiagonalSquared());
}

template <int N> void TBoundingBox<N>::Expand(double d)
{
    for (CRange& r : m_range)
        r.Expand(d);
}

template <int N> bool TBoundingBox<N>::Intersects(const TBoundingBox& box) const
{
    for (int i = 0; i < N; ++i)
    {
        if (!m_range[i].Intersects(box.m_range[i]))
            return false;
    }
    return true;
}

template <int N> bool TBoundingBox<N>::IsValid() const
{
    for (const CRange& r : m_range)
    {
        if (!r.IsValid())
            return false;
    }
    return true;
}

template <int N> void TBoundingBox<N>::AddCoords(const double* c)
{
    for (int i = 0; i < N; ++i)
        m_range[i].Add(c[i]);
}

template <int N> void TBoundingBox<N>::Unite(const TBoundingBox& box)
{
    for (int i = 0; i < N; ++i)
    {
        const CRange& o = box.m_range[i];
        // Emptiness is judged axis by axis: an empty range in box leaves this axis as it was,
        // while the other axes are still merged.
        if (o.IsEmpty())
            continue;
        m_range[i].m_min = std::min(m_range[i].m_min, o.m_min);
        m_range[i].m_max = std::max(m_range[i].m_max, o.m_max);
    }
}

// Both ends are widened by the length tolerance, so a point that rounding put just outside still
// counts. The test is negated as a whole so that a NaN coordinate gives false.
template <int N> bool TBoundingBox<N>::ContainsCoords(const double* c) const
{
    const double t = g_lengthTolerance;
    for (int i = 0; i < N; ++i)
    {
        if (!(m_range[i].m_min - t < c[i] && c[i] < m_range[i].m_max + t))
            return false;
    }
    return true;
}

template <int N> bool TBoundingBox<N>::StrictlyContainsCoords(const double* c) const
{
    for (int i = 0; i < N; ++i)
    {
        if (!m_range[i].StrictlyContains(c[i]))
            return false;
    }
    return true;
}

template <int N> bool TBoundingBox<N>::StrictlyContainsRanges(const TBoundingBox& box) const
{
    for (int i = 0; i < N; ++i)
    {
        if (!m_range[i].StrictlyContains(box.m_range[i]))
            return false;
    }
    return true;
}

// Gives up at the first axis that does not meet, leaving the later ones as SetEmpty made them, so
// out is a full result only on true. out must be a different object from both boxes, because it is
// emptied before they are read.
template <int N> bool TBoundingBox<N>::IntersectRanges(const TBoundingBox& box, TBoundingBox& out) const
{
    out.SetEmpty();
    for (int i = 0; i < N; ++i)
    {
        if (!m_range[i].Intersect(box.m_range[i], out.m_range[i]))
            return false;
    }
    return true;
}

template <int N> void TBoundingBox<N>::IntersectionRanges(const TBoundingBox& box, TBoundingBox& out) const
{
    for (int i = 0; i < N; ++i)
        out.m_range[i] = m_range[i].GetIntersection(box.m_range[i]);
}

template <int N> void TBoundingBox<N>::CenterCoords(double* c) const
{
    for (int i = 0; i < N; ++i)
        c[i] = (m_range[i].m_min + m_range[i].m_max) * 0.5;
}

// Bit i of index chooses the maximum on axis i. In 3D, index 5 (binary 101) gives max x, min y,
// max z; bits from N upwards are ignored.
template <int N> void TBoundingBox<N>::CornerCoords(int index, double* c) const
{
    for (int i = 0; i < N; ++i)
        c[i] = (index & (1 << i)) ? m_range[i].m_max : m_range[i].m_min;
}

// The member bodies are visible only in this source file, so these instantiations supply the code
// others link against; another N would need its own line.
template class TBoundingBox<2>;
template class TBoundingBox<3>;

// ---- 2D

CPoint2d CBoundingBox2d::GetCenter() const
{
    double c[2];
    CenterCoords(c);
    return CPoint2d(c[0], c[1]);
}

CPoint2d CBoundingBox2d::GetCorner(int i) const
{
    double c[2];
    CornerCoords(i, c);
    return CPoint2d(c[0], c[1]);
}

void CBoundingBox2d::Add(const CPoint2d& p)
{
    const double c[2] = {p.x, p.y};
    AddCoords(c);
}

CBoundingBox2d& CBoundingBox2d::operator+=(const CBoundingBox2d& box)
{
    Unite(box);
    return *this;
}

bool CBoundingBox2d::Contains(const CPoint2d& p) const
{
    const double c[2] = {p.x, p.y};
    return ContainsCoords(c);
}

bool CBoundingBox2d::StrictlyContains(const CPoint2d& p) const
{
    const double c[2] = {p.x, p.y};
    return StrictlyContainsCoords(c);
}

bool CBoundingBox2d::StrictlyContains(const CBoundingBox2d& box) const
{
    return StrictlyContainsRanges(box);
}

bool CBoundingBox2d::Intersect(const CBoundingBox2d& box, CBoundingBox2d& out) const
{
    return IntersectRanges(box, out);
}

CBoundingBox2d CBoundingBox2d::GetIntersection(const CBoundingBox2d& box) const
{
    CBoundingBox2d out;
    IntersectionRanges(box, out);
    return out;
}

CBoundingBox2d operator+(const CBoundingBox2d& box, const CPoint2d& p)
{
    CBoundingBox2d result = box;
    result.Add(p);
    return result;
}

CBoundingBox2d operator+(const CBoundingBox2d& a, const CBoundingBox2d& b)
{
    CBoundingBox2d result = a;
    result += b;
    return result;
}

// ---- 3D

namespace
{

double Coord(const CPoint3d& p, int axis)
{
    return axis == 0 ? p.m_x : axis == 1 ? p.m_y : p.m_z;
}

double& Coord(CPoint3d& p, int axis)
{
    return axis == 0 ? p.m_x : axis == 1 ? p.m_y : p.m_z;
}

// Any axis other than 0 and 1 becomes 2, which keeps lookups in m_range within its three entries.
int AxisIndex(int axis)
{
    return axis == 0 ? 0 : axis == 1 ? 1 : 2;
}

} // namespace

CPoint3d CBoundingBox3d::GetMin() const
{
    return CPoint3d(m_range[0].m_min, m_range[1].m_min, m_range[2].m_min);
}

CPoint3d CBoundingBox3d::GetMax() const
{
    return CPoint3d(m_range[0].m_max, m_range[1].m_max, m_range[2].m_max);
}

double CBoundingBox3d::GetMin(int axis) const
{
    return m_range[AxisIndex(axis)].m_min;
}

double CBoundingBox3d::GetMax(int axis) const
{
    return m_range[AxisIndex(axis)].m_max;
}

CPoint3d CBoundingBox3d::GetCenter() const
{
    double c[3];
    CenterCoords(c);
    return CPoint3d(c[0], c[1], c[2]);
}

CPoint3d CBoundingBox3d::GetCorner(int i) const
{
    double c[3];
    CornerCoords(i, c);
    return CPoint3d(c[0], c[1], c[2]);
}

void CBoundingBox3d::Add(const CPoint3d& p)
{
    const double c[3] = {p.m_x, p.m_y, p.m_z};
    AddCoords(c);
}

CBoundingBox3d& CBoundingBox3d::operator+=(const CBoundingBox3d& box)
{
    Unite(box);
    return *this;
}

void CBoundingBox3d::Expand(const CVector3d& v)
{
    m_range[0].Expand(v.m_x);
    m_range[1].Expand(v.m_y);
    m_range[2].Expand(v.m_z);
}

bool CBoundingBox3d::Contains(const CPoint3d& p) const
{
    const double c[3] = {p.m_x, p.m_y, p.m_z};
    return ContainsCoords(c);
}

bool CBoundingBox3d::StrictlyContains(const CPoint3d& p) const
{
    const double c[3] = {p.m_x, p.m_y, p.m_z};
    return StrictlyContainsCoords(c);
}

// The emptiness test reads the x range alone, so a box whose x range is empty is never reported as
// contained.
bool CBoundingBox3d::StrictlyContains(const CBoundingBox3d& box) const
{
    return !box.IsEmpty() && StrictlyContainsRanges(box);
}

bool CBoundingBox3d::Intersect(const CBoundingBox3d& box, CBoundingBox3d& out) const
{
    return IntersectRanges(box, out);
}

CBoundingBox3d CBoundingBox3d::GetIntersection(const CBoundingBox3d& box) const
{
    CBoundingBox3d out;
    IntersectionRanges(box, out);
    return out;
}

// Pulls p0's end onto one box face after another until it lands in the box or both ends lie beyond
// the same face. With a box of 0..10 on each axis, (-5, 5, 5) to (15, 15, 5) has codes 1 and 10;
// the first step takes t = 5 / 20 = 0.25, moves q to (0, 7.5, 5) and returns true.
bool CBoundingBox3d::IntersectsSegment(const CPoint3d& p0, const CPoint3d& p1) const
{
    // Each axis owns two bits: 2i for below the minimum, 2i + 1 for above the maximum. In a box of
    // 0..10, (-5, 12, 5) gives 1 + 8 = 9; a point inside or on a face gives 0.
    auto outcode = [this](const CPoint3d& p)
    {
        int code = 0;
        for (int i = 0; i < 3; ++i)
        {
            const double v = Coord(p, i);
            if (v < m_range[i].m_min)
                code |= 1 << (2 * i);
            else if (v > m_range[i].m_max)
                code |= 2 << (2 * i);
        }
        return code;
    };
    int c0 = outcode(p0);
    const int c1 = outcode(p1);
    if (c0 == 0 || c1 == 0)
        return true;
    if (c0 & c1)
        return false;

    // Only p0 moves, one boundary at a time, lowest bit first.
    CPoint3d q = p0;
    for (int step = 0; step < 6; ++step)
    {
        int bitIndex = 0;
        // This search ends because c0 is not 0 here: both returns on 0 come before it.
        while (!(c0 & (1 << bitIndex)))
            ++bitIndex;
        const int axis = bitIndex / 2;
        const double c = (bitIndex % 2 == 0) ? m_range[axis].m_min : m_range[axis].m_max;
        const double d = Coord(p1, axis) - Coord(q, axis);
        // When the ends nearly agree on this axis the division would blow up, so only the
        // coordinate itself is moved.
        if (std::fabs(d) >= g_lengthTolerance)
        {
            const double t = (c - Coord(q, axis)) / d;
            for (int o = 0; o < 3; ++o)
            {
                if (o != axis)
                    Coord(q, o) += t * (Coord(p1, o) - Coord(q, o));
            }
        }
        // Stored as the face value itself, not interpolated, so rounding cannot leave the bit just
        // handled set.
        Coord(q, axis) = c;
        c0 = outcode(q);
        if (c0 == 0)
            return true;
        if (c0 & c1)
            return false;
    }
    return false;
}

// The point is the box centre moved onto the face. Face 4 gives axis (4 - 1) / 2 = 1 and, being
// even, the maximum: y max with normal (0, 1, 0). A face outside 1..6 yields the box centre and
// leaves normal as the caller had it.
void CBoundingBox3d::GetFacePlane(int face, CPoint3d& point, CUnitVector3d& normal) const
{
    point = GetCenter();
    if (face < 1 || face > 6)
        return;
    const int axis = (face - 1) / 2;
    const bool atMax = (face % 2) == 0;
    Coord(point, axis) = atMax ? m_range[axis].m_max : m_range[axis].m_min;
    double n[3] = {0.0, 0.0, 0.0};
    n[axis] = atMax ? 1.0 : -1.0;
    normal = CUnitVector3d(n[0], n[1], n[2]);
}

CBoundingBox3d operator+(const CBoundingBox3d& box, const CPoint3d& p)
{
    CBoundingBox3d result = box;
    result.Add(p);
    return result;
}

CBoundingBox3d operator+(const CBoundingBox3d& a, const CBoundingBox3d& b)
{
    CBoundingBox3d result = a;
    result += b;
    return result;
}

} // namespace tavrel::geometry
