/*
 * Shared gtest helpers: PointNear, VectorNear and UnitNear unpack their coordinates into Near3,
 * whose AssertionResult makes a failed EXPECT_TRUE print both triples and the eps.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/point2d.h"
#include "geometry/point3d.h"
#include "geometry/tolerance.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"

namespace tavrel::geometry::test
{

// Restores the length tolerance when a test that changed it ends.
struct ToleranceGuard
{
    // Reads the global when the guard is constructed, so create the guard before changing
    // g_lengthTolerance. The destructor also runs when a failed ASSERT returns early.
    double saved = g_lengthTolerance;
    ~ToleranceGuard() { g_lengthTolerance = saved; }
};

inline ::testing::AssertionResult Near3(double ax, double ay, double az, double x, double y, double z,
                                        double eps)
{
    // The axes are compared one by one with eps included, so eps 0 asks for exact equality. A NaN
    // coordinate makes its comparison false and so reports a failure.
    if (std::fabs(ax - x) <= eps && std::fabs(ay - y) <= eps && std::fabs(az - z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << ax << ", " << ay << ", " << az << ") is not within " << eps
                                         << " of (" << x << ", " << y << ", " << z << ")";
}

inline ::testing::AssertionResult PointNear(const CPoint3d& p, double x, double y, double z,
                                            double eps = 1e-9)
{
    return Near3(p.m_x, p.m_y, p.m_z, x, y, z, eps);
}

inline ::testing::AssertionResult VectorNear(const CVector3d& v, double x, double y, double z,
                                             double eps = 1e-9)
{
    return Near3(v.m_x, v.m_y, v.m_z, x, y, z, eps);
}

inline ::testing::AssertionResult UnitNear(const CUnitVector3d& u, double x, double y, double z,
                                           double eps = 1e-9)
{
    return Near3(u.m_x, u.m_y, u.m_z, x, y, z, eps);
}

} // namespace tavrel::geometry::test
