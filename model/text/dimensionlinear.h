// CDimensionLinear: the distance between two points of the model, each a point reference that follows
// its geometry: two extension lines, a dimension line with an end mark at each end, and the measured
// length as text. The dimension lies in a plane of its own (normal and x axis) and measures along the
// two points, or along the plane's x or y direction.
#pragma once

#include "geometry/transformation.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"
#include "model/entity/pointref.h"
#include "model/text/dimension.h"

class CDimensionLinear : public CEntityInherit<CDimension, CDimensionLinear, KVR_DimensionLinear>
{
    DECLARE_SERIAL(CDimensionLinear)
    friend CEntityInherit;

public:
    CDimensionLinear();
    // Registers the dimension with the geometry both references use.
    CDimensionLinear(const CPointRef& first, const CPointRef& second);
    CDimensionLinear& operator=(const CDimensionLinear&) = delete;
    ~CDimensionLinear() override;

    using CDimension::Transform;

    void Serialize(CArchive& ar) override;
    bool CollectRelatedEntities(CEntitySet& set) override;
    // The references leave the back-reference table while they change hands.
    void Swap(CEntity& other) override;
    void OnReferencedEntityChanged(CEntity* pEntity, int kind, void* data) override;
    void AddBackReferences() override;
    void RemoveBackReferences() override;
    void AddTransformedBounds(const tavrel::geometry::CTransformation& transform,
                              tavrel::geometry::CBoundingBox3d& box) override;
    KV_DRAW_LAYER int Pick(IPickHelper& pick) override;
    bool ReferencesEntity(const CEntity* pEntity) const override;
    void CollectReferencedEntities(CEntitySet& set) const override;
    void ReplaceReferencedEntity(CEntity* pFrom, CEntity* pTo) override;
    bool ValidateReferences(bool bFix, int reserved) override;
    void ApplyStyle(CDimensionStyle* pStyle) override;
    KV_DRAW_LAYER bool GetTextPlacement(IModelView* pView, tavrel::geometry::CPoint3d& anchor, int& alignment,
                                        int& justification) override;
    tavrel::geometry::CPlane GetPlane() override;
    tavrel::geometry::CPoint3d GetReferencePoint() override;
    void DetachOutside(const CEntitySet& set, bool bMarkOnly) override;
    void OnEntitiesReplaced(const CEntitySet& set, CComponentInstance* pInstance) override;
    void OnInstanceExploded(CComponentInstance* pInstance, const CMapPtrToPtr* pMap) override;
    void Transform(const tavrel::geometry::CTransformation& transform, int operation, int relation) override;
    bool IsAssociative() override;
    KV_DRAW_LAYER CString GetValueText(IModelView* pView, int* pNoPlaceholder) override;
    KV_DRAW_LAYER void DrawDimension(IModelView* pView, bool bDrawNormally) override;
    KV_DRAW_LAYER int GetPixelLength(IModelView* pView) override;

    void ResetDefaults();
    tavrel::geometry::CPoint3d GetFirstPoint();
    tavrel::geometry::CPoint3d GetSecondPoint();
    const CPointRef& GetFirstPointRef() const { return m_pointRef1; }
    const CPointRef& GetSecondPointRef() const { return m_pointRef2; }
    void SetFirstPointRef(const CPointRef& pointRef);
    void SetSecondPointRef(const CPointRef& pointRef);
    const tavrel::geometry::CUnitVector3d& GetNormal() const { return m_normal; }
    const tavrel::geometry::CUnitVector3d& GetXAxis() const { return m_xAxis; }
    void SetNormal(const tavrel::geometry::CUnitVector3d& normal);
    void SetXAxis(const tavrel::geometry::CUnitVector3d& xAxis);
    int GetMeasureDirection() const { return m_measureDirection; }
    void SetMeasureDirection(int direction);
    double GetOffset() const { return m_offset; }
    void SetOffset(double offset);
    int GetTextPosition() const { return m_textPosition; }
    void SetTextPosition(int position);
    double GetTextOutsideValue() const { return m_textOutside; }
    void SetTextOutsideValue(double value);
    // -1 beyond the first end, 0 centred, +1 beyond the second end; other negative sides are ignored.
    void SetTextOutside(int side);
    int GetTextOutside() const;
    // The dimension line passes through the point.
    void SetOffsetThroughPoint(const tavrel::geometry::CPoint3d& point);

    // Origin the first point, x along the measured direction, z the normal.
    tavrel::geometry::CTransformation GetFrame();
    // The plane's own frame, without the turn by the measure direction.
    tavrel::geometry::CTransformation GetPlaneTransformation();
    // In frame coordinates: 0, 1 the points in the plane, 2, 3 the dimension line, 4, 5 the points.
    void GetLocalGeometry(tavrel::geometry::CTransformation& frame, tavrel::geometry::CPoint3d points[6]);

protected:
    CDimensionLinear(const CDimensionLinear& other);

private:
    void SwapOwn(CDimensionLinear& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    // Shared by the core's bodies and the drawing layer's.
    static tavrel::geometry::CVector3d LinearAxis(const tavrel::geometry::CUnitVector3d& u);
    static bool IsBelowTolerance(double value);
    KV_DRAW_LAYER tavrel::geometry::CPoint3d GetTextAnchor(IModelView* pView,
                                                           const tavrel::geometry::CPoint3d& A,
                                                           const tavrel::geometry::CPoint3d& B) const;
    // The extension-line directions; answers whether both point to the same side.
    bool GetExtensionDirections(const tavrel::geometry::CPoint3d& P0, const tavrel::geometry::CPoint3d& P1,
                                tavrel::geometry::CVector3d& d1, tavrel::geometry::CVector3d& d2) const;
    // Where the text stands; true when the dimension line must leave a gap for it.
    KV_DRAW_LAYER bool PlaceText(IModelView* pView, const tavrel::geometry::CPoint3d& P,
                                 const tavrel::geometry::CPoint3d& A, const tavrel::geometry::CPoint3d& B,
                                 bool bSameSide, const tavrel::geometry::CVector3d& X,
                                 const tavrel::geometry::CVector3d& Y, int& alignment,
                                 tavrel::geometry::CPoint3d& T) const;

    CPointRef m_pointRef1;
    CPointRef m_pointRef2;
    tavrel::geometry::CUnitVector3d m_normal;
    tavrel::geometry::CUnitVector3d m_xAxis;
    int m_measureDirection;
    double m_offset;
    double m_textOutside;
    int m_textPosition;
};
