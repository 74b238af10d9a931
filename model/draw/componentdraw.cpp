// The immediate-mode drawing of a component's contents, in passes: faces by transparency class, the
// other elements, edges, texts and dimensions, section planes, and for the stroked-edge view the
// item-buffer and highlighted-edge passes. Instances draw their definitions through the same passes.
#include <GL/gl.h>

#include <memory>
#include <vector>

#include "foundation/cexception.h"
#include "foundation/notificationcenter.h"
#include "geometry/boundingbox.h"
#include "geometry/geomfilter.h"
#include "model/algorithms/vertexnormalcalculator.h"
#include "model/components/component.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/sectionplane.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/modeltransparencysorter.h"
#include "model/draw/npredgesettings.h"
#include "model/draw/shadowdrawcontext.h"
#include "model/entity/relationship.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/undo/undomanager.h"
#include "viewapi/imodelview.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

// Draws every component's bounds in a colour by nesting depth; no user interface.
bool g_bDrawComponentBounds = false;
int g_componentBoundsColorDivisor = 3;

namespace
{

// A null view and a view without options both get the shared defaults, so the passes below can
// read options without testing a pointer. The defaults object is kept for the life of the program.
const CRenderingOptions& DrawOptionsOf(IModelView* pView)
{
    CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    if (pOptions != nullptr)
        return *pOptions;
    // Made once, and never as a change of the model that happens to be recording.
    static const CRenderingOptions* const kDefaults = []
    {
        CUndoSuspend suspend(true);
        return new CRenderingOptions();
    }();
    return *kDefaults;
}

bool IsPlacement(int type)
{
    // Elements of these three types are cast to CComponentInstance by DrawSortedPass and
    // FacesCameraWithSwitch, so a type added here must derive from that class.
    return type == KVR_ComponentInstance || type == KVR_Group || type == KVR_Image;
}

bool IsAnnotation(int type)
{
    // Dimensions are recognised by a range of type codes: any code numbered between KVR_Dimension
    // and KVR_DimensionRadial counts, and DrawOtherElements then leaves that element out.
    return type == KVR_Text || (type >= KVR_Dimension && type <= KVR_DimensionRadial);
}

bool IsItemBufferRender(IModelView* pView)
{
    return pView->GetDrawMode() == kDrawItemBuffer;
}

// The stencil test is off around what must not be darkened by the lit pass of stencil shadows.
class CStencilOff
{
public:
    // Remembers whether the test was really on, so the destructor re-enables only what this object
    // disabled. A scope nested in another finds the test off and leaves it off.
    explicit CStencilOff(bool bOff) : m_bWasOn(bOff && glIsEnabled(GL_STENCIL_TEST))
    {
        if (m_bWasOn)
            glDisable(GL_STENCIL_TEST);
    }
    ~CStencilOff()
    {
        if (m_bWasOn)
            glEnable(GL_STENCIL_TEST);
    }
    CStencilOff(const CStencilOff&) = delete;
    CStencilOff& operator=(const CStencilOff&) = delete;

private:
    bool m_bWasOn;
};

// The active section plane of the component pushed for its scope, when the options show cuts.
class CActivePlanePush
{
public:
    // With a null plane the object does nothing, so callers can pass DrawnSectionPlane's result
    // unchecked. bApplyToGL is kept because the pop must use the same value as the push.
    CActivePlanePush(IModelView* pView, CSectionPlane* pPlane, bool bApplyToGL)
        : m_pView(pView), m_pPlane(pPlane), m_bApplyToGL(bApplyToGL)
    {
        if (m_pPlane != nullptr)
            m_pView->PushSectionPlane(m_pPlane, m_bApplyToGL);
    }
    ~CActivePlanePush() { Pop(); }
    void Pop()
    {
        if (m_pPlane != nullptr)
            m_pView->PopSectionPlane(m_bApplyToGL);
        m_pPlane = nullptr;
    }
    CActivePlanePush(const CActivePlanePush&) = delete;
    CActivePlanePush& operator=(const CActivePlanePush&) = delete;

private:
    IModelView* m_pView;
    CSectionPlane* m_pPlane;
    bool m_bApplyToGL;
};

// The component's active plane when the view's options show section cuts.
CSectionPlane* DrawnSectionPlane(CComponent* pComponent, IModelView* pView)
{
    CRenderingOptions* pOptions = pView->GetRenderingOptions();
    return pOptions != nullptr ? pComponent->GetActiveSectionPlane(pOptions) : nullptr;
}

bool FacesCameraWithSwitch(CDrawingElement* pElement)
{
    if (!IsPlacement(pElement->GetEntityType()) || g_bShadowFixFaceMe == 0)
        return false;
    CComponentDefinition* pDefinition = static_cast<CComponentInstance*>(pElement)->GetDefinition();
    return pDefinition != nullptr && pDefinition->GetBehavior() != nullptr &&
           pDefinition->GetBehavior()->GetAlwaysFaceCamera();
}

// Faces pushed behind the lines drawn on them for its scope, unless an offset of the caller (an
// image, a section plane, the stroke pass) already places them.
class CFaceOffset
{
public:
    explicit CFaceOffset(IModelView* pView) : m_pView(glIsEnabled(GL_POLYGON_OFFSET_FILL) ? nullptr : pView)
    {
        if (m_pView != nullptr)
            m_pView->PushPolygonOffset(true, 1.0, 1.0);
    }
    ~CFaceOffset()
    {
        if (m_pView != nullptr)
            m_pView->PopPolygonOffset();
    }
    CFaceOffset(const CFaceOffset&) = delete;
    CFaceOffset& operator=(const CFaceOffset&) = delete;

private:
    IModelView* m_pView;
};

// The view may gather the edges' lines for its scope and draw them together.
class CLineBatchScope
{
public:
    explicit CLineBatchScope(IModelView* pView) : m_pView(pView) { m_pView->BeginLineBatch(); }
    ~CLineBatchScope() { m_pView->EndLineBatch(); }
    CLineBatchScope(const CLineBatchScope&) = delete;
    CLineBatchScope& operator=(const CLineBatchScope&) = delete;

private:
    IModelView* m_pView;
};

// The view may gather the fills of faces kept as arrays for its scope; a face that draws itself
// draws after what was gathered before it.
class CFaceBatchScope
{
public:
    // BeginFaceBatch may decline. Gathers then reports false, and Flush and the destructor leave
    // the view alone, so no batch is ended that was not begun.
    explicit CFaceBatchScope(IModelView* pView) : m_pView(pView), m_bGathers(pView->BeginFaceBatch()) {}
    ~CFaceBatchScope()
    {
        if (m_bGathers)
            m_pView->EndFaceBatch();
    }
    bool Gathers() const { return m_bGathers; }
    void Flush()
    {
        if (!m_bGathers)
            return;
        m_pView->EndFaceBatch();
        m_pView->BeginFaceBatch();
    }
    CFaceBatchScope(const CFaceBatchScope&) = delete;
    CFaceBatchScope& operator=(const CFaceBatchScope&) = delete;

private:
    IModelView* m_pView;
    bool m_bGathers;
};

// A face drawn as CFace::Draw draws it, its polygon taken from the kept fill for the view to gather:
// only where the face needs no more than the state of its side and that polygon. False, and nothing
// done, for the rest (textures, stipples, clear parts, unwritten depths, cuts, corner normals,
// driving relationships, the selection highlight): they draw themselves.
// The side state the last kept fill was drawn in: a face of the same side and material sets the very
// same state, and need not set it again while nothing was drawn between.
struct KeptSide
{
    bool bSet = false;
    bool bFront = true;
    CMaterial* pMaterial = nullptr;
};

// index must be the face's position in the draw list, which is also its position in the fill
// arrays. All tests run before any state is touched. True means the face is dealt with, whether
// its fill was gathered or drawn at once.
bool DrawKeptFill(CFace* pFace, IModelView* pView, const CComponent::FaceFills& fills, size_t index,
                  bool bFront, const CRenderingOptions& options, KeptSide& side)
{
    if (!fills.kept[index] || pFace->IsSelected() || pFace->IsHiddenFlag() ||
        pFace->SendsCornerNormals(pView))
        return false;
    if (!pFace->IsVisible(pView) || (pView->GetLevelOfDetail() & LOD_FACES) == 0)
        return false;
    CActiveSectionPlaneStack* pStack = pView->GetActiveSectionPlaneStack();
    if (pStack != nullptr && (pStack->ContainsPlane(pFace->GetPlane()) != 0 ||
                              (IsSoftwareSectionClipping() && pStack->GetDepth() > 0)))
        return false;
    std::vector<CRelationship*> relationships;
    if (pFace->GetDrivingRelationships(relationships) != 0)
        return false;
    CMaterial* pMaterial = pFace->GetSideMaterial(pView, bFront);
    const int mode = options.GetRenderMode();
    if (pMaterial != nullptr && mode > 1 && mode != 5 && options.GetTexture() &&
        (pView->GetLevelOfDetail() & LOD_TEXTURES) != 0 && pMaterial->GetTexture() != nullptr)
        return false;
    if (pMaterial != nullptr && pMaterial->HasClearParts())
        return false;
    // In sort mode 2 the kept polygon is used only when model transparency is off and the material
    // exists and has opaque parts, so a face without a material draws itself in that mode.
    if (options.GetTransparencySort() == 2 &&
        (options.GetModelTransparency() || pMaterial == nullptr || !pMaterial->HasOpaqueParts()))
        return false;
    FaceFill fill;
    fill.pPositions = fills.positions.data();
    fill.pNormals = fills.normals.data();
    fill.pIndices = fills.indices.data();
    fill.firstIndex = fills.firstIndex[index];
    // The extent is the distance to the next face's start, so both start arrays need one entry
    // more than there are faces. With firstIndex 12 for this face and 18 for the next, the fill
    // has 6 indices from 12 on.
    fill.indexCount = fills.firstIndex[index + 1] - fill.firstIndex;
    fill.firstVertex = fills.firstVertex[index];
    fill.vertexCount = fills.firstVertex[index + 1] - fill.firstVertex;
    // Consecutive faces of one side and material skip BeginSide and EndSide altogether. Should the
    // view refuse the fill here, control falls through to the full path, which sets the state and
    // tries again.
    if (side.bSet && side.bFront == bFront && side.pMaterial == pMaterial && pView->AddFaceFill(fill))
        return true;
    // The checks above leave BeginSide no GL state to change beyond the view's.
    const unsigned flags = pFace->BeginSide(pView, bFront, pMaterial, false);
    const bool bGathered = pView->AddFaceFill(fill);
    if (!bGathered)
        pFace->DrawFill(pView, bFront);
    pView->End();
    pFace->EndSide(flags, pMaterial);
    // After a refusal bSet is false, so the next face sets its own state instead of counting on
    // this one.
    side = KeptSide{bGathered, bFront, pMaterial};
    return true;
}

} // namespace

