// How an instance shows its definition in a view: the placement pushed around the definition's
// passes, turning towards the camera, proxy boxes at reduced detail, the highlight box, the axes,
// shadows cast under the placement, picking carried into the definition's coordinates, and the box
// and axes of an instance open for editing.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "foundation/cexception.h"
#include "geometry/boundingbox.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentcs.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/keptshadowvolumes.h"
#include "model/draw/shadowdrawcontext.h"
#include "model/entity/instancepath.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/undo/undomanager.h"
#include "viewapi/imodelview.h"
#include "viewapi/ipickhelper.h"
#include "viewapi/isketchview.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

// When off, GetShadowTransform keeps the draw placement, and shadows follow the component as
// turned to the camera instead of to the light.
bool CComponentInstance::s_bFaceCameraShadows = true;

namespace
{

// One-pixel grid lines every 8 pixels.
const GLubyte* HiddenInstanceStipple()
{
    static GLubyte pattern[128];
    static bool bMade = false;
    if (!bMade)
    {
        // Thirty-two rows of four bytes make the 32 by 32 pattern GL expects. Rows 0, 8, 16 and 24
        // are solid, and the other rows set one bit in each byte, which gives the vertical lines.
        for (int row = 0; row < 32; ++row)
            for (int b = 0; b < 4; ++b)
                pattern[row * 4 + b] = row % 8 == 0 ? 0xFF : 0x01;
        bMade = true;
    }
    return pattern;
}

constexpr unsigned short kHiddenInstanceLineStipple = 0x3333;
constexpr double kProxyFactor = 0.05;
constexpr int kViewBoundsPixels = 30;
constexpr int kInstanceAxisPixels = 25;
constexpr int kEditAxisPixels = 100;
constexpr double kAxisRibbonWidth = 1.0 / 15.0;

// Another instance of the definition (or this one) is open for editing.
bool IsDefinitionOnEditingPath(CComponentDefinition* pDefinition, CKorvantaModel* pModel)
{
    // Compares definitions and not instances, so every sibling of an instance open for editing
    // answers true.
    if (pDefinition == nullptr || pModel == nullptr)
        return false;
    const CInstancePath& path = pModel->GetEditingPath();
    for (int depth = 0; depth < path.GetDepth(); ++depth)
    {
        CComponentInstance* pInstance = path.GetInstance(depth);
        if (pInstance != nullptr && pInstance->GetDefinition() == pDefinition)
            return true;
    }
    return false;
}

} // namespace

// ---- placement in a view

CTransformation CComponentInstance::GetDrawTransform(IModelView* pView) const
{
    if (!FacesCamera() || pView == nullptr)
        return m_transform;
    // A camera-facing component stays still while it or a sibling is open for editing.
    if (IsDefinitionOnEditingPath(m_definition, GetModel()))
        return m_transform;
    const CViewDefinition* pViewDefinition = pView->GetViewDefinition();
    if (pViewDefinition == nullptr)
        return m_transform;
    // The view's transformation must still be that of the enclosing component here, so callers
    // take this placement before they push it.
    return TurnToFaceDirection(pViewDefinition->GetCamera().GetDirection(), pView->GetTransformation());
}

