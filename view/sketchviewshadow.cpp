// The view's sun shadows. Ground shadows flatten the model onto z = 0 along the sun and draw it in one
// shadow colour. Stencil shadows draw the model darkened, count the shadow volumes of its faces and
// edges into the stencil buffer, then draw the model lit where the count came back to the clear value.
// Both can replay their geometry from display lists that the shadow settings own, wherever that
// geometry cannot change from one frame to the next.
#include <GL/gl.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "foundation/cexception.h"
#include "foundation/color.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/definitionlist.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/shadowdrawcontext.h"
#include "model/entity/changegeneration.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "view/keptshadowdraw.h"
#include "view/sketchview.h"

using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

// Draws sun shadows by two routes that share CShadowDrawContext and the component walk
// DrawShadows(). DrawPlanarShadows() sets matrix and colour, then lets
// BuildShadowModelDisplayList() draw or replay the casters. DrawShadowVolumes() runs a dark pass,
// a counting pass and a lit pass, in that order, because each reads the depth or stencil values
// left by the one before. Its counting goes through BuildShadowDisplayList(), which picks between
// a display list, the sides kept in m_keptShadows and a direct walk. GL state changed for a pass
// is put back by hand, so an early exit in between would leak it.
constexpr const char* kShadowSource = "baseapp/sketchview";
// The sun at or below this height lights nothing.
constexpr double kSunBelowHorizon = 0.001;
// An operation under this name changes the model while it is dragged, frame after frame.
constexpr UINT kLiveOperationName = 20008;

// Geometry that changes between frames (an edit in progress, instances that turn with the camera)
// cannot be kept in a display list.
bool ModelAllowsShadowCaching(CKorvantaModel* pModel)
{
    // The tests run from cheap to costly, and the walk over the definitions comes last.
    if (pModel == nullptr)
        return false;
    if (CUndoManager* pUndo = pModel->GetUndoManager())
    {
        if (pUndo->GetCurrentOperation() != nullptr)
            return false;
        // A finished operation counts too: as long as the one on top carries this name, caching
        // stays off, even between two drag steps.
        const CUndoOperation* pTop = pUndo->GetUndoOperation();
        if (pTop != nullptr && pTop->GetNameId() == kLiveOperationName)
            return false;
    }
    CComponent* pRoot = pModel->GetRootComponent();
    CDefinitionList* pDefinitions = pRoot != nullptr ? pRoot->GetDefinitions() : nullptr;
    if (pDefinitions == nullptr)
        return true;
    // Definitions without instances are passed over, since they draw nothing that could turn with
    // the camera.
    for (CComponentDefinition* pDefinition : pDefinitions->GetDefinitions())
        if (pDefinition != nullptr && pDefinition->GetInstanceCount() > 0 &&
            pDefinition->GetBehavior() != nullptr && pDefinition->GetBehavior()->GetAlwaysFaceCamera())
            return false;
    return true;
}

// Narrower than ModelAllowsShadowCaching(): it looks at the open operation alone and ignores
// finished ones and components that face the camera.
bool IsUndoOperationOpen(CKorvantaModel* pModel)
{
    CUndoManager* pUndo = pModel != nullptr ? pModel->GetUndoManager() : nullptr;
    return pUndo != nullptr && pUndo->GetCurrentOperation() != nullptr;
}

// A colour that GetHSL() cannot convert counts as grey, which lets PlanarShadowColor() take its
// grey branch.
double Saturation(const CColor& color)
{
    double h = 0.0, l = 0.0, s = 0.0;
    return color.GetHSL(h, l, s) ? s : 0.0;
}

} // namespace