bool CComponent::IsHiddenByColorMode(IModelView* pView)
{
    CRenderingOptions* pOptions = pView->GetRenderingOptions();
    if (pOptions == nullptr)
        return false;
    const EComponentColorMode mode = pView->GetComponentColorMode();
    return (mode == kCCInactive && pOptions->GetInactiveHidden()) ||
           (mode == kCCSibling && pOptions->GetInstanceHidden());
}

// The view's transparency pass picks the opaque or the sorted contents, and nested instances come
// back here through their own Draw with their placement pushed. The cut and the section planes
// follow in either pass.
void CComponent::Draw(IModelView* pView)
{
    if (pView == nullptr || pView->IsDrawAborted())
        return;
    // This function does not apply m_transform. The placement is pushed on the view by the
    // instance beforehand, so a component with a transform of its own would be drawn in the wrong
    // place.
    KV_ASSERT(m_transform.IsIdentity());
    CComponentWalkGuard guard(this);
    if (!guard.Entered())
        return;
    GetVertexNormals()->Calculate(this);
    // Zero means the bounds are out of view. Minus one means the test left a geometry filter on
    // the view, which the end of this function has to pop; a return added in between would leave
    // it culling whatever is drawn next.
    const int test = TestBoundsInView(pView);
    if (test == 0)
        return;
    {
        CActivePlanePush plane(pView, DrawnSectionPlane(this, pView), true);
        if (pView->GetFrameTransparencyPass() == 2)
            DrawSortedPass(pView);
        else
            DrawOpaquePass(pView);
        if (g_bDrawComponentBounds)
        {
            SetDebugBoundsColor(pView);
            DrawBoundingBox(pView, 1.0, 0);
        }
    }
    // Section cut: the cut lies on the plane, so it is drawn once the plane no longer clips.
    if (CSectionPlane* pCutPlane = GetActiveSectionPlane())
        pCutPlane->DrawCut(pView);
    // Drawn after the block above, where this component's active plane is no longer pushed and
    // cannot clip the planes' own figures.
    DrawSectionPlanes(pView);
    if (test == -1)
        pView->PopGeomFilter();
}