CTransformation CComponentInstance::GetShadowTransform(IModelView* pView,
                                                       const CShadowDrawContext& context) const
{
    // Starts from the draw placement and, for a camera-facing behaviour whose shadows face the
    // sun, turns it until its Y axis lines up with the light. The light direction has to be in the
    // coordinates of the enclosing component; DrawShadows sees to that by transforming its copy of
    // the context at each level.
    CTransformation T = GetDrawTransform(pView);
    CComponentBehavior* pBehavior = m_definition != nullptr ? m_definition->GetBehavior() : nullptr;
    if (!s_bFaceCameraShadows || pBehavior == nullptr || !pBehavior->GetAlwaysFaceCamera() ||
        !pBehavior->GetShadowsFaceSun())
        return T;
    CTransformation undo;
    bool bEditing = false;
    if (IsDefinitionOnEditingPath(m_definition, GetModel()))
    {
        T = T * m_definition->GetEditTransform();
        undo = m_definition->GetEditTransform().GetInverse();
        bEditing = true;
    }
    CVector3d Y = T.GetYAxis();
    const CUnitVector3d Z = T.GetZAxis();
    const CVector3d L = context.m_lightDirection;
    // Y and its opposite serve equally, so the one on the light's side is taken and the turn stays
    // within a quarter circle. With Y at 170 degrees from the light, the flipped axis needs only
    // 10.
    if (L.Dot(Y) < 0.0)
        Y = -Y;
    double angle = AngleAboutAxis(CVector3d(Z), Y, L);
    // The rotation is multiplied on the right and so acts before the mirror in T, which reverses
    // its sense. The negated angle makes up for it.
    if (T.IsMirrored())
        angle = -angle;
    if (std::fabs(angle) >= g_lengthTolerance)
    {
        T = T * CTransformation::Rotation(CPoint3d(0, 0, 0), Z, angle);
        if (bEditing)
            T = T * undo;
    }
    return T;
}

// PopContext has to be called with the same bApplyToGL, or the pushed and popped transforms would
// no longer match.
void CComponentInstance::PushContext(IModelView* pView, const CTransformation& transform, bool bApplyToGL)
{
    pView->PushInstance(this);
    PushMaterial(pView);
    PushLayer(pView);
    pView->PushTransform(transform, bApplyToGL);
}

void CComponentInstance::PopContext(IModelView* pView, bool bApplyToGL)
{
    pView->PopTransform(bApplyToGL);
    PopMaterial(pView);
    PopLayer(pView);
    pView->PopInstance();
}

// ---- drawing

