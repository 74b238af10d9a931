// CSectionPlane: the model entity that cuts the model for display. It stores only its plane (in the
// coordinates of the component that holds it); it draws as a translucent rectangle over its
// component's extent with broken outline edges and, while active, arrows towards the kept side.
#pragma once

#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "model/entity/drawingelement.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"

class CSectionPlaneSlice;
class IModelView;
class IPickHelper;

class CSectionPlane : public CEntityInherit<CDrawingElement, CSectionPlane, KVR_SectionPlane>
{
    DECLARE_SERIAL(CSectionPlane)
    friend CEntityInherit;

public:
    CSectionPlane();
    explicit CSectionPlane(const tavrel::geometry::CPlane& plane);
    CSectionPlane& operator=(const CSectionPlane&) = delete;
    ~CSectionPlane() override;

    void Serialize(CArchive& ar) override;
    void Transform(const tavrel::geometry::CTransformation& transform) override;
    // The slice drawn from the plane is made again, whatever the swap brought.
    void Swap(CEntity& other) override;
    KV_DRAW_LAYER void Draw(IModelView* pView) override;
    KV_DRAW_LAYER bool GetPickDepth(IPickHelper& helper, double& dNear, double& dFar) override;
    // One point: the box's centre (the origin for an empty box) projected onto the plane.
    void AddBounds(tavrel::geometry::CBoundingBox3d& box) override;
    void AddTransformedBounds(const tavrel::geometry::CTransformation& transform,
                              tavrel::geometry::CBoundingBox3d& box) override;
    KV_DRAW_LAYER bool IsVisible(IModelView* pView) override;
    KV_DRAW_LAYER int Pick(IPickHelper& helper) override;
    // Leaves the model without an active section plane first when it is this one.
    bool EraseFrom(CComponent* pComponent) override;
    tavrel::utils::CColor GetDefaultColor(IModelView* pView, const CRenderingOptions& options) override;

    const tavrel::geometry::CPlane& GetPlane() const { return m_plane; }
    // Recorded; a plane equal within the tolerance (same orientation) changes nothing.
    void SetPlane(const tavrel::geometry::CPlane& plane);
    bool IsActive() const;
    void Activate();
    void Deactivate();
    void ToggleActive();
    KV_DRAW_LAYER bool IsCutVisible(IModelView* pView) const;
    // The cached cut through the plane's component, kept for it by the drawing layer: dropped by every
    // change, built on first need.
    void InvalidateSlice();
    KV_DRAW_LAYER void EnsureSlice(IModelView* pView);
    KV_DRAW_LAYER CSectionPlaneSlice* GetSlice(IModelView* pView, bool bRebuild);
    // The cut in the cut colour and width, while the view's options show section cuts.
    KV_DRAW_LAYER void DrawCut(IModelView* pView);
    KV_DRAW_LAYER tavrel::utils::CColor GetCutColor(IModelView* pView) const;
    // The component's extent projected onto the plane, in the plane's own frame.
    void UpdateRect();
    const tavrel::geometry::CBoundingBox2d& GetRect() const { return m_rect; }
    // Plane coordinates (z = 0 on the plane) to component coordinates.
    tavrel::geometry::CTransformation GetFrame() const;
    // The rectangle as drawn and picked: a degenerate range widened by the length of 100 pixels at
    // its centre, then every side by a tenth of the mean side. bPlaneFrame: the view's current frame
    // is the plane's (drawing), else the component's (picking).
    KV_DRAW_LAYER static void ExpandDisplayRect(IModelView* pView,
                                                const tavrel::geometry::CTransformation& frame,
                                                tavrel::geometry::CBoundingBox2d& rect, bool bPlaneFrame);

    // The GL user clip plane this plane holds in the current GL context while it is pushed (0 for
    // none), kept for it by the drawing layer. GL receives the plane's own coefficients, in the
    // model-view matrix current then, that is in its component's coordinates; while software clipping
    // is on only the id is recorded.
    KV_DRAW_LAYER void EnableGLClip(int id);
    KV_DRAW_LAYER void DisableGLClip();
    KV_DRAW_LAYER int GetGLClip() const;

private:
    void SwapOwn(CSectionPlane& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    CSectionPlane(const CSectionPlane& other);
    KV_DRAW_LAYER void DrawSymbol(IModelView* pView, bool bActive);
    // The drawing layer makes the cut and so frees it.
    KV_DRAW_LAYER void ReleaseSlice();
    // All the drawing layer keeps for the plane: the cut and the clip plane of every context.
    KV_DRAW_LAYER void ReleaseDrawingState();
    // The component holding the entity, if its parent is one.
    static CComponent* ComponentOf(const CEntity* pEntity);

    tavrel::geometry::CPlane m_plane;
    tavrel::geometry::CBoundingBox2d m_rect;
};

// Picks a planar quadrilateral as a face would be picked: 0 missed, 1 hit, 2 cut away.
KV_DRAW_LAYER int PickQuadAsFace(CDrawingElement* pElement, const tavrel::geometry::CPoint3d corners[4],
                                 IPickHelper* pHelper);