void CComponent::DrawOpaquePass(IModelView* pView)
{
    if (pView->IsDrawAborted())
        return;
    const CRenderingOptions& options = DrawOptionsOf(pView);
    // Fog is left out of the item buffer, where colours stand for elements and a blended colour
    // would name the wrong one or none.
    if (options.GetDisplayFog() && !IsItemBufferRender(pView))
        pView->SetupFog(true);
    DrawFaces(pView, 0, nullptr);
    DrawOtherElements(pView);
    if (!pView->AreEdgesDrawn() || pView->GetFrameShadowPass() == 2)
        return;
    // With stroked edges the ordinary edge pass runs only in the kDrawItemBufferReady mode, and
    // DrawEdges then keeps to stippled edges, that is, the hidden and soft ones shown when hidden
    // geometry is drawn.
    if (pView->UseStrokeEdges() && pView->GetDrawMode() != kDrawItemBufferReady)
        return;
    DrawEdges(pView);
}

// Translucent faces and placements are sorted together when the options and the level of detail
// allow it. Otherwise they are drawn in list order, the component's own faces first.
void CComponent::DrawSortedPass(IModelView* pView)
{
    if (pView->IsDrawAborted())
        return;
    int mode = DrawOptionsOf(pView).GetTransparencySort();
    if ((pView->GetLevelOfDetail() & LOD_SORTED_TRANSPARENCY) == 0)
        mode = 0;
    const DrawLists& lists = GetDrawLists();
    m_sortCount = 0;
    if (mode != 0)
    {
        // m_sortCount is an upper limit for the sorter, as all faces are counted but DrawFaces
        // adds only the translucent ones that are shown. With 10 faces, 3 of them translucent, and
        // 2 instances, it is 12 while 5 entries are added.
        m_sortCount = static_cast<int>(lists.faces.size());
        for (CDrawingElement* pElement : lists.others)
            if (IsPlacement(pElement->GetEntityType()))
                ++m_sortCount;
    }
    CTransparencySorter sorter;
    if (m_sortCount > 0 && sorter.Init(mode, m_sortCount, pView))
    {
        DrawFaces(pView, 1, &sorter);
        for (CDrawingElement* pElement : lists.others)
            if (IsPlacement(pElement->GetEntityType()))
                sorter.Add(nullptr, static_cast<CComponentInstance*>(pElement));
        sorter.Draw(pView);
        return;
    }
    // Reached when sorting is off, when there is nothing to sort or when Init fails, so a failing
    // sorter costs the order but not the faces.
    DrawFaces(pView, 1, nullptr);
    for (CDrawingElement* pElement : lists.others)
    {
        if (pView->IsDrawAborted())
            return;
        if (IsPlacement(pElement->GetEntityType()))
            pElement->Draw(pView);
    }
}

