#pragma once

#include "geometry/point3d.h"

namespace tavrel::geometry
{

// Result bits of IntersectSegments: where the meeting point lies on A and on B.
enum ESegmentHit
{
    kHitAStart = 1,
    kHitAEnd = 2,
    kHitAInterior = 4,
    kHitBStart = 8,
    kHitBEnd = 16,
    kHitBInterior = 32,
};

// Where segment a0-a1 meets segment b0-b1 within the length tolerance. Returns the OR of one A bit
// and one B bit, or 0 when they do not meet (then *ta = *tb = −1 and out is not written). ta and tb
// may be null.
int IntersectSegments(CPoint3d& out, const CPoint3d& a0, const CPoint3d& a1, const CPoint3d& b0,
                      const CPoint3d& b1, double* ta, double* tb);
bool IntersectSegments(CPoint3d& out, const CPoint3d& a0, const CPoint3d& a1, const CPoint3d& b0,
                       const CPoint3d& b1);

} // namespace tavrel::geometry
