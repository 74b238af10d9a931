// CComponentInstance: one placement of a component definition inside a component: the definition it
// shows, the transformation from definition to parent coordinates, and a name. CGroup is the placement
// of a group-type definition.
#pragma once

#include <vector>

#include "foundation/CString.h"
#include "geometry/transformation.h"
#include "model/entity/drawingelement.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"

namespace tavrel::geometry
{
class CBoundingBox3d;
class CPlane;
class CVector3d;
class IGeomFilter;
} // namespace tavrel::geometry

class CComponent;
class CComponentDefinition;
class CCopier;
class CEntitySet;
class CFace;
class CInstancePath;
class CMapPtrToPtr;
class CShadowDrawContext;
class IModelView;
class IPickHelper;

class CComponentInstance : public CEntityInherit<CDrawingElement, CComponentInstance, KVR_ComponentInstance>
{
    DECLARE_SERIAL(CComponentInstance)
    friend CEntityInherit;

public:
    CComponentInstance();
    CComponentInstance& operator=(const CComponentInstance&) = delete;
    ~CComponentInstance() override;

    void Serialize(CArchive& ar) override;
    // Leaves the definition first.
    void Erase() override;
    void Transform(const tavrel::geometry::CTransformation& transform) override;
    void NotifyDrivingElements() override;
    tavrel::utils::CColor GetColor(const tavrel::utils::CColor* pContextDefault) override;
    void Explode(CEntitySet* pOut) override;
    bool CanExplode() override;
    void AddBounds(tavrel::geometry::CBoundingBox3d& box) override;
    void AddTransformedBounds(const tavrel::geometry::CTransformation& transform,
                              tavrel::geometry::CBoundingBox3d& box) override;
    // ---- in views: the definition's contents under the instance's placement
    KV_DRAW_LAYER void Draw(IModelView* pView) override;
    KV_DRAW_LAYER void DrawShadows(IModelView* pView, CShadowDrawContext& context) override;
    bool PassesBoundsTest(const tavrel::geometry::IGeomFilter& filter) override;
    // 0 not picked, 1 picked, 2 only unpickable contents met.
    KV_DRAW_LAYER int Pick(IPickHelper& pick) override;
    KV_DRAW_LAYER bool GetPickDepth(IPickHelper& pick, double& dNear, double& dFar) override;
    int Intersect(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& hit) override;
    using CDrawingElement::IntersectPickRay;
    bool IntersectPickRay(const tavrel::geometry::CLine3d& line, double scale,
                          tavrel::geometry::CPoint3d& hit, CInstancePath& path, bool bSkipHidden) override;
    // The instance's side of the component passes of the same names.
    KV_DRAW_LAYER virtual void DrawAnnotations(IModelView* pView);
    KV_DRAW_LAYER virtual void DrawItemBuffer(IModelView* pView);
    KV_DRAW_LAYER virtual void DrawHighlightedEdges(IModelView* pView);
    // The transformation shadows are cast with: a camera-facing definition that faces the sun turns
    // its y axis along the light.
    KV_DRAW_LAYER tavrel::geometry::CTransformation
    GetShadowTransform(IModelView* pView, const CShadowDrawContext& context) const;
    // The definition's local bounds with the origin, grown by 30 pixels.
    KV_DRAW_LAYER tavrel::geometry::CBoundingBox3d GetViewBounds(IModelView* pView);
    KV_DRAW_LAYER bool HitsViewBounds(IModelView* pView, int x, int y);
    // The box and axes of an instance open for editing.
    KV_DRAW_LAYER void DrawEditBox(IModelView* pView);
    KV_DRAW_LAYER void DrawEditAxes(IModelView* pView);
    // The process-wide switch that lets camera-facing definitions that face the sun turn their shadows.
    static bool s_bFaceCameraShadows;

    // The definition's bounds (its own coordinates) grown by 30 pixels of the view at their centre:
    // the box drawn around an instance being edited.
    KV_DRAW_LAYER tavrel::geometry::CBoundingBox3d GetContextBounds(IModelView* pView);
    // The definition has exactly this one instance.
    virtual bool IsSoleInstance();
    // The name the component controller uses.
    bool IsOnlyInstance() { return IsSoleInstance(); }
    virtual void NormalizeTransform();

