/*
 * Stores a closed 2D polygon as its points plus a bounding box that grows with each added point,
 * and answers point, containment and equality queries on it. Classify asks the box first and runs
 * the full point test only for points the box accepts, and Contains calls Classify in both
 * directions. Indexed access goes through one range check that reports a bad index.
 */
#include "geometry/polygon2d.h"

#include <cstdio>
#include <utility>

#include "geometry/lineutils.h"

namespace tavrel::geometry
{

CPolygon2d& CPolygon2d::operator=(const CPolygon2d& other)
{
    if (this != &other)
    {
        m_points = other.m_points;
        m_bounds = other.m_bounds;
        m_userData = other.m_userData;
    }
    return *this;
}

void CPolygon2d::Clear()
{
    m_points.clear();
    m_bounds.SetEmpty();
}

void CPolygon2d::Reserve(int count)
{
    if (count > 0)
        m_points.reserve(static_cast<size_t>(count));
}

void CPolygon2d::AddPoint(const CPoint2d& p)
{
    m_points.push_back(p);
    m_bounds.Add(p);
}

void CPolygon2d::Reverse()
{
    // On an empty polygon size() - 1 would wrap around and the swaps would run out of range.
    if (m_points.empty())
        return;
    for (size_t i = 0, j = m_points.size() - 1; i < j; ++i, --j)
        std::swap(m_points[i], m_points[j]);
}

bool CPolygon2d::IsIndexValid(int i) const
{
    if (0 <= i && i < static_cast<int>(m_points.size()))
        return true;
    std::fprintf(stderr, "%s:%d: failed assertion `%s'\n", __FILE__, __LINE__,
                 "0 <= i && i < (int) m_points.size()");
    return false;
}

CPoint2d& CPolygon2d::operator[](int i)
{
    if (IsIndexValid(i))
        return m_points[static_cast<size_t>(i)];
    // Never read or write past the points: a bad index gets a fresh origin of its own.
    static CPoint2d scratch;
    // Resetting on each bad access drops whatever an earlier caller wrote to the shared static
    // point.
    scratch = CPoint2d();
    return scratch;
}

const CPoint2d& CPolygon2d::operator[](int i) const
{
    if (IsIndexValid(i))
        return m_points[static_cast<size_t>(i)];
    static const CPoint2d origin;
    return origin;
}

int CPolygon2d::Classify(const CPoint2d& p) const
{
    if (!m_bounds.Contains(p))
        return kPointOutside;
    return ClassifyPointInPolygon(p, m_points.data(), GetCount());
}

bool CPolygon2d::Contains(const CPolygon2d& other, bool allowBoundary) const
{
    if (!m_bounds.Intersects(other.m_bounds))
        return false;
    for (const CPoint2d& p : other.m_points)
    {
        const int c = Classify(p);
        const bool accepted = allowBoundary ? (c == kPointInside || c == kPointOnEdge || c == kPointOnVertex)
                                            : c == kPointInside;
        if (!accepted)
            return false;
    }
    // A vertex of this polygon strictly inside the other shows that the other reaches across this
    // boundary; merely touching is accepted.
    for (const CPoint2d& p : m_points)
    {
        if (other.Classify(p) == kPointInside)
            return false;
    }
    return true;
}

bool CPolygon2d::operator==(const CPolygon2d& other) const
{
    const size_t n = m_points.size();
    if (n != other.m_points.size() || n == 0)
        return false;
    // k is where this polygon's first point sits in the other. For A, B, C against C, A, B it is
    // 1, and the loop below then compares other[2] with B and, wrapping round, other[0] with C.
    size_t k = 0;
    while (k < n && other.m_points[k] != m_points[0])
        ++k;
    if (k == n)
        return false;
    for (size_t i = 1; i < n; ++i)
    {
        if (other.m_points[(k + i) % n] != m_points[i])
            return false;
    }
    return true;
}

} // namespace tavrel::geometry
