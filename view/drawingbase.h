// CDrawingBase: the drawing-base half every view carries. It keeps what a walk down the component
// hierarchy accumulates: each nesting depth's transformation to world coordinates with its inverse,
// the camera's eye point and view direction in the current local coordinates, the stack of geometry
// filters (owned) and the active section planes.
#pragma once

#include <vector>

#include "model/draw/activesectionplanestack.h"
#include "viewapi/idrawingbase.h"

class CDrawingBase : public virtual IDrawingBase
{
public:
    CDrawingBase();
    ~CDrawingBase() override;
    CDrawingBase(const CDrawingBase&) = delete;
    CDrawingBase& operator=(const CDrawingBase&) = delete;

    void PushTransform(const tavrel::geometry::CTransformation& t, bool bApplyToGL) override;
    void PopTransform(bool bApplyToGL) override;
    bool IsTransformActive() const override;
    tavrel::geometry::CTransformation GetTransformation() const override;
    tavrel::geometry::CTransformation GetInverseTransformation() const override;
    tavrel::geometry::CPoint3d GetLocalEyePoint() const override;
    tavrel::geometry::CUnitVector3d GetLocalViewDirection() const override;
    void PushLocalView(const tavrel::geometry::CPoint3d& eye,
                       const tavrel::geometry::CUnitVector3d& direction) override;
    tavrel::geometry::IGeomFilter* GetGeomFilter() const override;
    void ClearGeomFilters() override;
    void PushGeomFilter(tavrel::geometry::IGeomFilter* filter) override;
    void PopGeomFilter() override;
    void PushSectionPlane(CSectionPlane* plane, bool bApplyToGL) override;
    void PopSectionPlane(bool bApplyToGL) override;
    void SetIgnoreSectionPlanes(bool bIgnore) override;
    CActiveSectionPlaneStack* GetActiveSectionPlaneStack() override;

    int GetTransformDepth() const { return static_cast<int>(m_transformStack.size()); }
    int GetGeomFilterDepth() const { return static_cast<int>(m_geomFilterStack.size()); }
    int GetLocalViewDepth() const { return static_cast<int>(m_eyePointStack.size()); }

protected:
    // Each entry maps the local coordinates of its depth to world coordinates.
    std::vector<tavrel::geometry::CTransformation> m_transformStack;
    std::vector<tavrel::geometry::CTransformation> m_inverseTransformStack;
    // Owned; a null entry suspends filtering.
    std::vector<tavrel::geometry::IGeomFilter*> m_geomFilterStack;
    CActiveSectionPlaneStack m_sectionPlaneStack;
    // Entry 0 in world coordinates, each further entry in the local coordinates of its depth.
    std::vector<tavrel::geometry::CPoint3d> m_eyePointStack;
    std::vector<tavrel::geometry::CUnitVector3d> m_viewDirectionStack;
};
