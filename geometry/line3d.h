#pragma once

#include "geometry/ray3d.h"

namespace tavrel::geometry
{

// A ray with a parameter range: an infinite line, a half-line or a segment. An end is bounded when
// its parameter lies strictly inside (−1e30, 1e30).
class CLine3d : public CRay3d
{
public:
    static constexpr double kUnbounded = 1e30;

    // Clip outcode bits of a point against a box, and the axis masks of ComputeOutcode.
    enum EOutcode
    {
        kXBelow = 1,
        kYBelow = 2,
        kZBelow = 4,
        kXAbove = 8,
        kYAbove = 16,
        kZAbove = 32
    };
    enum EAxisMask
    {
        kMaskX = 1,
        kMaskY = 2,
        kMaskZ = 4,
        kMaskAll = 7
    };

    CLine3d() = default;
    // A bounded start lies at parameter 0, a bounded end at parameter 1.
    CLine3d(const CRay3d& ray, bool unboundedStart, bool unboundedEnd);
    // The segment p1 → p2.
    CLine3d(const CPoint3d& p1, const CPoint3d& p2);

    bool HasStart() const { return m_tmin > -kUnbounded; }
    bool HasEnd() const { return m_tmax < kUnbounded; }
    bool IsDegenerate() const;
    // p receives the point at the end's parameter in every case; false when that end is unbounded.
    bool GetStartPoint(CPoint3d& p) const;
    bool GetEndPoint(CPoint3d& p) const;
    // The half-line from the one bounded end towards the unbounded side; false otherwise.
    bool GetRay(CRay3d& out) const;

    // Same points, opposite direction; start and end exchange.
    void Reverse();
    void SetStartPoint(const CPoint3d& p);
    void SetEndPoint(const CPoint3d& p);
    // Keeps the bounded end in place and lets the line leave it along u; false when no end is bounded.
    bool SetDirection(const CUnitVector3d& u);

    static int ComputeOutcode(const CBoundingBox3d& box, const CPoint3d& p, unsigned int mask);
    // Whether the line meets the box; the line is not changed.
    bool IntersectsBox(const CBoundingBox3d& box) const;
    // The name the picking code uses for the box test.
    bool ClipToBox(const CBoundingBox3d& box) const { return IntersectsBox(box); }
    // Keeps the part on the positive side; false when it is all below or less than the tolerance remains.
    bool ClipToPlane(const CPlane& plane);
    bool IsValid() const;

    double m_tmin = -kUnbounded;
    double m_tmax = kUnbounded;
};

} // namespace tavrel::geometry