    CComponentDefinition* GetDefinition() const { return m_definition; }
    // Only the definition's instance-list operations call it.
    void SetDefinition(CComponentDefinition* pDefinition);
    CString GetName() const { return m_name; }
    void SetName(LPCTSTR lpszName);
    const tavrel::geometry::CTransformation& GetTransform() const { return m_transform; }
    void SetTransform(const tavrel::geometry::CTransformation& transform);
    // The transformation turned about the instance's own z axis through its origin so that its y
    // axis follows the world view direction as seen through the parent's placement; unchanged when
    // the view runs along the z axis or the turn is too small to matter.
    tavrel::geometry::CTransformation
    GetFaceCameraTransform(const tavrel::geometry::CVector3d& viewDirection,
                           const tavrel::geometry::CTransformation& parent) const;
    void SetScale(const tavrel::geometry::CVector3d& scales);
    void SetScale(double scale);
    void OrthogonalizeAxes();
    void RemoveScaling();
    // Moves the instance along dir onto the target plane, its z axis along the target's normal.
    void ProjectOntoPlane(const tavrel::geometry::CUnitVector3d& dir,
                          const tavrel::geometry::CPlane& reference, const tavrel::geometry::CPlane& target);
    // Driven by at least one relationship (glued).
    bool IsGlued() const;
    // The plane through the origin across the z axis and the entity glued to; false when not glued.
    bool GetGluePlane(tavrel::geometry::CPlane& plane, CEntity*& pDriving) const;
    // The face glued to moved from the old plane to the new one: the origin slides along the direction
    // onto the new plane and the axes turn with the face's normal.
    void FollowGluedFace(const tavrel::geometry::CUnitVector3d& direction,
                         const tavrel::geometry::CPlane& oldPlane, const tavrel::geometry::CPlane& newPlane);
    // The transformation turned about its own z axis until the y axis points along the direction.
    tavrel::geometry::CTransformation
    TurnToFaceDirection(const tavrel::geometry::CUnitVector3d& direction,
                        const tavrel::geometry::CTransformation& view) const;
    // The transformation the instance is drawn with in a view.
    KV_DRAW_LAYER tavrel::geometry::CTransformation GetDrawTransform(IModelView* pView) const;
    // Replaces the instance by the definition's contents in its component: copies, or with bMove
    // the contents themselves. The instance is not erased.
    void ExplodeContents(CEntitySet* pOut, bool bMove);
    // True while an explode moves a definition's contents out: they leave together with what they are
    // attached to, so leaving the definition must not release their attachments.
    static bool IsMovingContents();

protected:
    // The undo snapshot: not registered with the definition.
    CComponentInstance(const CComponentInstance& other);
    // The face a cutting instance is glued to; null for an instance that cuts nothing there.
    CFace* GetOpeningHost() const;
    // Each outline of the definition, found among the exploded edges: a hole in the host face, or a
    // face (listed in created) that carries the cut through the merge.
    void CutOpening(CFace* pHost, CCopier* pCopier, CEntitySet& exploded, CComponent* pParent,
                    std::vector<CFace*>& created);
    // Texts and dimensions outside the exploded set that point into the instance follow its contents.
    void TellReferrers(const CEntitySet& exploded, const CMapPtrToPtr* pCopies);
    // Records, normalises and tells the driving elements.
    void ApplyTransform(const tavrel::geometry::CTransformation& transform);
    // The definition's bounds, widened for a camera-facing definition to hold every turn about z.
    tavrel::geometry::CBoundingBox3d GetTurningBounds() const;
    bool FacesCamera() const;
    // Pushes the instance, its material and layer and the transformation onto the view; PopContext
    // takes them off in reverse.
    KV_DRAW_LAYER void PushContext(IModelView* pView, const tavrel::geometry::CTransformation& transform,
                                   bool bApplyToGL);
    KV_DRAW_LAYER void PopContext(IModelView* pView, bool bApplyToGL);

    CComponentDefinition* m_definition;
    tavrel::geometry::CTransformation m_transform;
    CString m_name;

private:
    void SwapOwn(CComponentInstance& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);
};

class CGroup : public CEntityInherit<CComponentInstance, CGroup, KVR_Group>
{
    DECLARE_SERIAL(CGroup)
    friend CEntityInherit;

public:
    CGroup() = default;
    // The last instance of its definition gives the contents up instead of copying them.
    void Explode(CEntitySet* pOut) override;

protected:
    CGroup(const CGroup& other) = default;
};