CColor CSketchView::PlanarShadowColor(CColor ground, int dark)
{
    // Maps dark from 0..100 to 0.2..1.0; 50 gives 0.6.
    const double shade = (dark * 0.8 + 20.0) / 100.0;
    CColor blended;
    blended.Blend(ground, CColor(0, 0, 0, 255), std::clamp(shade, 0.0, 1.0));
    // When ground and blend are both nearly colourless, the result is a plain grey of the shade
    // itself, so the ground's own brightness no longer matters: dark 50 gives 0.6 in each channel.
    if (Saturation(ground) < 0.1 && Saturation(blended) < 0.1)
        return CColor(shade, shade, shade, 1.0);
    return blended;
}

// ---- the stencil pass

void CSketchView::DrawShadowVolumes(bool bModelTransparency)
{
    CShadowInfo* pShadowInfo = GetShadowInfo();
    CRenderingOptions* pOptions = GetRenderingOptions();
    // Without settings there is nothing to shadow with, but the model must still appear.
    if (pShadowInfo == nullptr || pOptions == nullptr)
    {
        DrawModel();
        return;
    }
    if (pShadowInfo->GetSunDirection().m_z < kSunBelowHorizon)
    {
        // Ambient light only.
        glDisable(GL_LIGHT0);
        DrawModel();
        // Drawing is ended before the light comes back, so that the whole model is finished under
        // ambient light.
        End();
        glEnable(GL_LIGHT0);
        return;
    }

    CShadowDrawContext context;
    context.SetupVolumes(this, pShadowInfo, CanUseStencil(), bModelTransparency, IsEyeAboveGround());
    // This method opens shadow passes 1 and 2 itself and therefore expects to be entered outside
    // of both.
    if (m_frame.GetShadowPass() != 0)
        AfxAssertFailedLine(kShadowSource, 3111, "pROP->GetShadowPass() == 0");
    const int bits = GetStencilBits();
    const GLuint allBits = MakeLowBitMask(bits);
    const double dark = pShadowInfo->GetDark() * 0.01;
    const double light = pShadowInfo->GetLight() * 0.01;

    if (context.m_bDrawFaceShadows && g_bShadowDrawGeometry != 0)
    {
        // Everything as if in shadow; the darkened pass lasts through the volumes.
        End();
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 0, allBits);
        // The dark pass must leave the stencil at its clear value, because the volumes count from
        // there.
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        std::optional<CViewFrame::ShadowPass> darkened;
        darkened.emplace(m_frame, 1);
        SetLightIntensities(0.2, dark, 0.0);
        // This pass fills the depth buffer that the volumes and the lit pass are tested against.
        glDepthFunc(GL_LESS);
        DrawModel();
        End();

        // The volumes, counted into the stencil only.
        const bool bOffset = g_bShadowUsePolygonOffset != 0;
        if (bOffset)
            PushPolygonOffset(true, 1, 1);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        // Volumes are tested against the model's depth but must not write their own, or they would
        // hide one another and spoil the count.
        glDepthMask(GL_FALSE);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 0, 0);
        SetLighting(false);
        glFrontFace(GL_CCW);
        // Counting behind the visible surface gives the right result wherever the eye stands, so
        // the eye needs no special treatment.
        if (context.m_bDepthFail)
            context.m_bEyeMayBeInShadow = false;
        if (g_bShadowSinglePassVolumes != 0)
            BuildShadowDisplayList(context);
        else
        {
            glEnable(GL_CULL_FACE);
            // The first walk draws front faces when counting on depth pass and back faces when
            // counting on depth fail; the second draws the others. SetStencilOp(true) goes with
            // front faces in both methods. Culling and stencil operation are set outside the
            // display list, so the second walk can replay the list compiled by the first.
            glCullFace(context.m_bDepthFail ? GL_FRONT : GL_BACK);
            context.SetStencilOp(!context.m_bDepthFail);
            BuildShadowDisplayList(context);
            End();
            context.m_bEyeMayBeInShadow = false;
            glCullFace(context.m_bDepthFail ? GL_BACK : GL_FRONT);
            context.SetStencilOp(context.m_bDepthFail);
            BuildShadowDisplayList(context);
            End();
            glDisable(GL_CULL_FACE);
        }
        End();
        if (bOffset)
            PopPolygonOffset();

        // Lit where the count came back to the clear value, less the volumes that hold the eye.
        const GLint reference = static_cast<GLint>(MakeLowBitMaskBelow(bits)) - context.m_eyeVolumeCount;
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilFunc(GL_EQUAL, reference, allBits);
        // The same faces are drawn again at the same depth; GL_LESS would reject them all.
        glDepthFunc(GL_LEQUAL);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Ended by hand so that pass 1 is over before pass 2 opens; left to its scope, it would
        // last until after the lit pass.
        darkened.reset();
        {
            const CViewFrame::ShadowPass lit(m_frame, 2);
            // Render mode 1 gets fixed intensities. Otherwise the first two values repeat those of
            // the dark pass and only the third, the sun's share, is added.
            if (pOptions->GetRenderMode() == 1)
                SetLightIntensities(0.0, 1.0, 0.0);
            else
                SetLightIntensities(0.2, dark, light);
            DrawModel();
            End();
        }

        // Back to the state that ordinary drawing expects: depth writes were off since the
        // volumes, and the depth test was still GL_LEQUAL.
        glDisable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 0, allBits);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
    }

    if (context.m_bDrawFaceShadows)
    {
        // Shows the volumes themselves, first as translucent fill, then as the lines of their
        // front faces. This switch also keeps BuildShadowDisplayList() from using its list.
        if (g_bShadowDrawVolumes != 0)
        {
            End();
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            SetLighting(false);
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            SetColor(1, 0, 1, 0.5);
            BuildShadowDisplayList(context);
            End();
            SetColor(0, 0, 0, 0.5);
            glPolygonMode(GL_FRONT, GL_LINE);
            BuildShadowDisplayList(context);
            End();
            glPolygonMode(GL_FRONT, GL_FILL);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
            glDisable(GL_CULL_FACE);
        }
        if (g_bShadowDrawVolumeOutlines != 0)
        {
            // The flag turns caching off for this call, which also deletes a list compiled earlier
            // in the frame.
            context.m_bOutlineVolumes = true;
            BuildShadowDisplayList(context);
            End();
            context.m_bOutlineVolumes = false;
        }
    }
    // Pairs with SetupVolumes(); a new return between the two would have to call it as well.
    context.RestoreSectionClipping();
}