void CComponentInstance::Draw(IModelView* pView)
{
    if (pView == nullptr || m_definition == nullptr || !IsVisible(pView))
        return;
    CKorvantaModel* pModel = GetModel();
    const unsigned proxyLevel = pView->GetDetailReduction();
    // The proxy test runs before anything is pushed, so it can return directly. The model's active
    // component instance is exempt from it.
    if (proxyLevel > 0 && (pModel == nullptr || pModel->GetActiveComponentInstance() != this))
    {
        const CBoundingBox3d box = GetBoundingBox();
        CBoundingBox3d screen;
        for (int i = 0; i < 8 && !box.IsEmpty(); ++i)
        {
            CPoint3d p;
            // A corner that cannot be projected is left out of the screen box. If none can, the
            // box stays empty and the early return is not taken.
            if (pView->ModelToScreen(box.GetCorner(i), &p))
                screen.Add(CPoint3d(p.m_x, p.m_y, 0.0));
        }
        int width = 0;
        int height = 0;
        pView->GetViewportSize(width, height);
        // With a viewport of 1000 by 800 and level 2 the limit is 1000 * 2 * 0.05 = 100 pixels,
        // and the instance must be smaller than that both ways to be drawn as a box here.
        const double limit = std::max(width, height) * static_cast<double>(proxyLevel) * kProxyFactor;
        if (!screen.IsEmpty() && screen.GetMax(0) - screen.GetMin(0) < limit &&
            screen.GetMax(1) - screen.GetMin(1) < limit)
        {
            ApplyDrawColor(pView);
            pView->PushTransform(m_transform, true);
            pView->DrawBox(m_definition->GetBounds(), 1.0);
            pView->PopTransform(true);
            return;
        }
    }

    PushContext(pView, GetDrawTransform(pView), true);
    GLint frontFace = GL_CCW;
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    // Mirroring reverses the winding of the faces. The test uses the accumulated transformation
    // after the push, so two nested mirrors cancel out. The caller's setting is saved above and
    // put back once the definition is drawn.
    glFrontFace(pView->GetTransformation().IsMirrored() ? GL_CW : GL_CCW);

    bool bStippleEnabled = false;
    bool bLineStippleSet = false;
    if (IsHiddenFlag())
    {
        // Inside a hidden instance that already stipples, a nested one leaves the pattern on, and
        // just the instance that enabled it disables it.
        if (!glIsEnabled(GL_POLYGON_STIPPLE))
        {
            glPolygonStipple(HiddenInstanceStipple());
            glEnable(GL_POLYGON_STIPPLE);
            bStippleEnabled = true;
        }
        bLineStippleSet = !pView->IsLineStippled();
        pView->SetLineStipple(kHiddenInstanceLineStipple);
    }
    if (IsSelected() && !CComponent::IsHiddenByColorMode(pView))
    {
        CRenderingOptions* pOptions = pView->GetRenderingOptions();
        CUndoSuspend suspend(true);
        const CRenderingOptions defaults;
        const CRenderingOptions& options = pOptions != nullptr ? *pOptions : defaults;
        pView->SetColor(IsLocked() ? options.GetLockedColor() : options.GetHighlightColor());
        m_definition->DrawBoundingBox(pView, 2.0, 2);
    }
    // Above level 0 the contents are not drawn at all: an instance too large for the early return
    // gets its bounds here, and a selected one gets no second box beside its highlight.
    if (proxyLevel == 0)
    {
        m_definition->Draw(pView);
    }
    else if (!IsSelected())
    {
        ApplyDrawColor(pView);
        m_definition->DrawBoundingBox(pView, 1.0, 0);
    }
    if (bStippleEnabled)
        glDisable(GL_POLYGON_STIPPLE);
    if (bLineStippleSet)
        pView->SetLineStipple(0);
    // The axes below carry m_transform themselves, so the placement has to be off the view first,
    // while the instance, material and layer stay pushed until the axes are drawn. That is why
    // PopContext is not used.
    pView->PopTransform(true);
    glFrontFace(static_cast<GLenum>(frontFace));

    CRenderingOptions* pOptions = pView->GetRenderingOptions();
    if (pOptions != nullptr && pOptions->GetDisplayInstanceAxes() && pView->IsFullDetail() &&
        pModel != nullptr && GetParent() == pModel->GetActiveComponent())
    {
        CUndoSuspend suspend(true);
        CComponentCS axes(kAxisRibbonWidth, kInstanceAxisPixels, false, true, true);
        axes.SetTransformation(m_transform);
        axes.SetGlued(IsGlued());
        axes.SetRibbons(true);
        axes.SetSelectedFlag(IsSelected());
        axes.Draw(pView);
    }
    PopMaterial(pView);
    PopLayer(pView);
    pView->PopInstance();
}

void CComponentInstance::DrawAnnotations(IModelView* pView)
{
    if (pView == nullptr || m_definition == nullptr || !IsVisible(pView))
        return;
    PushContext(pView, GetDrawTransform(pView), true);
    m_definition->DrawAnnotations(pView);
    PopContext(pView, true);
}

void CComponentInstance::DrawItemBuffer(IModelView* pView)
{
    if (pView == nullptr || m_definition == nullptr || !IsVisible(pView))
        return;
    PushContext(pView, GetDrawTransform(pView), true);
    m_definition->DrawItemBuffer(pView);
    PopContext(pView, true);
}

void CComponentInstance::DrawHighlightedEdges(IModelView* pView)
{
    if (pView == nullptr || m_definition == nullptr || !IsVisible(pView))
        return;
    PushContext(pView, GetDrawTransform(pView), false);
    m_definition->DrawHighlightedEdges(pView);
    PopContext(pView, false);
}

// ---- shadows

