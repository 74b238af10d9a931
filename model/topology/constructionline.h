// Construction geometry: the guides a user places while modelling. They never carry a material.
// CConstructionGeometry is the common base; CConstructionLine is an infinite line, a half-line or a
// segment.
#pragma once

#include "geometry/line3d.h"
#include "model/entity/drawingelement.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"
#include "model/topology/lineprovider.h"

class CConstructionGeometry
    : public CEntityInherit<CDrawingElement, CConstructionGeometry, KVR_ConstructionGeometry>
{
    DECLARE_SERIAL(CConstructionGeometry)
    friend CEntityInherit;

public:
    CConstructionGeometry() = default;
    void Serialize(CArchive& ar) override;
    bool CanHaveMaterial(CMaterial* pMaterial) override;

    virtual void SetPosition(const tavrel::geometry::CPoint3d& point);

    // ---- drawing (constructiondraw.cpp)
    // Hidden as a group by "HideConstructionGeometry".
    KV_DRAW_LAYER bool IsVisible(IModelView* pView) override;
    // The construction colour (or the layer's with colour by layer), blended halfway to the background
    // when hidden; the highlight or locked colour when selected.
    KV_DRAW_LAYER tavrel::utils::CColor GetDrawColor(IModelView* pView) override;

protected:
    CConstructionGeometry(const CConstructionGeometry& other) = default;
    // Drawn only at full detail and while the view does not suppress construction geometry.
    KV_DRAW_LAYER bool IsDrawnIn(IModelView* pView);
};

// Dash patterns: hidden guides are drawn finer.
constexpr WORD kConstructionStippleHidden = 0x3333;
constexpr WORD kConstructionStipple = 0x0F0F;

class CConstructionLine
    : public CEntityInherit<CConstructionGeometry, CConstructionLine, KVR_ConstructionLine>
{
    DECLARE_SERIAL(CConstructionLine)
    friend CEntityInherit;

public:
    CConstructionLine();
    explicit CConstructionLine(const tavrel::geometry::CRay3d& ray);
    explicit CConstructionLine(const tavrel::geometry::CLine3d& line);
    CConstructionLine(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2);
    CConstructionLine& operator=(const CConstructionLine&) = delete;

    void Serialize(CArchive& ar) override;
    void Transform(const tavrel::geometry::CTransformation& transform) override;
    void AddBounds(tavrel::geometry::CBoundingBox3d& box) override;
    void AddTransformedBounds(const tavrel::geometry::CTransformation& transform,
                              tavrel::geometry::CBoundingBox3d& box) override;
    // 1 with the point of the line closest to the ray, 4 (and the origin) when they are parallel.
    int Intersect(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& point) override;
    void SetPosition(const tavrel::geometry::CPoint3d& point) override;
    tavrel::geometry::CLine3d GetLine() const { return m_line; }
    KV_DRAW_LAYER void Draw(IModelView* pView) override;
    KV_DRAW_LAYER int Pick(IPickHelper& pick) override;
    KV_DRAW_LAYER bool GetPickDepth(IPickHelper& pick, double& dNear, double& dFar) override;
    KV_DRAW_LAYER void AddScreenBounds(IModelView* pView, tavrel::geometry::CBoundingBox3d& box) override;
    KV_DRAW_LAYER bool ExportGeometry(IGeometryExportSink& sink) override;

    const tavrel::geometry::CLine3d& GetLine3d() const { return m_line; }
    void SetLine(const tavrel::geometry::CRay3d& ray);
    WORD GetStipple() const { return m_stipple; }
    // The pattern drawn: the stored one, or the default by the hidden flag.
    WORD GetDrawStipple() const;
    void SetStipple(WORD pattern);

protected:
    CConstructionLine(const CConstructionLine& other);

private:
    void SwapOwn(CConstructionLine& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    void AddPoints(tavrel::geometry::CBoundingBox3d& box,
                   const tavrel::geometry::CTransformation* pTransform) const;

    tavrel::geometry::CLine3d m_line;
    WORD m_stipple;
};