// A shown face belongs to class 0 or class 1 and a call handles one class, so the opaque and
// translucent passes divide the faces between them. With a sorter nothing is drawn here: the faces
// are only handed to it, and it draws them later among the instances.
void CComponent::DrawFaces(IModelView* pView, int transparencyClass, CTransparencySorter* pSorter)
{
    KV_ASSERT(IsKindOf(RUNTIME_CLASS(CComponent)));
    if (pView->IsDrawAborted())
        return;
    const CRenderingOptions& options = DrawOptionsOf(pView);
    if (options.GetRenderMode() == 0 || IsHiddenByColorMode(pView))
        return;
    // Faces lie behind their own edges, as the stroked edges and the render Scene have them: at the
    // very depths of the face a line would win or lose by the rounding of the two depths, which
    // differs with the frustum of every tile of a larger picture.
    CFaceOffset offset(pView);
    const std::vector<CDrawingElement*>& faces = GetDrawLists().faces;
    // Plain faces' fills go to the view from arrays kept between frames, gathered while the state
    // holds; the rest draw themselves in their turn.
    CFaceBatchScope batch(pView);
    // Index i serves both lists, so GetFaceFills must keep the order of the draw list. The batch
    // is declared after the offset and so ends before it, with the gathered fills still under the
    // offset.
    const FaceFills* pFills = batch.Gathers() && pSorter == nullptr ? &GetFaceFills() : nullptr;
    const bool bLitPass = pView->GetFrameShadowPass() == 2;
    KeptSide side;
    for (size_t i = 0; i < faces.size(); ++i)
    {
        if (pView->IsDrawAborted())
            return;
        auto* pFace = static_cast<CFace*>(faces[i]);
        if (pFace->IsOnHiddenLayer(pView) || (pFace->IsHiddenFlag() && !options.GetDrawHidden()))
            continue;
        // The side turned to the camera decides the class: a face with an opaque front and a
        // translucent back moves from class 0 to class 1 when seen from behind.
        const bool bFront = pFace->IsFrontFacing(pView);
        const int faceClass = pFace->UsesTransparency(pView, bFront) ? 1 : 0;
        if (faceClass != transparencyClass)
            continue;
        if (pSorter != nullptr)
        {
            pSorter->Add(pFace, nullptr);
            continue;
        }
        const bool bStencilOff = bLitPass && !pFace->ReceivesShadows();
        // A face that needs the stencil test off is not gathered, since the batch may be drawn
        // after the test is back on.
        if (pFills != nullptr && !bStencilOff &&
            DrawKeptFill(pFace, pView, *pFills, i, bFront, options, side))
            continue;
        // The face about to draw itself may change GL state, so the remembered side is dropped.
        // The flush comes ahead of CStencilOff, so that earlier fills are still drawn under the
        // stencil test.
        side = KeptSide();
        batch.Flush();
        CStencilOff stencil(bStencilOff);
        pFace->Draw(pView);
    }
}