void CSketchView::BuildShadowDisplayList(CShadowDrawContext& context)
{
    CShadowInfo* pShadowInfo = GetShadowInfo();
    CComponent* pRoot = m_pModel != nullptr ? m_pModel->GetRootComponent() : nullptr;
    if (pShadowInfo == nullptr || pRoot == nullptr)
        return;
    const bool bCulling = g_bShadowVolumeCulling != 0;
    if (bCulling)
    {
        // Expects exactly one filter on the stack, the view's frustum. It is swapped for the wider
        // one during the walk and rebuilt at the end.
        PopGeomFilter();
        if (GetGeomFilter() != nullptr)
            AfxAssertFailedLine(kShadowSource, 3024, "GetGeomFilter() == NULL");
        PushExpandedFrustumFilter();
    }
    // A list must hold for any eye position. Culling ties the geometry to the view, the single
    // pass depends on the eye, and the debug pictures need their own drawing.
    const bool bCache = !bCulling && g_bShadowSinglePassVolumes == 0 && g_bShadowDrawVolumes == 0 &&
                        !context.m_bOutlineVolumes;
    std::vector<CEdgeSegment>& segments = pShadowInfo->GetEdgeSegments();
    if (bCache)
    {
        // Geometry may change at any moment during an open operation, so the list is thrown away
        // and compiled anew on each call.
        if (IsUndoOperationOpen(m_pModel))
        {
            pShadowInfo->DeleteShadowDisplayList();
            segments.clear();
        }
        if (pShadowInfo->GetShadowDisplayList() == 0)
        {
            End();
            // The segments belong to the list and are gathered by the same walk; old ones would be
            // drawn twice or in the wrong place.
            segments.clear();
            const GLuint list = glGenLists(1);
            if (list != 0)
            {
                // Compiling also executes, so the frame that builds the list already counts its
                // volumes. If no list name is available, the walk draws directly.
                glNewList(list, GL_COMPILE_AND_EXECUTE);
                context.m_bCompilingList = true;
                pRoot->DrawShadows(this, context);
                End();
                context.m_bCompilingList = false;
                glEndList();
                pShadowInfo->SetShadowDisplayList(list);
            }
            else
                pRoot->DrawShadows(this, context);
        }
        else
            glCallList(pShadowInfo->GetShadowDisplayList());
        // The pieces kept out of the list count in the frame that compiled it as well.
        DrawEdgeSegmentShadows(this, segments, context.m_worldLightDirection,
                               context.m_worldTerminationPlane);
    }
    else
    {
        // List and segments go together, so that a later cached frame starts from a fresh walk.
        pShadowInfo->DeleteShadowDisplayList();
        segments.clear();
        if (bCulling || !DrawKeptShadowVolumes(context))
            pRoot->DrawShadows(this, context);
    }
    End();
    if (bCulling)
    {
        // Puts the plain frustum filter back for the drawing that follows.
        PopGeomFilter();
        PushFrustumFilter();
    }
}

