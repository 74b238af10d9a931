// CKvFont: the model's description of a text font (face, style, point or model-unit size, the kind of
// GL text cache that draws it), shared by reference count between styles, texts and dimensions and
// owned by the model's font table. With it live the text services every text-bearing entity uses:
// splitting into lines, measuring, anchoring, the local drawing frame, drawing and picking.
#pragma once

#include <vector>

#include "foundation/CString.h"
#include "foundation/color.h"
#include "geometry/boundingbox.h"
#include "geometry/point3d.h"
#include "geometry/vector3d.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"

namespace tavrel::geometry
{
class CPlane;
}

class CArchive;
class CDrawingElement;
class IDrawingBase;
class IGLTextCache;
class IModelView;
class IPickHelper;

// Text cache kinds.
enum
{
    kTextCacheImage = 0,
    kTextCacheOutline = 1,
    kTextCacheFilledOutline = 2
};

class CKvFont;

// Makes pSlot hold pFont: the font taken gains a reference and the one let go loses its own (either
// may be null).
void HoldFont(CKvFont*& pSlot, CKvFont* pFont);

class CKvFont : public CEntityInherit<CEntity, CKvFont, KVR_KvFont>
{
    DECLARE_SERIAL(CKvFont)
    friend CEntityInherit;

public:
    using CPoint3d = tavrel::geometry::CPoint3d;
    using CVector3d = tavrel::geometry::CVector3d;

    CKvFont();
    // The undo snapshot and Clone: every stored value and the reference count, no cached metrics.
    CKvFont(const CKvFont& other);
    CKvFont& operator=(const CKvFont&) = delete;
    ~CKvFont() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;

    virtual void AddRef();
    // At 0 the font leaves its font table and is erased, so that undo can bring it back.
    virtual void Release();
    virtual int GetRefCount() const { return m_refCount; }
    virtual void SetRefCount(int count);

    const CString& GetFaceName() const { return m_faceName; }
    bool IsItalic() const { return m_bItalic; }
    bool IsBold() const { return m_bBold; }
    int GetPointSize() const { return m_pointSize; }
    bool IsWorld() const { return m_bWorld; }
    double GetWorldSize() const { return m_worldSize; }
    int GetTextCacheKind() const { return m_textCacheKind; }
    bool AreMetricsValid() const { return m_bMetricsValid; }
    int GetPixelSize() const { return m_pixelSize; }

    void SetFaceName(const CString& face);
    void SetPointSize(int points);
    void SetBold(bool bBold);
    void SetItalic(bool bItalic);
    void SetWorld(bool bWorld);
    void SetWorldSize(double size);
    // Records in any case; assigns all six when any differs (the face ignoring case).
    void Set(const CString& face, bool bItalic, bool bBold, int points, bool bWorld, double worldSize);
    // The name a view uses when it makes its own font.
    void SetAttributes(const CString& face, bool bItalic, bool bBold, int points, bool bWorld,
                       double worldSize)
    {
        Set(face, bItalic, bBold, points, bWorld, worldSize);
    }
    void SetTextCacheKind(int kind) { m_textCacheKind = kind; }
    void InvalidateMetrics() { m_bMetricsValid = false; }
    void ComputePixelSize();

    // ---- measuring
    KV_DRAW_LAYER int GetDisplayPixelSize(IModelView* pView, const CPoint3d& point) const;
    KV_DRAW_LAYER double GetModelHeight(IModelView* pView, const CPoint3d& point) const;
    static int SplitTextIntoLines(const CString& text, std::vector<CString>& lines);
    static CString JoinLines(const std::vector<CString>& lines);
    KV_DRAW_LAYER tavrel::geometry::CBoundingBox2d MeasureText(IModelView* pView, const CString& text,
                                                               const CPoint3d& point) const;
    KV_DRAW_LAYER tavrel::geometry::CBoundingBox2d
    MeasureText(IModelView* pView, const std::vector<CString>& lines, const CPoint3d& point) const;
    CVector3d ComputeAnchorOffset(const CVector3d& W, const CVector3d& H, int alignment, int lineCount) const;
    KV_DRAW_LAYER tavrel::geometry::CBoundingBox3d GetTextBounds(IModelView* pView, const CString& text,
                                                                 const CPoint3d& point, int alignment) const;

    // ---- drawing
    KV_DRAW_LAYER void DrawCachedText(const CString& text, int justification, IModelView* pView,
                                      const CPoint3d& point, IGLTextCache* pCache) const;
    KV_DRAW_LAYER static IGLTextCache* CreateTextCache(int kind);
    // The cache when it is of the font's kind; else a new one of that kind (the old one deleted).
    KV_DRAW_LAYER IGLTextCache* GetTextCache(IGLTextCache* pCache) const;
    // Pushes the inverse of the drawing's transformation, then the text's frame (one unit a screen
    // pixel at the anchor) onto pDrawing; W and H come back in frame units. False, with nothing left
    // pushed, when the text cannot be placed in front of the plane.
    KV_DRAW_LAYER bool SetupTextTransform(IModelView* pView, IDrawingBase* pDrawing, bool bApplyToGL,
                                          const CPoint3d& point, const CString& text, int alignment,
                                          bool bScreenAligned, const tavrel::geometry::CPlane* pPlane,
                                          bool bKeepReadable, int width, int height, CVector3d& W,
                                          CVector3d& H) const;
    KV_DRAW_LAYER void DrawText(IModelView* pView, const CPoint3d& point, const CString& text, int alignment,
                                int justification, const tavrel::utils::CColor* pColor, bool bFrame,
                                bool bText, bool bScreenAligned, const tavrel::geometry::CPlane* pPlane,
                                bool bKeepReadable, IGLTextCache* pCache);
    KV_DRAW_LAYER void DrawScreenAlignedText(IModelView* pView, const CPoint3d& point, const CString& text,
                                             int alignment, int justification,
                                             const tavrel::utils::CColor* pColor, bool bFrame, bool bText,
                                             const tavrel::geometry::CPlane* pPlane);
    KV_DRAW_LAYER void DrawPlanarText(IModelView* pView, const CPoint3d& point, const CString& text,
                                      int alignment, int justification, const tavrel::utils::CColor* pColor,
                                      bool bFrame, bool bText, bool bKeepReadable);
    // The hit code of the quad pick test for the text's rectangle.
    KV_DRAW_LAYER int PickText(IPickHelper* pHelper, CDrawingElement* pElement, const CPoint3d& point,
                               const CString& text, int alignment, int justification, bool bScreenAligned,
                               bool bKeepReadable, const tavrel::geometry::CPlane* pPlane, bool bExtraPop);

private:
    void SwapOwn(CKvFont& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    CString m_faceName;
    bool m_bItalic;
    bool m_bBold;
    int m_pointSize;
    bool m_bWorld;
    double m_worldSize;
    int m_refCount;
    bool m_bMetricsValid;
    int m_textCacheKind;
    int m_pixelSize;
};
