/*
 * Compares and checks 2D points; equality tests single coordinates before the squared distance,
 * and its negated comparisons make a NaN point unequal even to itself.
 */
#include "geometry/point2d.h"

#include <cmath>

#include "geometry/tolerance.h"

namespace tavrel::geometry
{

bool CPoint2d::operator==(const CPoint2d& p) const
{
    const double dx = std::fabs(x - p.x);
    if (!(dx < g_lengthTolerance))
        return false;
    const double dy = std::fabs(y - p.y);
    if (!(dy < g_lengthTolerance))
        return false;
    return dx * dx + dy * dy < g_lengthToleranceSquared;
}

bool CPoint2d::IsValid() const
{
    return std::isfinite(x) && std::isfinite(y);
}

} // namespace tavrel::geometry