void CComponent::DrawOtherElements(IModelView* pView)
{
    if (pView->IsDrawAborted())
        return;
    const IGeomFilter* pFilter = pView->GetGeomFilter();
    const bool bLitPass = pView->GetFrameShadowPass() == 2;
    for (CDrawingElement* pElement : GetDrawLists().others)
    {
        if (pView->IsDrawAborted())
            return;
        const int type = pElement->GetEntityType();
        if (type == KVR_Face || type == KVR_Edge || type == KVR_SectionPlane || IsAnnotation(type))
            continue;
        if (pFilter != nullptr && !pElement->PassesBoundsTest(*pFilter))
            continue;
        // In the lit pass an element that receives no shadows is drawn without the stencil test,
        // and so is a camera-facing instance, contents included.
        CStencilOff stencil(bLitPass && (!pElement->ReceivesShadows() || FacesCameraWithSwitch(pElement)));
        pElement->Draw(pView);
    }
}

void CComponent::DrawEdges(IModelView* pView)
{
    if (pView->IsDrawAborted() || IsHiddenByColorMode(pView))
        return;
    const CRenderingOptions& options = DrawOptionsOf(pView);
    const bool bHighlight = IsInFlaggedContext(pView) && CRenderingOptions::UseNewComponentHighlight();
    const bool bLocked = IsInLockedContext(pView);
    const unsigned lod = pView->GetLevelOfDetail();
    if ((lod & LOD_EDGES) == 0)
        return;
    if (options.GetEdgeDisplayMode() == 0 && !(options.UsesEdgeEffect(1) && (lod & LOD_EDGE_EFFECTS) != 0) &&
        options.GetRenderMode() != 0 && options.GetRenderMode() != 1)
        return;
    pView->SetLighting(true);
    pView->SetLighting(false);
    const bool bStrokePass = pView->UseStrokeEdges() && pView->GetDrawMode() == kDrawItemBufferReady;
    CLineBatchScope batch(pView);
    for (CDrawingElement* pElement : GetDrawLists().edges)
    {
        // Leaves the loop and not the function, so that the stipple and width are still put back
        // below.
        if (pView->IsDrawAborted())
            break;
        auto* pEdge = static_cast<CEdge*>(pElement);
        if (pEdge->IsOnHiddenLayer(pView))
            continue;
        unsigned short stipple = 0;
        if (pEdge->IsHiddenFlag())
        {
            if (!options.GetDrawHidden())
                continue;
            stipple = CEdge::kHiddenEdgeStipple;
        }
        else if (pEdge->IsSoft(nullptr))
        {
            // A soft edge is stippled when hidden geometry is shown. Otherwise it goes on with
            // stipple 0, like a plain edge, at levels of detail that include edge effects, and is
            // skipped at the others.
            if (!options.GetDrawHidden() && (lod & LOD_EDGE_EFFECTS) == 0)
                continue;
            if (options.GetDrawHidden())
                stipple = CEdge::kSoftEdgeStipple;
        }
        // Plain edges of the stroked-edge render are the stroke pass's.
        if (stipple == 0 && bStrokePass)
            continue;
        if (bHighlight)
            pView->SetColor(bLocked ? options.GetLockedColor() : options.GetHighlightColor());
        else
            pView->SetColor(pEdge->GetDrawColor(pView));
        pView->SetLineWidth(1.0);
        pView->SetLineStipple(stipple);
        pEdge->DrawWithOptions(pView, CEdge::kDrawEffects);
        // A selected edge of a sibling is drawn over itself in the highlight colour. The second
        // line has the depths of the first, which GL_LESS would reject, so GL_LEQUAL is set for it
        // and GL_LESS afterwards.
        if (pView->GetComponentColorMode() == kCCSibling && !IsItemBufferRender(pView) && pEdge->IsSelected())
        {
            pView->SetColor(options.GetHighlightColor());
            pView->DepthFunc(GL_LEQUAL);
            pEdge->DrawWithOptions(pView, CEdge::kDrawSketch);
            pView->DepthFunc(GL_LESS);
        }
    }
    pView->SetLineStipple(0);
    pView->SetLineWidth(1.0);
}

