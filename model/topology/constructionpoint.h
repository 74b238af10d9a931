// CConstructionPoint: a guide point, optionally with the point it was measured from and the dashed
// segment between the two.
#pragma once

#include "geometry/point3d.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"
#include "model/topology/constructionline.h"

// Adds a position, an anchor and a flag to the common guide base. The class offers no setter for
// the anchor or the flag; after construction they change through Transform, SwapOwn or Serialize.
class CConstructionPoint
    : public CEntityInherit<CConstructionGeometry, CConstructionPoint, KVR_ConstructionPoint>
{
    DECLARE_SERIAL(CConstructionPoint)
    friend CEntityInherit;

public:
    CConstructionPoint();
    // Leaves the anchor default-constructed and its segment switched off.
    explicit CConstructionPoint(const tavrel::geometry::CPoint3d& position);
    // Giving an anchor also switches its segment on.
    CConstructionPoint(const tavrel::geometry::CPoint3d& position, const tavrel::geometry::CPoint3d& anchor);
    // Assignment is ruled out; state is exchanged through SwapOwn and duplicated by the protected
    // copy constructor.
    CConstructionPoint& operator=(const CConstructionPoint&) = delete;

    void Serialize(CArchive& ar) override;
    void Transform(const tavrel::geometry::CTransformation& transform) override;
    void AddBounds(tavrel::geometry::CBoundingBox3d& box) override;
    void AddTransformedBounds(const tavrel::geometry::CTransformation& transform,
                              tavrel::geometry::CBoundingBox3d& box) override;
    int Intersect(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& point) override;
    // Moves the point but not its anchor.
    void SetPosition(const tavrel::geometry::CPoint3d& point) override;
    KV_DRAW_LAYER void Draw(IModelView* pView) override;
    // A cross of three pixels each way, with the dashed anchor segment; bKeepState leaves colour, stipple
    // and width as the caller set them.
    KV_DRAW_LAYER void DrawMarker(IModelView* pView, bool bKeepState);
    KV_DRAW_LAYER int Pick(IPickHelper& pick) override;
    KV_DRAW_LAYER bool GetPickDepth(IPickHelper& pick, double& dNear, double& dFar) override;
    KV_DRAW_LAYER void AddScreenBounds(IModelView* pView, tavrel::geometry::CBoundingBox3d& box) override;
    KV_DRAW_LAYER bool ExportGeometry(IGeometryExportSink& sink) override;

    const tavrel::geometry::CPoint3d& GetPosition() const { return m_position; }
    // Meaningful to a caller when ShowsAnchorLine is true; otherwise it is whatever the anchor was
    // built or loaded with.
    const tavrel::geometry::CPoint3d& GetAnchor() const { return m_anchor; }
    bool ShowsAnchorLine() const { return m_bShowAnchorLine; }

protected:
    CConstructionPoint(const CConstructionPoint& other);

private:
    // Private, but within reach of CEntityInherit, which is a friend.
    void SwapOwn(CConstructionPoint& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    tavrel::geometry::CPoint3d m_position;
    // Must hold a valid point even when it is not shown, because CheckOwnValidity tests it
    // regardless.
    tavrel::geometry::CPoint3d m_anchor;
    bool m_bShowAnchorLine;
};
