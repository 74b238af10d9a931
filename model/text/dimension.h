// CDimension: the base of the model's dimensions (linear, radius and diameter). It holds what they
// share (the user's text, in which "<>" stands for the measured value, the font, the text orientation
// and the arrow type), draws the common part (visibility, hiding of edge-on and small dimensions,
// colour, line style, text cache) and offers the arrow heads, the text gap and the dimension line
// broken around its text to the subclasses and to texts.
#pragma once

#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"
#include "model/entity/drawingelement.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"

class CComponentInstance;
class CDimensionStyle;
class CKvFont;
class CMapPtrToPtr;
class IGLTextCache;

class CDimension : public CEntityInherit<CDrawingElement, CDimension, KVR_Dimension>
{
    DECLARE_SERIAL(CDimension)
    friend CEntityInherit;

public:
    CDimension();
    CDimension& operator=(const CDimension&) = delete;
    ~CDimension() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    void Transform(const tavrel::geometry::CTransformation& transform) override;
    void InvalidateTextCache() override;
    void OnRemovedFromComponent() override;
    KV_DRAW_LAYER void Draw(IModelView* pView) override;
    KV_DRAW_LAYER bool GetPickDepth(IPickHelper& pick, double& dNear, double& dFar) override;
    KV_DRAW_LAYER bool IsVisible(IModelView* pView) override;
    bool CanHaveMaterial(CMaterial* pMaterial) override;
    KV_DRAW_LAYER bool ExportGeometry(IGeometryExportSink& sink) override;
    KV_DRAW_LAYER tavrel::utils::CColor GetDrawColor(IModelView* pView) override;

    // ---- what the subclasses measure, draw and follow
    virtual bool ReferencesEntity(const CEntity* pEntity) const;
    virtual void CollectReferencedEntities(CEntitySet& set) const;
    virtual void ReplaceReferencedEntity(CEntity* pFrom, CEntity* pTo);
    // The attachment names the component controller uses.
    bool IsAttachedTo(const CEntity* pEntity) const { return ReferencesEntity(pEntity); }
    void CollectAttachedEntities(CEntitySet& set) const { CollectReferencedEntities(set); }
    void ReplaceAttachedEntity(CEntity* pFrom, CEntity* pTo) { ReplaceReferencedEntity(pFrom, pTo); }
    virtual bool ValidateReferences(bool bFix, int reserved);
    virtual void ApplyStyle(CDimensionStyle* pStyle);
    KV_DRAW_LAYER virtual bool GetTextPlacement(IModelView* pView, tavrel::geometry::CPoint3d& anchor,
                                                int& alignment, int& justification);
    virtual tavrel::geometry::CPlane GetPlane();
    virtual tavrel::geometry::CPoint3d GetReferencePoint();
    virtual void DetachOutside(const CEntitySet& set, bool bMarkOnly);
    virtual void OnEntitiesReplaced(const CEntitySet& set, CComponentInstance* pInstance);
    virtual void OnInstanceExploded(CComponentInstance* pInstance, const CMapPtrToPtr* pMap);
    // relation: 1 moves because everything it refers to moves, 2 given but its geometry stays, 3 given
    // with everything it refers to.
    virtual void Transform(const tavrel::geometry::CTransformation& transform, int operation, int relation);
    virtual bool IsAssociative();
    KV_DRAW_LAYER virtual CString GetValueText(IModelView* pView, int* pNoPlaceholder);
    KV_DRAW_LAYER virtual void DrawDimension(IModelView* pView, bool bDrawNormally);
    KV_DRAW_LAYER virtual int GetPixelLength(IModelView* pView);

    // ---- text, font, orientation and arrows
    void SetText(const char16_t* pszText);
    const CString& GetText() const { return m_text; }
    void SetFont(CKvFont* pFont, bool bRecord);
    // Without a font of its own, the dimension style's.
    CKvFont* GetFont() const;
    CKvFont* GetOwnFont() const { return m_pFont; }
    bool IsTextAligned() const { return m_bTextAligned; }
    void SetTextAligned(bool bAligned);
    int GetArrowType() const { return m_arrowType; }
    void SetArrowType(int type);
    // The text cache of the current GL context, kept by the drawing layer; null before a drawing.
    KV_DRAW_LAYER IGLTextCache* GetTextCache() const;

