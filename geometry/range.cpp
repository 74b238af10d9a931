/*
 * Grows, tests and intersects a closed interval of doubles, where some tests are exact and others
 * demand a margin of the length tolerance.
 */
#include "geometry/range.h"

#include <algorithm>
#include <cmath>

#include "geometry/tolerance.h"

namespace tavrel::geometry
{

void CRange::Add(double v)
{
    // Two independent tests, so the first value added to an empty range sets both ends.
    if (v < m_min)
        m_min = v;
    if (v > m_max)
        m_max = v;
}

bool CRange::StrictlyContains(const CRange& r) const
{
    const double t = g_lengthTolerance;
    return r.m_min - m_min >= t && r.m_max - m_max <= -t;
}

bool CRange::StrictlyContains(double v) const
{
    const double t = g_lengthTolerance;
    return v - m_min >= t && v - m_max <= -t;
}

bool CRange::Intersects(const CRange& r) const
{
    return !IsEmpty() && !r.IsEmpty() && m_max >= r.m_min && m_min <= r.m_max;
}

bool CRange::Intersect(const CRange& r, CRange& out) const
{
    out.SetEmpty();
    const double t = g_lengthTolerance;
    // Ranges that merely touch, such as [0, 5] and [5, 9], fail here because 5 - 5 is below the
    // tolerance, while Intersects accepts them.
    if (IsEmpty() || r.IsEmpty() || m_max - r.m_min < t || r.m_max - m_min < t)
        return false;
    out = CRange(std::max(m_min, r.m_min), std::min(m_max, r.m_max));
    return true;
}

CRange CRange::GetIntersection(const CRange& r) const
{
    if (!Intersects(r))
        return CRange();
    return CRange(std::max(m_min, r.m_min), std::min(m_max, r.m_max));
}

void CRange::Expand(double d)
{
    // An empty range keeps its ends. A negative d can empty a range: [0, 4] expanded by -3 becomes
    // [3, 1].
    if (IsEmpty())
        return;
    m_min -= d;
    m_max += d;
}

bool CRange::IsValid() const
{
    // An empty range passes too, because its default ends are finite.
    return std::isfinite(m_min) && std::isfinite(m_max);
}

} // namespace tavrel::geometry
