// CSketchCS: a coordinate system placed in the model, an origin and three orthonormal axes. The model
// root owns one, the drawing axes the view shows as red, green and blue lines; scenes copy them. The
// axes never carry a material or a layer and refuse to be erased from a container.
#pragma once

#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"
#include "model/entity/drawingelement.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"

namespace tavrel::geometry
{
class CPlane;
}

class CSketchCS : public CEntityInherit<CDrawingElement, CSketchCS, KVR_SketchCS>
{
    DECLARE_SERIAL(CSketchCS)
    friend CEntityInherit;

public:
    CSketchCS();
    CSketchCS(const tavrel::geometry::CPoint3d& origin, const tavrel::geometry::CUnitVector3d& x,
              const tavrel::geometry::CUnitVector3d& y, const tavrel::geometry::CUnitVector3d& z);
    CSketchCS(const CSketchCS& other);
    CSketchCS& operator=(const CSketchCS&) = delete;
    ~CSketchCS() override;

    void Serialize(CArchive& ar) override;
    // Only an orthonormal transformation that does not mirror moves the axes.
    void Transform(const tavrel::geometry::CTransformation& transform) override;
    KV_DRAW_LAYER void Draw(IModelView* pView) override;
    KV_DRAW_LAYER bool GetPickDepth(IPickHelper& helper, double& dNear, double& dFar) override;
    // The hidden flag alone; layers and the view's settings do not hide the axes.
    bool IsHidden(IModelView* pView) override;
    KV_DRAW_LAYER int Pick(IPickHelper& helper) override;
    int Intersect(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& point) override;
    bool CanHaveMaterial(CMaterial* pMaterial) override;
    bool EraseFrom(CComponent* pComponent) override;

    const tavrel::geometry::CPoint3d& GetOrigin() const { return m_origin; }
    // 0 x, 1 y, 2 z; any other index asserts and answers x.
    const tavrel::geometry::CUnitVector3d& GetAxis(int i) const;
    tavrel::geometry::CTransformation GetTransformation() const;
    tavrel::geometry::CTransformation GetTransformationAt(const tavrel::geometry::CPoint3d& origin) const;
    tavrel::geometry::CPlane GetPlane() const;
    tavrel::geometry::CTransformation
    GetTransformationForNormal(const tavrel::geometry::CPoint3d& point,
                               const tavrel::geometry::CUnitVector3d& normal) const;

    // Each records the change first, except CopyFrom.
    void Set(const tavrel::geometry::CPoint3d& origin, const tavrel::geometry::CUnitVector3d& x,
             const tavrel::geometry::CUnitVector3d& y, const tavrel::geometry::CUnitVector3d& z);
    void SetOrigin(const tavrel::geometry::CPoint3d& origin);
    void SetXAxis(const tavrel::geometry::CUnitVector3d& axis);
    void SetYAxis(const tavrel::geometry::CUnitVector3d& axis);
    void SetZAxis(const tavrel::geometry::CUnitVector3d& axis);
    void CopyFrom(const CSketchCS& other);
    void Reset();
    void SetTransformation(const tavrel::geometry::CTransformation& transform);
    void MoveAndRotate(double dx, double dy, double dz, double ax, double ay, double az);

protected:
    tavrel::geometry::CPoint3d m_origin;
    tavrel::geometry::CUnitVector3d m_xaxis;
    tavrel::geometry::CUnitVector3d m_yaxis;
    tavrel::geometry::CUnitVector3d m_zaxis;

public:
    // The layer record the last read met before the axes let go of their layer (the axes keep
    // none), for the reader to free when no layer list holds it; null afterwards.
    CLayer* TakeLayerRead();

private:
    void SwapOwn(CSketchCS& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    CLayer* m_pLayerRead = nullptr;
};
