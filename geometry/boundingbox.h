#pragma once

#include "geometry/point2d.h"
#include "geometry/point3d.h"
#include "geometry/range.h"

namespace tavrel::geometry
{

class CUnitVector3d;

// What the 2D and 3D boxes share: N ranges, each tested for emptiness on its own.
template <int N> class TBoundingBox
{
public:
    void SetEmpty();
    // The box as a whole counts as empty when its x range is.
    bool IsEmpty() const { return m_range[0].IsEmpty(); }
    // Axes with max ≤ min (empty or one-value) count 0.
    double GetDiagonalSquared() const;
    double GetDiagonal() const;
    void Expand(double d);
    bool Intersects(const TBoundingBox& box) const;
    bool IsValid() const;

    CRange m_range[N];

protected:
    void AddCoords(const double* c);
    void Unite(const TBoundingBox& box);
    bool ContainsCoords(const double* c) const;
    bool StrictlyContainsCoords(const double* c) const;
    bool StrictlyContainsRanges(const TBoundingBox& box) const;
    bool IntersectRanges(const TBoundingBox& box, TBoundingBox& out) const;
    void IntersectionRanges(const TBoundingBox& box, TBoundingBox& out) const;
    void CenterCoords(double* c) const;
    void CornerCoords(int i, double* c) const;
};

class CBoundingBox2d : public TBoundingBox<2>
{
public:
    CBoundingBox2d() = default;

    const CRange& XRange() const { return m_range[0]; }
    const CRange& YRange() const { return m_range[1]; }

    CPoint2d GetCenter() const;
    CPoint2d Center() const { return GetCenter(); }
    CPoint2d GetCorner(int i) const;

    void Add(const CPoint2d& p);
    CBoundingBox2d& operator+=(const CPoint2d& p)
    {
        Add(p);
        return *this;
    }
    CBoundingBox2d& operator+=(const CBoundingBox2d& box);

    bool Contains(const CPoint2d& p) const;
    bool StrictlyContains(const CPoint2d& p) const;
    // No emptiness test, unlike the 3D form.
    bool StrictlyContains(const CBoundingBox2d& box) const;
    bool Intersect(const CBoundingBox2d& box, CBoundingBox2d& out) const;
    CBoundingBox2d GetIntersection(const CBoundingBox2d& box) const;
};

class CBoundingBox3d : public TBoundingBox<3>
{
public:
    CBoundingBox3d() = default;

    const CRange& XRange() const { return m_range[0]; }
    const CRange& YRange() const { return m_range[1]; }
    const CRange& ZRange() const { return m_range[2]; }

    CPoint3d GetMin() const;
    CPoint3d GetMax() const;
    // Axis 0 reads x, 1 reads y, any other value z.
    double GetMin(int axis) const;
    double GetMax(int axis) const;
    CPoint3d GetCenter() const;
    CPoint3d Center() const { return GetCenter(); }
    CPoint3d GetCorner(int i) const;

    void Add(const CPoint3d& p);
    CBoundingBox3d& operator+=(const CPoint3d& p)
    {
        Add(p);
        return *this;
    }
    CBoundingBox3d& operator+=(const CBoundingBox3d& box);
    using TBoundingBox<3>::Expand;
    void Expand(const CVector3d& v);

    bool Contains(const CPoint3d& p) const;
    bool StrictlyContains(const CPoint3d& p) const;
    bool StrictlyContains(const CBoundingBox3d& box) const;
    bool Intersect(const CBoundingBox3d& box, CBoundingBox3d& out) const;
    CBoundingBox3d GetIntersection(const CBoundingBox3d& box) const;

    // Whether some part of the segment lies in the closed box (outcode clipping).
    bool IntersectsSegment(const CPoint3d& p0, const CPoint3d& p1) const;
    // Face 1..6: x.min, x.max, y.min, y.max, z.min, z.max with the outward normal.
    void GetFacePlane(int face, CPoint3d& point, CUnitVector3d& normal) const;
};

CBoundingBox2d operator+(const CBoundingBox2d& box, const CPoint2d& p);
CBoundingBox2d operator+(const CBoundingBox2d& a, const CBoundingBox2d& b);
CBoundingBox3d operator+(const CBoundingBox3d& box, const CPoint3d& p);
CBoundingBox3d operator+(const CBoundingBox3d& a, const CBoundingBox3d& b);

} // namespace tavrel::geometry