// Returns true when the sides have been drawn; on false nothing was drawn and the caller must do
// the walk itself.
bool CSketchView::DrawKeptShadowVolumes(CShadowDrawContext& context)
{
    CShadowInfo* pShadowInfo = GetShadowInfo();
    CComponent* pRoot = m_pModel != nullptr ? m_pModel->GetRootComponent() : nullptr;
    CRenderingOptions* pOptions = GetRenderingOptions();
    CActiveSectionPlaneStack* pStack = GetActiveSectionPlaneStack();
    // Only the single pass that counts where the depth test passes turns its sides with the eye
    // alone; the debug pictures, cuts and the selection's casters are drawn by the walk.
    if (pShadowInfo == nullptr || pRoot == nullptr || pOptions == nullptr || !context.m_bDrawFaceShadows ||
        g_bShadowSinglePassVolumes == 0 || g_bShadowDrawVolumes != 0 || context.m_bOutlineVolumes ||
        context.m_bDepthFail || context.m_bEyeMayBeInShadow || (pStack != nullptr && !pStack->IsEmpty()) ||
        m_currentDisplayList != 0 || !ModelAllowsShadowCaching(m_pModel))
    {
        // What is kept stays for the frames that can use it again: the eye may only have passed
        // through the sun's way past the model.
        return false;
    }
    // The key gathers what the kept sides depend on. Any new setting that changes which volumes
    // are cast has to enter it, or stale sides would be drawn.
    CKeptShadowVolumes::Key key;
    key.pModel = m_pModel;
    key.pActive = m_pModel->GetActiveComponent();
    key.generation = model_changes::Generation();
    key.selection = model_changes::SelectionGeneration();
    key.cacheStamp = pShadowInfo->GetKeptShadowStamp();
    key.light = context.m_lightDirection;
    key.termination = context.m_terminationPlane;
    const bool bSwitches[] = {pOptions->GetModelTransparency(),
                              pOptions->GetMaterialTransparency(),
                              pOptions->GetDrawHidden(),
                              pOptions->GetPersistedFlag2(),
                              pOptions->GetEdgeColorMode() != 0,
                              context.m_bEdgesCastShadows,
                              context.m_bTransparentCanCast,
                              context.m_bEliminateNonProfileEdges,
                              g_bShadowOptimizeComponents != 0,
                              g_bShadowUseClipPlanes != 0,
                              g_bShadowFixFaceMe != 0};
    // Each switch takes the bit of its place in the array: the first and third alone set 1 and 4,
    // together 5. The order is therefore part of the key.
    for (size_t i = 0; i < std::size(bSwitches); ++i)
        key.options |= bSwitches[i] ? 1u << i : 0u;
    if (!m_keptShadows.IsKeptFor(key))
    {
        // Asked before the walk, so that a refused key does not cost a second walk in each frame.
        if (m_keptShadows.IsRefusedFor(key))
            return false;
        // The walk once more, taking the sides down instead of drawing them.
        CShadowDrawContext keeping = context;
        // Set on a copy, because the caller still needs its own context for direct drawing if
        // keeping fails.
        keeping.m_pKeep = &m_keptShadows;
        m_keptShadows.Begin(key);
        pRoot->DrawShadows(this, keeping);
        End();
        // An aborted walk has seen only part of the model, and its sides must not pass for a
        // complete set.
        if (IsDrawAborted())
        {
            m_keptShadows.Clear();
            return false;
        }
        m_keptShadows.End();
        if (!m_keptShadows.IsKept())
            return false;
    }
    // Sorting runs for reused sides as well, because it depends on the eye, which is not in the
    // key.
    m_keptShadows.Sort(context.m_eyeRay, context.m_bPerspective);
    DrawKeptShadowSides(m_keptShadows);
    return true;
}

