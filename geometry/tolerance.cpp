/*
 * Holds the tolerance values, all initialised at compile time so that static constructors
 * elsewhere can read them, and the zero test against the adjustable one.
 */
#include "geometry/tolerance.h"

#include <cmath>

namespace tavrel::geometry
{

namespace
{
constexpr double kInitialLengthTolerance = 0.001;
}

double g_lengthTolerance = kInitialLengthTolerance;
extern constinit const double g_lengthToleranceSquared = kInitialLengthTolerance * kInitialLengthTolerance;
extern constinit const double g_zeroLengthSquared = 1e-20;
extern constinit const float g_floatLengthTolerance = 0.001f;

bool IsZero(double v)
{
    return std::fabs(v) < g_lengthTolerance;
}

} // namespace tavrel::geometry