void CComponent::DrawAnnotations(IModelView* pView)
{
    const CRenderingOptions& options = DrawOptionsOf(pView);
    if (m_annotations.empty() || (!options.GetDisplayText() && !options.GetDisplayDims()) ||
        pView->GetFrameShadowPass() == 1 || (pView->GetLevelOfDetail() & LOD_TEXT) == 0)
        return;
    CComponentWalkGuard guard(this);
    if (!guard.Entered())
        return;
    const int test = TestBoundsInView(pView);
    if (test == 0)
        return;
    {
        CActivePlanePush plane(pView, DrawnSectionPlane(this, pView), true);
        const IGeomFilter* pFilter = pView->GetGeomFilter();
        pView->ResetDrawState();
        // Drawing a text may recompute nothing here, but walk a copy all the same.
        const std::vector<CDrawingElement*> annotations = m_annotations;
        for (CDrawingElement* pElement : annotations)
        {
            if (pElement == nullptr || (pFilter != nullptr && !pElement->PassesBoundsTest(*pFilter)))
                continue;
            const int type = pElement->GetEntityType();
            if (type == KVR_Text || type == KVR_DimensionLinear || type == KVR_DimensionRadial)
            {
                pElement->Draw(pView);
            }
            else if (type == KVR_ComponentInstance || type == KVR_Group)
            {
                auto* pInstance = static_cast<CComponentInstance*>(pElement);
                // An instance whose definition holds no annotations is passed over without pushing
                // its placement. The walk descends only through these lists, so an instance
                // missing from m_annotations has its texts left out.
                if (pInstance->GetDefinition() != nullptr &&
                    !pInstance->GetDefinition()->GetAnnotations().empty())
                    pInstance->DrawAnnotations(pView);
            }
        }
    }
    if (test == -1)
        pView->PopGeomFilter();
}

