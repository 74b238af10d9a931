// CDrawingElement: the base of every model entity that can be seen. It adds the flag word (visibility,
// shadows, smoothing, locking, selection and working bits), a material and a layer, and the
// operations through which views draw, pick, bound, colour and export elements.
#pragma once

#include <cstdint>

#include "foundation/color.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"

namespace tavrel::geometry
{
class CBoundingBox3d;
class CLine3d;
class CPoint3d;
class CRay3d;
class IGeomFilter;
} // namespace tavrel::geometry

class CComponent;
class CEntitySet;
class CInstancePath;
class CLayer;
class IPickHelper;
class CShadowDrawContext;
class IGeometryExportSink;
class CMaterial;
class CRenderingOptions;
class IModelView;

// Bits of the flag word.
enum : DWORD
{
    kDEHidden = 0x80000000u,
    kDECastsShadows = 0x40000000u,
    kDEReceivesShadows = 0x20000000u,
    kDESoft = 0x10000000u,
    kDESmooth = 0x08000000u,
    kDELocked = 0x04000000u,
    kDESelected = 0x02000000u,
    kDEMarked = 0x00008000u,
    // Bits 31-26: kept in files and exchanged with undo snapshots.
    kDEPersistentBits = 0xFC000000u,
    // Bits 25-15: working bits, never stored.
    kDEWorkingBits = 0x03FF8000u
};

class CDrawingElement : public CEntityInherit<CEntity, CDrawingElement, KVR_DrawingElement>
{
    DECLARE_SERIAL(CDrawingElement)
    friend CEntityInherit;

public:
    CDrawingElement();
    CDrawingElement& operator=(const CDrawingElement&) = delete;
    ~CDrawingElement() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    bool IsDrawingElement() const override;

    // Texts and dimensions drop cached display data; nothing for the others.
    virtual void ResetDisplayCache() {}
    // Texts and dimensions release their GL text caches; a component passes it on to its elements.
    virtual void InvalidateTextCache() {}
    // Passed on by components to each of their elements.
    virtual void OnPropagatedNotification(int kind);
    virtual void Draw(IModelView* pView);
    virtual bool GetPickDepth(IPickHelper& pick, double& dNear, double& dFar);
    virtual void DrawShadows(IModelView* pView, CShadowDrawContext& context);
    virtual void AddBounds(tavrel::geometry::CBoundingBox3d& box);
    virtual void AddScreenBounds(IModelView* pView, tavrel::geometry::CBoundingBox3d& box);
    virtual void AddTransformedBounds(const tavrel::geometry::CTransformation& transform,
                                      tavrel::geometry::CBoundingBox3d& box);
    virtual bool PassesBoundsTest(const tavrel::geometry::IGeomFilter& test);
    virtual tavrel::geometry::CBoundingBox3d GetBoundingBox();
    virtual bool IsVisible(IModelView* pView);
    virtual bool IsHidden(IModelView* pView);
    virtual bool IsOnHiddenLayer(IModelView* pView);
    // The pick code: 0 not picked, 1 picked, 2 cut away by an active section plane.
    virtual int Pick(IPickHelper& pick);
    virtual int Intersect(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& point);
    virtual bool IntersectPickRay(const tavrel::geometry::CRay3d& ray);
    // The hit of the pick line (scale: model length per unit of the line's parameter); containers
    // add the path of instances that leads to the element hit. Nothing is hit by default.
    virtual bool IntersectPickRay(const tavrel::geometry::CLine3d& line, double scale,
                                  tavrel::geometry::CPoint3d& hit, CInstancePath& path, bool bSkipHidden);
    KV_DRAW_LAYER virtual bool IsInFlaggedContext(IModelView* pView);
    virtual void SetSmooth(bool bSmooth);
    virtual bool CanHaveMaterial(CMaterial* pMaterial);
    virtual CMaterial* GetMaterial() const;
    virtual void SetMaterial(CMaterial* pMaterial);
    KV_DRAW_LAYER virtual CMaterial* GetDrawMaterial(IModelView* pView);
    virtual bool IsOnDefaultLayer() const;
    virtual CLayer* GetLayer() const;
    virtual void SetLayer(CLayer* pLayer);
    virtual bool EraseFrom(CComponent* pComponent);
    virtual void CopyPropertiesFrom(const CDrawingElement* pOther);
    virtual void Explode(CEntitySet* pResult);
    virtual bool CanExplode();
    virtual bool ExportGeometry(IGeometryExportSink& sink);
    // Forwards to OnPropagatedNotification.
    virtual void OnMoved(int kind);
    virtual void OnDrawingHook();
    KV_DRAW_LAYER virtual void ApplyDrawColor(IModelView* pView);
    KV_DRAW_LAYER virtual void SetViewColor(IModelView* pView, tavrel::utils::CColor color);
    virtual tavrel::utils::CColor GetDefaultColor(IModelView* pView, const CRenderingOptions& options);
    KV_DRAW_LAYER virtual tavrel::utils::CColor GetDrawColor(IModelView* pView);
    // The default colour an output context supplies when the material is not a plain colour.
    virtual tavrel::utils::CColor GetColor(const tavrel::utils::CColor* pContextDefault);
    // The colour handed to an exporter: its override, else GetColor with its default.
    KV_DRAW_LAYER tavrel::utils::CColor GetExportColor(IGeometryExportSink& sink);
    virtual bool UsesContextColor();
    // Told that an element this one drives through a relationship changed; nothing by default.
    virtual void OnDrivenElementChanged(CEntity* pDriven) {}
    // Called after the element's geometry changed, for the elements that drive it; nothing by default.
    virtual void NotifyDrivingElements() {}
    // The element left its component; texts and dimensions let go of what they are attached to.
    virtual void OnRemovedFromComponent() {}