// ---- ground shadows

void CSketchView::DrawPlanarShadows(bool bModelTransparency)
{
    CShadowInfo* pShadowInfo = GetShadowInfo();
    CRenderingOptions* pOptions = GetRenderingOptions();
    if (pShadowInfo == nullptr || pOptions == nullptr)
        return;
    CShadowDrawContext context;
    context.SetupGroundShadows(this, pShadowInfo, bModelTransparency);
    // The light points down from the sun, so its negated z is the sun's height: -0.5 means 0.5.
    if (-context.m_lightDirection.m_z < kSunBelowHorizon || !context.GetDrawGroundShadows() ||
        !IsEyeAboveGround())
        return;

    double matrix[16];
    ComputeShadowMatrix(context.m_groundPlane, CVector3d(pShadowInfo->GetSunDirection()), false, matrix);
    End();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Multiplied onto the view's matrix, so points are flattened in model space first and then
    // viewed.
    glMultMatrixd(matrix);
    SetLighting(false);
    // The flattened faces lie in the ground plane itself; the offset keeps their depths from
    // fighting with it.
    PushPolygonOffset(true, 3, 3);

    const CColor ground =
        pOptions->GetDrawGround() ? pOptions->GetGroundColor() : pOptions->GetBackgroundColor();
    SetColor(PlanarShadowColor(ground, pShadowInfo->GetDark()));
    SetLineWidth(1.0);
    BuildShadowModelDisplayList(context);
    End();
    PopPolygonOffset();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void CSketchView::BuildShadowModelDisplayList(CShadowDrawContext& context)
{
    CShadowInfo* pShadowInfo = GetShadowInfo();
    CComponent* pRoot = m_pModel != nullptr ? m_pModel->GetRootComponent() : nullptr;
    if (pShadowInfo == nullptr || pRoot == nullptr)
        return;
    const bool bCache = UseDisplayLists() && ModelAllowsShadowCaching(m_pModel);
    // Deleting the list forces the direct walk below, so outdated geometry is not replayed.
    if (!bCache)
        pShadowInfo->DeleteModelDisplayList();
    if (pShadowInfo->GetModelDisplayList() == 0)
    {
        GLuint list = 0;
        if (bCache)
        {
            End();
            list = glGenLists(1);
            // Compiles without drawing; the call at the end of the method draws for new and old
            // lists alike. Matrix and colour were set by the caller and are not part of the list.
            if (list != 0)
                glNewList(list, GL_COMPILE);
        }
        pRoot->DrawShadows(this, context);
        End();
        // With no list, because caching is off or no name was free, the walk has already drawn the
        // shadows.
        if (list == 0)
            return;
        glEndList();
        pShadowInfo->SetModelDisplayList(list);
    }
    glCallList(pShadowInfo->GetModelDisplayList());
}