void CComponent::DrawSectionPlanes(IModelView* pView)
{
    if (pView->IsDrawAborted())
        return;
    pView->ResetDrawState();
    const int shadowPass = pView->GetFrameShadowPass();
    const std::vector<CSectionPlane*>& planes = GetSectionPlanes();
    if (planes.empty() || shadowPass == 1)
        return;
    CStencilOff stencil(shadowPass == 2);
    // The larger offset puts a section plane behind faces at the same depth, which use an offset
    // of 1, so such a face shows in front of the plane's fill.
    pView->PushPolygonOffset(true, 3.0, 3.0);
    for (CSectionPlane* pPlane : planes)
        pPlane->Draw(pView);
    pView->PopPolygonOffset();
}

void CComponent::DrawWithNprEdges(IModelView* pView)
{
    if (pView == nullptr)
        return;
    CRenderingOptions* pOptions = pView->GetRenderingOptions();
    const bool bItemBuffer = IsItemBufferRender(pView);
    const bool bTranslucentPass = pView->GetFrameTransparencyPass() == 2;
    bool bTexture = false;
    if (bItemBuffer && pOptions != nullptr)
    {
        // Texture is turned off because texels would alter the colours that stand for elements.
        // The view's own options are changed for this, so notifications are suspended and the old
        // value is put back at the end.
        CNotificationSuspender quiet;
        bTexture = pOptions->GetTexture();
        pOptions->SetTexture(false);
    }
    bool bBlendOn = false;
    if (bTranslucentPass)
    {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        bBlendOn = true;
    }
    pView->PushPolygonOffset(true, 1.0, 1.0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    Draw(pView);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    if (bBlendOn)
        glDisable(GL_BLEND);

    const bool bStrokes = pView->IsFullDetail() && pView->AreEdgesDrawn() && pView->UseStrokeEdges();
    if (bStrokes && bItemBuffer)
    {
        DrawItemBuffer(pView);
    }
    else if (!bItemBuffer)
    {
        // Deferral holds back the strokes of the opaque pass only. In the translucent pass they
        // are drawn even when the view asks for deferral.
        if (bStrokes && !(pView->GetStrokeDeferral() && !bTranslucentPass))
        {
            tavrel::NPREdgeSettings::BeginDraw();
            DrawHighlightedEdges(pView);
            tavrel::NPREdgeSettings::EndDraw();
        }
        if (!bTranslucentPass)
            DrawAnnotations(pView);
    }
    pView->PopPolygonOffset();
    if (bItemBuffer && pOptions != nullptr)
    {
        CNotificationSuspender quiet;
        pOptions->SetTexture(bTexture);
    }
}

// Walks m_elements and not the draw lists, because the colours follow element order.
// DrawHighlightedEdges makes the same walk and takes colours at the same points, so a change to
// what is skipped here has to be made there too.
void CComponent::DrawItemBuffer(IModelView* pView)
{
    if (IsHiddenByColorMode(pView))
        return;
    CComponentWalkGuard guard(this);
    if (!guard.Entered())
        return;
    CActivePlanePush plane(pView, DrawnSectionPlane(this, pView), true);
    for (CDrawingElement* pElement : m_elements)
    {
        if (pElement == nullptr)
            continue;
        const int type = pElement->GetEntityType();
        if (type == KVR_ComponentInstance || type == KVR_Group)
        {
            static_cast<CComponentInstance*>(pElement)->DrawItemBuffer(pView);
            continue;
        }
        if (type != KVR_Edge)
            continue;
        auto* pEdge = static_cast<CEdge*>(pElement);
        // Every edge takes its turn, drawn or not, so identities follow element order.
        const CColor color = pView->GetNextItemBufferColor();
        if (pEdge->IsHiddenFlag())
            continue;
        std::vector<CEdge*> curveEdges;
        if (pEdge->GetCurve() != nullptr && pEdge->GetCurve()->GetEdges(curveEdges) > 0)
        {
            // The first edge of a curve draws the whole curve in its own colour, and the others
            // only use up theirs. If a curve's three edges take colours 4, 5 and 6 and the first
            // has 4, all three are drawn in 4.
            if (curveEdges.front() != pEdge)
                continue;
        }
        else
        {
            curveEdges.assign(1, pEdge);
        }
        pView->SetColor(color);
        for (CEdge* pCurveEdge : curveEdges)
            if (pCurveEdge != nullptr)
                pCurveEdge->DrawWithOptions(pView, CEdge::kDrawSketch);
    }
}

void CComponent::DrawHighlightedEdges(IModelView* pView)
{
    if (IsHiddenByColorMode(pView))
        return;
    CComponentWalkGuard guard(this);
    if (!guard.Entered())
        return;
    const CRenderingOptions& options = DrawOptionsOf(pView);
    const bool bHighlight = IsInFlaggedContext(pView) && CRenderingOptions::UseNewComponentHighlight();
    const bool bLocked = IsLocked() || IsInLockedContext(pView);
    CActivePlanePush plane(pView, DrawnSectionPlane(this, pView), true);
    for (CDrawingElement* pElement : m_elements)
    {
        if (pElement == nullptr)
            continue;
        const int type = pElement->GetEntityType();
        if (type == KVR_ComponentInstance || type == KVR_Group)
        {
            static_cast<CComponentInstance*>(pElement)->DrawHighlightedEdges(pView);
            continue;
        }
        if (type != KVR_Edge)
            continue;
        auto* pEdge = static_cast<CEdge*>(pElement);
        // The colour is thrown away. The call only keeps the sequence in step with DrawItemBuffer,
        // where an edge takes a colour even when it is hidden.
        pView->GetNextItemBufferColor();
        if (pEdge->IsHiddenFlag())
            continue;
        if (pEdge->IsSelected() || bHighlight)
            pView->SetColor(bLocked ? options.GetLockedColor() : options.GetHighlightColor());
        else
            pView->SetColor(pEdge->GetDrawColor(pView));
        pEdge->DrawWithOptions(pView, CEdge::kDrawSketch);
    }
}

void CComponent::DrawBoundingBox(IModelView* pView, double width, int pixels)
{
    if (pView == nullptr || IsItemBufferRender(pView) || pView->IsDrawAborted())
        return;
    CBoundingBox3d box = GetBounds();
    // The margin is converted from pixels at the box's centre, so it keeps its size on the screen
    // as the view zooms. An empty box is not expanded.
    if (pixels > 0 && !box.IsEmpty())
        box.Expand(pView->PixelsToLocalModel(pixels, box.GetCenter()));
    pView->SetLighting(false);
    pView->DrawBox(box, width);
}

void CComponent::SetDebugBoundsColor(IModelView* pView)
{
    static const CColor kColors[3] = {CColor(255, 0, 0, 255), CColor(0, 255, 0, 255), CColor(0, 0, 255, 255)};
    const int divisor = g_componentBoundsColorDivisor > 0 ? g_componentBoundsColorDivisor : 1;
    // With divisor 3, depth 4 gives index 1, green. A divisor of 5 can give 3 or 4, which lie past
    // the table and fall back to red. A divisor of 0 counts as 1, which avoids a division by zero.
    int index = pView->GetInstancePathDepth() % divisor;
    if (index < 0 || index > 2)
        index = 0;
    pView->SetColor(kColors[index]);
}
