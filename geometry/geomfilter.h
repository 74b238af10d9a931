#pragma once

#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"

namespace tavrel::geometry
{

class CTransformation;

// A region of space that picking and selection pass down the drawing of the model.
class IGeomFilter
{
public:
    virtual ~IGeomFilter() = default;
    virtual bool TestPoint(const CPoint3d& p) const = 0;
    virtual bool TestSegment(const CPoint3d& a, const CPoint3d& b) const = 0;
    // False: nothing inside the box can be selected.
    virtual bool TestBoundingBox(const CBoundingBox3d& box) const = 0;
    // wholeInside: everything in the box is selected and needs no further test.
    virtual bool TestBoundingBox(const CBoundingBox3d& box, bool& wholeInside) const = 0;
    // A new copy owned by the caller.
    virtual IGeomFilter* Clone() const = 0;
    virtual void Transform(const CTransformation& T) = 0;
    virtual const CPlane* GetFrustumPlane(int i) const = 0;
    // A segment drawn with thickness r; filters that cannot widen test the bare segment.
    virtual bool Expand(const CPoint3d& a, const CPoint3d& b, double r);
};

class CGeomFilterSelectAll : public IGeomFilter
{
public:
    bool TestPoint(const CPoint3d& p) const override;
    bool TestSegment(const CPoint3d& a, const CPoint3d& b) const override;
    bool TestBoundingBox(const CBoundingBox3d& box) const override;
    bool TestBoundingBox(const CBoundingBox3d& box, bool& wholeInside) const override;
    IGeomFilter* Clone() const override;
    void Transform(const CTransformation& T) override;
    const CPlane* GetFrustumPlane(int i) const override;
};

// What lies on one plane (section cuts).
class CGeomFilterPlane : public IGeomFilter
{
public:
    CGeomFilterPlane() = default;
    explicit CGeomFilterPlane(const CPlane& plane) : m_plane(plane) {}

    bool TestPoint(const CPoint3d& p) const override;
    bool TestSegment(const CPoint3d& a, const CPoint3d& b) const override;
    bool TestBoundingBox(const CBoundingBox3d& box) const override;
    bool TestBoundingBox(const CBoundingBox3d& box, bool& wholeInside) const override;
    IGeomFilter* Clone() const override;
    void Transform(const CTransformation& T) override;
    const CPlane* GetFrustumPlane(int i) const override;

    CPlane m_plane;
};

// What lies on or above one plane (clipping).
class CGeomFilterAbovePlane : public CGeomFilterPlane
{
public:
    explicit CGeomFilterAbovePlane(const CPlane& plane) : CGeomFilterPlane(plane) {}

    bool TestPoint(const CPoint3d& p) const override;
    bool TestSegment(const CPoint3d& a, const CPoint3d& b) const override;
    bool TestBoundingBox(const CBoundingBox3d& box) const override;
    bool TestBoundingBox(const CBoundingBox3d& box, bool& wholeInside) const override;
    IGeomFilter* Clone() const override;
};

// Six planes whose normals point out of the volume; the sixth (a frustum's far plane) is absent when
// its d is the largest finite float.
class CGeomFilterVolume : public IGeomFilter
{
public:
    static constexpr double kAbsentPlaneD = 3.4028234663852886e38;

    CGeomFilterVolume() = default;
    CGeomFilterVolume(const CPlane& p0, const CPlane& p1, const CPlane& p2, const CPlane& p3,
                      const CPlane& p4, const CPlane& p5);
    CGeomFilterVolume(const CGeomFilterVolume&) = default;

    bool TestPoint(const CPoint3d& p) const override;
    bool TestBoundingBox(const CBoundingBox3d& box) const override;
    bool TestBoundingBox(const CBoundingBox3d& box, bool& wholeInside) const override;
    void Transform(const CTransformation& T) override;
    const CPlane* GetFrustumPlane(int i) const override;

    int CountPresentPlanes() const;

    CPlane m_planes[6];
};

// Window selection: only what lies wholly inside.
class CGeomFilterInsideVolume : public CGeomFilterVolume
{
public:
    using CGeomFilterVolume::CGeomFilterVolume;
    CGeomFilterInsideVolume(const CGeomFilterInsideVolume&) = default;

    bool TestSegment(const CPoint3d& a, const CPoint3d& b) const override;
    IGeomFilter* Clone() const override;
};

// Crossing selection: whatever touches the volume.
class CGeomFilterCrossingVolume : public CGeomFilterVolume
{
public:
    using CGeomFilterVolume::CGeomFilterVolume;
    CGeomFilterCrossingVolume(const CGeomFilterCrossingVolume&) = default;

    bool TestSegment(const CPoint3d& a, const CPoint3d& b) const override;
    IGeomFilter* Clone() const override;
};

// A crossing volume that can test a thick segment by moving its planes outward for the test.
class CGeomFilterCrossingExpandedVolume : public CGeomFilterCrossingVolume
{
public:
    CGeomFilterCrossingExpandedVolume(const CGeomFilterCrossingExpandedVolume&) = default;
    explicit CGeomFilterCrossingExpandedVolume(const CGeomFilterCrossingVolume& volume)
        : CGeomFilterCrossingVolume(volume)
    {
    }

    IGeomFilter* Clone() const override;
    bool Expand(const CPoint3d& a, const CPoint3d& b, double r) override;
};

// The conjunction of its members, which it owns; tested in order, stopping at the first rejection.
class CGeomFilterCombined : public IGeomFilter
{
public:
    CGeomFilterCombined() = default;
    CGeomFilterCombined(IGeomFilter* first, IGeomFilter* second);
    CGeomFilterCombined(const CGeomFilterCombined&) = delete;
    CGeomFilterCombined& operator=(const CGeomFilterCombined&) = delete;
    ~CGeomFilterCombined() override;

    void Add(IGeomFilter* filter);

    bool TestPoint(const CPoint3d& p) const override;
    bool TestSegment(const CPoint3d& a, const CPoint3d& b) const override;
    bool TestBoundingBox(const CBoundingBox3d& box) const override;
    bool TestBoundingBox(const CBoundingBox3d& box, bool& wholeInside) const override;
    IGeomFilter* Clone() const override;
    void Transform(const CTransformation& T) override;
    const CPlane* GetFrustumPlane(int i) const override;

    std::vector<IGeomFilter*> m_filters;
};

// How far a plane must move outward to still enclose a cylinder of radius r along dir that touched it.
double GetExpansionDistance(double r, const CPlane& plane, const CUnitVector3d& dir);

} // namespace tavrel::geometry