void CComponentInstance::DrawShadows(IModelView* pView, CShadowDrawContext& context)
{
    if (pView == nullptr || m_definition == nullptr || !IsVisible(pView) || !CastsShadows())
        return;
    const CTransformation T = GetShadowTransform(pView, context);
    const CBoundingBox3d box = T * m_definition->GetBounds();
    // With ground shadows only, an instance wholly below the ground plane is passed over. When
    // face shadows are drawn this test does not apply.
    if (!context.m_bDrawFaceShadows)
    {
        KV_ASSERT(context.m_bDrawGroundShadows);
        if (!box.IsEmpty() && context.m_groundPlane.IsBelow(box))
            return;
    }
    PushMaterial(pView);
    PushLayer(pView);
    pView->PushInstance(this);
    pView->PushTransform(T, true);
    // Each instance works on a copy in its own coordinates, so the caller's context is unchanged
    // for the next sibling. What has to come back, the eye's volume count, is copied at the end.
    // m_pKeep is a pointer shared by the copies, so its transform is pushed and popped by hand.
    CShadowDrawContext local = context;
    local.Transform(T.GetInverse());
    if (FacesCamera())
        local.m_bFaceMeInstance = 1;
    if (local.m_pKeep != nullptr)
    {
        // An instance that turns with the camera moves its sides every frame.
        if (local.m_bFaceMeInstance != 0)
            local.m_pKeep->Refuse();
        local.m_pKeep->PushTransform(T, local.m_lightDirection);
    }
    if (local.m_bEyeMayBeInShadow)
    {
        CPoint3d entry;
        int face = 0;
        // If the light ray misses the definition's bounds, nothing in it can shadow the eye, so
        // the flag is cleared for the whole subtree and the caller's count is left as it was.
        if (!local.GetLightRay().Intersect(m_definition->GetBounds(), entry, face))
            local.m_bEyeMayBeInShadow = false;
    }
    m_definition->DrawShadows(pView, local);
    if (local.m_pKeep != nullptr)
        local.m_pKeep->PopTransform();
    if (local.m_bEyeMayBeInShadow)
        context.m_eyeVolumeCount = local.m_eyeVolumeCount;
    pView->PopTransform(true);
    pView->PopInstance();
    PopLayer(pView);
    PopMaterial(pView);
}

// ---- bounds

CBoundingBox3d CComponentInstance::GetViewBounds(IModelView* pView)
{
    CBoundingBox3d box;
    if (m_definition == nullptr)
        return box;
    box = m_definition->GetLocalBounds();
    // A plain component's box also takes in its origin, where DrawEditAxes puts the axes. Groups
    // and images get no axes there.
    if (m_definition->GetType() == CComponentDefinition::kComponent)
        box.Add(CPoint3d(0, 0, 0));
    // The pixel margin depends on the transform on the view. HitsViewBounds and DrawEditBox both
    // push the edit transform first, so the box that is hit is the box that is drawn.
    if (pView != nullptr && !box.IsEmpty())
        box.Expand(pView->PixelsToModel(kViewBoundsPixels, box.GetCenter()));
    return box;
}

bool CComponentInstance::HitsViewBounds(IModelView* pView, int x, int y)
{
    if (pView == nullptr || m_definition == nullptr)
        return false;
    pView->PushTransform(m_definition->GetEditTransform(), false);
    CRay3d ray = pView->GetPickRay(POINT{x, y});
    ray.Transform(m_definition->GetEditTransform().GetInverse());
    const CBoundingBox3d box = GetViewBounds(pView);
    pView->PopTransform(false);
    CPoint3d entry;
    int face = 0;
    return !box.IsEmpty() && ray.Intersect(box, entry, face);
}

// ---- the instance open for editing