    DWORD GetFlags() const { return m_flags; }
    bool IsHiddenFlag() const { return (m_flags & kDEHidden) != 0; }
    bool CastsShadows() const { return (m_flags & kDECastsShadows) != 0; }
    bool ReceivesShadows() const { return (m_flags & kDEReceivesShadows) != 0; }
    bool IsSoft() const { return (m_flags & kDESoft) != 0; }
    bool IsSmooth() const { return (m_flags & kDESmooth) != 0; }
    bool IsLocked() const { return (m_flags & kDELocked) != 0; }
    bool IsSelected() const { return (m_flags & kDESelected) != 0; }
    bool IsMarked() const { return (m_flags & kDEMarked) != 0; }
    void SetHidden(bool bHidden);
    void SetCastsShadows(bool bOn);
    void SetReceivesShadows(bool bOn);
    void SetSoft(bool bSoft);
    void SetLocked(bool bLocked);
    // The scratch mark of edge merging and face intersection: not recorded.
    void SetMarked(bool bMarked);
    // The selection set's bit: not recorded.
    void SetSelectedFlag(bool bSelected);
    // The three-bit working field of topology walks (flag bits 19 to 21); not recorded.
    int GetSearchMark() const { return static_cast<int>((m_flags >> 19) & 7u); }
    void SetSearchMark(int mark)
    {
        m_flags = (m_flags & ~(7u << 19)) | ((static_cast<DWORD>(mark) & 7u) << 19);
    }
    // The smoothing pass's mark (flag bit 18); not recorded.
    bool GetSmoothingMark() const { return (m_flags & (1u << 18)) != 0; }
    void SetSmoothingMark(bool bOn) { m_flags = bOn ? (m_flags | (1u << 18)) : (m_flags & ~(1u << 18)); }
    // The two-bit shadow code of the current shadow pass (flag bits 16 and 17); not recorded.
    int GetShadowCode() const { return static_cast<int>((m_flags >> 16) & 3u); }
    void SetShadowCode(int code)
    {
        m_flags = (m_flags & ~(3u << 16)) | ((static_cast<DWORD>(code) & 3u) << 16);
    }
    // The edge class of Boolean face operations (flag bits 22 to 24); not recorded.
    int GetBoolClass() const { return static_cast<int>((m_flags >> 22) & 7u); }
    void SetBoolClass(int edgeClass)
    {
        m_flags = (m_flags & ~(7u << 22)) | ((static_cast<DWORD>(edgeClass) & 7u) << 22);
    }
    // Makes the colour material of the active material manager the element's material.
    void SetColor(tavrel::utils::CColor color, bool bRecord);
    tavrel::utils::CColor GetMaterialColor() const;

    KV_DRAW_LAYER bool IsInHiddenContext(IModelView* pView);
    KV_DRAW_LAYER bool IsInLockedContext(IModelView* pView);
    // The element's own material and layer onto the view's stacks while it draws its contents, and
    // off again; each only when the element has one.
    KV_DRAW_LAYER void PushMaterial(IModelView* pView);
    KV_DRAW_LAYER void PopMaterial(IModelView* pView);
    KV_DRAW_LAYER void PushLayer(IModelView* pView);
    KV_DRAW_LAYER void PopLayer(IModelView* pView);

protected:
    // The undo snapshot: bits 31-26, material and layer taken over, no reference added.
    CDrawingElement(const CDrawingElement& other);
    void SetFlag(DWORD bit, bool bOn);

    DWORD m_flags;
    // The four bytes the alignment leaves between the flags and the pointers, for the small fields of
    // a subclass made by the hundred thousand (an edge's curve direction and shadow count), which
    // would otherwise take eight bytes of their own. The drawing element itself never reads them.
    std::int16_t m_subclassShorts[2] = {0, 0};
    CMaterial* m_pMaterial;
    CLayer* m_pLayer;

private:
    void SwapOwn(CDrawingElement& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    // Some element on the view's instance path has a bit set.
    KV_DRAW_LAYER static bool PathHasFlag(IModelView* pView, DWORD bit);
    // What the visibility questions ask of the view they are given (never of a null one).
    KV_DRAW_LAYER static CLayer* GetViewCurrentLayer(IModelView* pView);
    KV_DRAW_LAYER static CRenderingOptions* GetViewRenderingOptions(IModelView* pView);
    KV_DRAW_LAYER bool IsHiddenByViewContext(IModelView* pView);
};

// The validity check of a drawing element that may be null: 0 while checks are suspended; a null
// element is reported (21700) and corrupt.
int CheckDrawingElementValidity(CDrawingElement* pElement, int mode, CValidityStatusMap* pStatuses);
