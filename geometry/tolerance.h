#pragma once

// The one process-wide length tolerance of the geometry kernel and the thresholds derived from it.

namespace tavrel::geometry
{

// The length tolerance in model units. Every point and vector comparison reads it at call time; the
// hidden-line face boolean tightens it while it runs and restores it afterwards.
extern double g_lengthTolerance;

// The square of the start-up tolerance (1e-6). Later changes of g_lengthTolerance do not reach it.
extern const double g_lengthToleranceSquared;

// A squared length at or below this counts as zero length.
extern const double g_zeroLengthSquared;

// Single-precision tolerance for render code that works in floats.
extern const float g_floatLengthTolerance;

// The name the view code uses for the zero threshold.
inline const double& g_zeroToleranceSquared = g_zeroLengthSquared;

// The smallest length the length-returning normalisations accept; a fixed constant, not a tolerance.
inline constexpr double DivideByZeroTol = 1e-10;

// True when |v| is below the current length tolerance.
bool IsZero(double v);

} // namespace tavrel::geometry
