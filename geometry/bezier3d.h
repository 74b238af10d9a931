#pragma once

#include "geometry/point3d.h"
#include "geometry/ray3d.h"
#include "geometry/unitvector3d.h"

namespace tavrel::geometry
{

// Receives a flattened curve: each call gives the end of the next segment, which starts where the
// previous one ended (at the curve's start for the first).
class IBezier3dDraw
{
public:
    virtual ~IBezier3dDraw() = default;
    virtual void LineTo(const CPoint3d& p) = 0;
};

// A cubic Bezier curve from P0 (t = 0) to P3 (t = 1) with inner control points P1 and P2.
class CBezier3d
{
public:
    // Halvings beyond this depth are drawn as straight pieces, so curves that never become flat
    // (non-finite points, a tolerance of 0) still end.
    static constexpr int kMaxDrawDepth = 16;

    CBezier3d() = default;
    CBezier3d(const CPoint3d& p0, const CPoint3d& p1, const CPoint3d& p2, const CPoint3d& p3);
    // Leaves start along startDir and arrives at end along endDir; inner points at a third of the distance.
    CBezier3d(const CPoint3d& start, const CUnitVector3d& startDir, const CPoint3d& end,
              const CUnitVector3d& endDir);

    CPoint3d GetPoint(double t) const;
    CUnitVector3d GetTangent(double t) const;
    CRay3d GetTangentRay(double t) const;
    bool IsFlat(double tol) const;
    void Split(CBezier3d& left, CBezier3d& right) const;
    void Draw(IBezier3dDraw* out, double tol) const;

    CPoint3d m_p0;
    CPoint3d m_p1;
    CPoint3d m_p2;
    CPoint3d m_p3;

private:
    void Draw(IBezier3dDraw* out, double tol, int depth) const;
};

} // namespace tavrel::geometry
