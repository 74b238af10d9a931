// IDrawingBase: the geometric half of drawing and picking. Entities walking down the component
// hierarchy push their placements, section planes and selection volumes here, and read back the
// accumulated transformation, the eye point and view direction in their own coordinates and the
// volume they are tested against. Views implement it once (CDrawingBase, shared by every view
// interface through virtual inheritance); pick helpers implement it by forwarding to their view.
#pragma once

#include "geometry/point3d.h"
#include "geometry/transformation.h"
#include "geometry/unitvector3d.h"

namespace tavrel::geometry
{
class IGeomFilter;
} // namespace tavrel::geometry

class CActiveSectionPlaneStack;
class CSectionPlane;

class IDrawingBase
{
public:
    virtual ~IDrawingBase() = default;

    // Enters the coordinates placed by t in the current ones; bApplyToGL also multiplies t onto the
    // GL modelview matrix, and the matching pop must pass the same value.
    virtual void PushTransform(const tavrel::geometry::CTransformation& t, bool bApplyToGL) = 0;
    virtual void PopTransform(bool bApplyToGL) = 0;
    virtual bool IsTransformActive() const = 0;
    // Local to world, and back; the identity at the outermost level.
    virtual tavrel::geometry::CTransformation GetTransformation() const = 0;
    virtual tavrel::geometry::CTransformation GetInverseTransformation() const = 0;
    virtual tavrel::geometry::CPoint3d GetLocalEyePoint() const = 0;
    virtual tavrel::geometry::CUnitVector3d GetLocalViewDirection() const = 0;
    // Starts a frame: the world eye point and viewing direction (eye to target) become the only
    // entries of their stacks.
    virtual void PushLocalView(const tavrel::geometry::CPoint3d& eye,
                               const tavrel::geometry::CUnitVector3d& direction) = 0;

    // The filter in force, null when none (or while a null filter is pushed).
    virtual tavrel::geometry::IGeomFilter* GetGeomFilter() const = 0;
    virtual void ClearGeomFilters() = 0;
    // Takes ownership; pushed onto a filter in force, only what both accept passes.
    virtual void PushGeomFilter(tavrel::geometry::IGeomFilter* filter) = 0;
    virtual void PopGeomFilter() = 0;

    virtual void PushSectionPlane(CSectionPlane* plane, bool bApplyToGL) = 0;
    virtual void PopSectionPlane(bool bApplyToGL) = 0;
    virtual void SetIgnoreSectionPlanes(bool bIgnore) = 0;
    virtual CActiveSectionPlaneStack* GetActiveSectionPlaneStack() = 0;
};
