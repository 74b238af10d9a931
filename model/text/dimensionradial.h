// CDimensionRadial: the radius or diameter of a circular arc. It refers to an edge whose curve is a true
// arc and keeps a copy of that arc, refreshed on every use, so that it goes on showing the arc as a
// free dimension once the edge is erased or stops being an arc. The leader stands at an angle on the
// circle; its length is a fraction of the radius, or a distance beyond the arc when negative.
#pragma once

#include "geometry/circle3d.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"
#include "model/text/dimension.h"

class CEdge;

class CDimensionRadial : public CEntityInherit<CDimension, CDimensionRadial, KVR_DimensionRadial>
{
    DECLARE_SERIAL(CDimensionRadial)
    friend CEntityInherit;

public:
    CDimensionRadial();
    // Registers the dimension with the edge.
    explicit CDimensionRadial(CEdge* pEdge);
    CDimensionRadial& operator=(const CDimensionRadial&) = delete;
    ~CDimensionRadial() override;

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
    KV_DRAW_LAYER bool GetTextPlacement(IModelView* pView, tavrel::geometry::CPoint3d& anchor, int& alignment,
                                        int& justification) override;
    tavrel::geometry::CPlane GetPlane() override;
    tavrel::geometry::CPoint3d GetReferencePoint() override;
    void DetachOutside(const CEntitySet& set, bool bMarkOnly) override;
    void OnEntitiesReplaced(const CEntitySet& set, CComponentInstance* pInstance) override;
    void Transform(const tavrel::geometry::CTransformation& transform, int operation, int relation) override;
    bool IsAssociative() override;
    KV_DRAW_LAYER CString GetValueText(IModelView* pView, int* pNoPlaceholder) override;
    KV_DRAW_LAYER void DrawDimension(IModelView* pView, bool bDrawNormally) override;
    KV_DRAW_LAYER int GetPixelLength(IModelView* pView) override;

    // The edge's arc when it still has one (refreshing the copy), else the copy.
    tavrel::geometry::CArc3d GetArc();
    // L0 the leader's outer end, L1 the marked point on the circle, L2 the opposite point.
    void GetLeaderPoints(tavrel::geometry::CPoint3d& L0, tavrel::geometry::CPoint3d& L1,
                         tavrel::geometry::CPoint3d& L2);
    CEdge* GetArcEdge() const { return m_pArcEdge; }
    void SetArcEdge(CEdge* pEdge);
    // Lets go of the edge; the arc copy stays.
    void Detach();
    double GetAngle() const { return m_t; }
    void SetAngle(double t);
    double GetLeaderLength() const { return m_leader; }
    void SetLeaderLength(double leader);
    bool IsDiameter() const { return m_bDiameter; }
    void SetDiameter(bool bDiameter);
    void SetArc(const tavrel::geometry::CArc3d& arc) { m_arc = arc; }
    bool IsWriteDetached() const { return m_bWriteDetached; }
    void SetLeaderPoint(const tavrel::geometry::CPoint3d& point, bool bUseDefaultLength,
                        bool bAllowBeyondAsFraction);

protected:
    CDimensionRadial(const CDimensionRadial& other);

private:
    void SwapOwn(CDimensionRadial& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    // Where the text stands; true when it stands beside the leader's end.
    KV_DRAW_LAYER bool PlaceText(IModelView* pView, const tavrel::geometry::CPoint3d& L0,
                                 const tavrel::geometry::CPoint3d& L1, const tavrel::geometry::CPlane& plane,
                                 tavrel::geometry::CPoint3d& T, int& alignment, int& justification) const;

    CEdge* m_pArcEdge;
    tavrel::geometry::CArc3d m_arc;
    double m_t;
    double m_leader;
    bool m_bDiameter;
    bool m_bWriteDetached;
};