    // ---- style
    // The style of the dimension's model, else of the active model; null without either.
    CDimensionStyle* GetDimensionStyle() const;
    bool IsKeepTextReadable() const;
    int GetStyleLineWidth() const;
    tavrel::utils::CColor GetOverrideColor(bool bApplies) const;

    // ---- drawing services
    // The text with every "<>" replaced by the measured value; *pNoPlaceholder tells whether a text of
    // the user's own hides the value.
    CString GetDisplayText(IModelView* pView, int* pNoPlaceholder);
    KV_DRAW_LAYER double GetTextHeight(IModelView* pView, const tavrel::geometry::CPoint3d& point) const;
    KV_DRAW_LAYER static void DrawArrow(IModelView* pView, const tavrel::geometry::CPlane& plane,
                                        const tavrel::geometry::CPoint3d& point,
                                        const tavrel::geometry::CUnitVector3d& direction, int type,
                                        double lineWidth, double size);
    KV_DRAW_LAYER void DrawDimensionArrow(IModelView* pView, const tavrel::geometry::CPlane& plane,
                                          const tavrel::geometry::CPoint3d& point,
                                          const tavrel::geometry::CUnitVector3d& direction);
    KV_DRAW_LAYER static tavrel::geometry::CVector3d
    GetTextGap(IModelView* pView, CKvFont* pFont, const tavrel::geometry::CPoint3d& point, int alignment);
    KV_DRAW_LAYER void DrawDimensionLine(IModelView* pView, const tavrel::geometry::CPoint3d& A,
                                         const tavrel::geometry::CPoint3d& B,
                                         const tavrel::geometry::CPoint3d& anchor, CKvFont* pFont,
                                         const CString& text, int alignment, bool bAligned);
    // The eye lies in the plane through the point (within the tolerance of |normal . view|).
    KV_DRAW_LAYER static bool IsEdgeOn(double tolerance, const tavrel::geometry::CPlane& plane,
                                       const tavrel::geometry::CPoint3d& point, IModelView* pView);

protected:
    // The value text as the style wants it: unless non-associative dimensions are shown, the "~ " of an
    // inexact length and any blanks before the value go.
    CString StyledValueText(CString text) const;
    // The undo snapshot: the text, the shared font (no reference), orientation and arrow; no cache.
    CDimension(const CDimension& other);
    // The font change of SetFont and ApplyStyle, without any recording.
    void ReplaceFont(CKvFont* pFont);

    // Keeps the dimension's references out of the back-reference table for a scope where they change
    // hands (a swap with another dimension of its class), when bOut.
    class CReferencesOut
    {
    public:
        CReferencesOut(CDimension* pDimension, bool bOut) : m_pDimension(bOut ? pDimension : nullptr)
        {
            if (m_pDimension != nullptr)
                m_pDimension->RemoveBackReferences();
        }
        ~CReferencesOut()
        {
            if (m_pDimension != nullptr)
                m_pDimension->AddBackReferences();
        }
        CReferencesOut(const CReferencesOut&) = delete;
        CReferencesOut& operator=(const CReferencesOut&) = delete;

    private:
        CDimension* m_pDimension;
    };

private:
    void SwapOwn(CDimension& other);

    // The text caches of every GL context that drew the dimension.
    KV_DRAW_LAYER void ClearTextCache();
    KV_DRAW_LAYER void DeleteTextCache();

    CString m_text;
    CKvFont* m_pFont;
    bool m_bTextAligned;
    int m_arrowType;
};

// True for the entity types of texts and every kind of dimension: the entities that refer to others.
bool IsTextOrDimension(const CEntity* pEntity);
