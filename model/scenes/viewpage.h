// CViewPage: the scene a user saves and returns to. Besides its camera it stores, part by part as its
// flags select, the display settings with the style they came from, the shadow settings, the drawing
// axes, the hidden top-level geometry, the layers that depart from their scene default and the active
// section planes; Activate puts the stored parts back into the model.
#pragma once

#include <vector>

#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"
#include "model/entity/entityset.h"
#include "model/scenes/camera.h"
#include "model/scenes/korvantapage.h"

class CBackgroundImage;
class CDrawingElement;
class CKvrStyle;
class CLayer;
class CRenderingOptions;
class CSectionPlane;
class CShadowInfo;
class CSketchCS;
class CWatermark;
class IModelView;

// The parts a scene stores.
enum
{
    kPageCamera = 0x01,
    kPageRenderingOptions = 0x02,
    kPageShadows = 0x04,
    kPageAxes = 0x08,
    kPageHiddenGeometry = 0x10,
    kPageLayers = 0x20,
    kPageSectionPlanes = 0x40
};

class CViewPage : public CEntityInherit<CKorvantaPage, CViewPage, KVR_ViewPage>
{
    DECLARE_SERIAL(CViewPage)
    friend CEntityInherit;

public:
    CViewPage();
    CViewPage(LPCTSTR lpszName, LPCTSTR lpszDescription, UINT flags);
    // Deep copies of the owned parts; no background image, and the copy does not listen to the model.
    CViewPage(const CViewPage& other);
    CViewPage& operator=(const CViewPage&) = delete;
    ~CViewPage() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;

    // Puts the stored parts into the model, then posts "Activate Page"; nothing without a model.
    void Activate() override;
    bool IsIncludedInAnimation() const override { return m_bIncludeInAnimation; }
    void OnEntityErased(CEntity* pEntity) override;
    void OnModelEvent(CKorvantaModel* pModel) override;
    // The name, in parentheses when the page stays out of the animation, with " (2D)" for a 2D camera.
    LPCTSTR GetTabLabel() override;
    bool ListensToModel() const override { return m_bListensToModel; }
    // Whether showing the scene animates.
    virtual bool HasTransition() const;
    // The animated change towards this scene, over its transition time; null when it has none. The
    // caller owns it.
    KV_DRAW_LAYER CPageTransition* CreateTransition(ISketchView* pView, CKorvantaPage* pLeaving) override;
    // Refreshes the scene's display settings from its style before it is shown.
    void ApplyStyle();
    virtual bool UsesWatermarks() const { return true; }
    virtual void ApplyWatermarks();

    UINT GetFlags() const { return m_flags; }
    const CCamera& GetCamera() const { return m_camera; }
    CCamera GetCameraForView(IModelView* pView) const;
    CRenderingOptions* GetRenderingOptions() const { return m_pRenderingOptions; }
    CShadowInfo* GetShadowInfo() const { return m_pShadowInfo; }
    CSketchCS* GetSketchCS() const { return m_pSketchCS; }
    CKvrStyle* GetStyle() const { return m_pStyle; }
    // The style manager decides which of its styles a scene keeps; the scene does not own it.
    void SetStyle(CKvrStyle* pStyle) { m_pStyle = pStyle; }
    CBackgroundImage* GetBackgroundImage() const { return m_pBackgroundImage; }
    // The matched photograph (or none): the page holds a reference on it. No undo record.
    void SetBackgroundImage(CBackgroundImage* pBackground);
    const CEntitySet& GetHiddenElements() const { return m_hiddenElements; }
    const std::vector<CLayer*>& GetLayers() const { return m_layers; }
    const std::vector<CSectionPlane*>& GetSectionPlanes() const { return m_sectionPlanes; }
    // The own times, or the page and slideshow options' defaults while the own one is negative.
    double GetTransitionTime() const;
    double GetDelayTime() const;
    static double GetDelayTime(const CViewPage* pPage);
    double GetOwnTransitionTime() const { return m_transitionTime; }
    double GetOwnDelayTime() const { return m_delayTime; }
    void SetTransitionTime(double seconds) { m_transitionTime = seconds; }
    void SetDelayTime(double seconds) { m_delayTime = seconds; }
    // The watermarks of the page's style, in order.
    void GetPageWatermarks(std::vector<CWatermark*>& watermarks) const;

    // Each records the page first. A photo-matched scene keeps its camera and axes: switching them off
    // asserts and changes nothing.
    void SetFlags(UINT mask, bool bOn);
    void SetUsesCamera(bool bOn);
    // On: the model's display settings are copied in when the page has none yet.
    void SetUsesRenderingOptions(bool bOn);
    // On: the model's shadow settings are copied in, the place included.
    void SetUsesShadows(bool bOn);
    void SetUsesAxes(bool bOn);
    // Off: the stored list is emptied.
    void SetUsesHiddenGeometry(bool bOn);
    void SetUsesLayers(bool bOn);
    void SetUsesSectionPlanes(bool bOn);
    // Lists or unlists the layer as departing from its default; false without the layer part.
    bool SetLayerVisibleInPage(CLayer* pLayer, bool bVisible);

    // The parts both pages store, copied without an undo record; the flags stay.
    void CopyStateFrom(const CViewPage& other);
    // Captures the parts of mask & flags (the mask never adds parts). Null camera and options mean the
    // model's own.
    void UpdateFromModel(CKorvantaModel* pModel, const CCamera* pCamera, const CRenderingOptions* pOptions,
                         UINT mask, bool bApplyLayerOverrides);
    KV_DRAW_LAYER void UpdateFromView(IModelView* pView, UINT mask, bool bApplyLayerOverrides);
    // Gives the model's layers the scene's visibility; true when a layer changed or is listed.
    bool ApplyLayers();

    // "PageFrameNotification" for one step of a change of scene.
    static void PostFrameNotification(CViewPage* pLeaving, CViewPage* pShown, double weight);

    // Read and written directly by the scene panel and scene insertion.
    bool m_bIncludeInAnimation;

private:
    void SwapOwn(CViewPage& other);
    void SwapMismatched();
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    // Clears the bits of the owned parts that are missing.
    void DropMissingPartFlags();
    CKvrStyle* StoredStyle() const;
    void DisposeOwnedParts();

    UINT m_flags;
    CCamera m_camera;
    CEntitySet m_hiddenElements;
    CKvrStyle* m_pStyle;
    CRenderingOptions* m_pRenderingOptions;
    CShadowInfo* m_pShadowInfo;
    CSketchCS* m_pSketchCS;
    std::vector<CLayer*> m_layers;
    std::vector<CSectionPlane*> m_sectionPlanes;
    CString m_tabLabel;
    double m_transitionTime;
    double m_delayTime;
    CBackgroundImage* m_pBackgroundImage;
    bool m_bListensToModel;
};

// The payload of "PageFrameNotification"; valid during delivery only.
struct PageFrameData
{
    CViewPage* pLeaving;
    CViewPage* pShown;
    double weight;
};