void CComponentInstance::DrawEditBox(IModelView* pView)
{
    if (pView == nullptr || m_definition == nullptr || pView->GetDrawMode() == kDrawItemBuffer)
        return;
    pView->PushTransform(m_definition->GetEditTransform(), true);
    const CBoundingBox3d box = GetViewBounds(pView);
    CPoint3d eye;
    // Taken after the push, so that the inverse brings the eye into the box's coordinates. Without
    // a view definition the eye stays at CPoint3d's default.
    if (const CViewDefinition* pViewDefinition = pView->GetViewDefinition())
        eye = pView->GetInverseTransformation() * pViewDefinition->GetCamera().GetEye();
    pView->SetLighting(false);
    pView->DrawBoxEdges(box, eye, CColor(64, 64, 64, 255), CColor(192, 192, 192, 255), 2.0,
                        kHiddenInstanceLineStipple);
    pView->PopTransform(true);
    pView->SetLineStipple(0);
    pView->SetColor(CColor(0, 0, 0, 255));
}

void CComponentInstance::DrawEditAxes(IModelView* pView)
{
    if (pView == nullptr || m_definition == nullptr || pView->GetDrawMode() == kDrawItemBuffer)
        return;
    if (m_definition->GetType() == CComponentDefinition::kGroupComponent ||
        m_definition->GetType() == CComponentDefinition::kImageComponent)
        return;
    {
        CUndoSuspend suspend(true);
        CComponentCS axes(kAxisRibbonWidth, kEditAxisPixels, false, true, false);
        axes.SetTransformation(m_definition->GetEditTransform());
        axes.SetGlued(IsGlued());
        axes.Draw(pView);
    }
    pView->SetColor(CColor(0, 0, 0, 255));
}

// ---- picking and rays

int CComponentInstance::Pick(IPickHelper& pick)
{
    ISketchView* pView = pick.GetView();
    if (pView != nullptr && pView->IsHiddenByComponentContext(this))
        return 0;
    if (m_definition == nullptr)
        return 0;
    if (pView != nullptr)
        pView->PushInstance(this);
    if (pView != nullptr)
        PushLayer(pView);
    // A null view is allowed: GetDrawTransform then returns the stored placement, and the instance
    // and layer pushes are passed over.
    pick.PushTransform(GetDrawTransform(pView), false);
    int result = 1;
    if (!pick.PicksInstanceContents())
    {
        const CBoundingBox3d bounds = m_definition->GetBounds();
        CActiveSectionPlaneStack* pStack = pick.GetActiveSectionPlaneStack();
        bool bCounted = false;
        for (int i = 0; i < 8 && !bounds.IsEmpty(); ++i)
        {
            const CPoint3d corner = bounds.GetCorner(i);
            if (pStack != nullptr && !pStack->IsPointVisible(corner))
                continue;
            bCounted = true;
            // The result stays 1 only if every corner counted has the low bit set. Otherwise it is
            // the last test value without that bit, so corner tests of 1, 1, 4, 1 give 4.
            const int test = pick.TestPoint(corner);
            if ((test & 1) == 0)
                result = test;
        }
        // Reached when the bounds are empty or the active section planes hide all eight corners.
        if (!bCounted)
            result = 2;
    }
    else if (pick.IsElementVisible(this))
    {
        // The instance stays on the picked-element path while its definition is searched, so a hit
        // inside is made with this instance on the path. An instance that is not visible to the
        // pick keeps the result 1.
        pick.PushPickedElement(this);
        result = m_definition->Pick(pick);
        pick.PopPickedElement();
    }
    pick.PopTransform(false);
    if (pView != nullptr)
    {
        pView->PopInstance();
        PopLayer(pView);
    }
    return result;
}

bool CComponentInstance::GetPickDepth(IPickHelper&, double& dNear, double& dFar)
{
    dNear = 0.0;
    dFar = 0.0;
    return false;
}

CBoundingBox3d CComponentInstance::GetContextBounds(IModelView* pView)
{
    if (m_definition == nullptr)
        return CBoundingBox3d();
    CBoundingBox3d box = m_definition->GetBounds();
    // An empty box is returned as it is, since expanding it by the pixel margin would give bounds
    // to a definition that has none.
    if (box.IsEmpty() || pView == nullptr)
        return box;
    const CVector3d margin = pView->PixelsToLocalModel(30, box.GetCenter());
    box.Expand(margin);
    return box;
}
