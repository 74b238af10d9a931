// A component's share of the shadow pass: every face classified against the light, the cheaper shadow
// volumes of contents that form closed solids (CComponent::ClassifySolid), the elements drawing their
// shadows, and the debug picture of the shadow volumes.
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/cexception.h"
#include "geometry/line3d.h"
#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/keptshadowvolumes.h"
#include "model/draw/shadowdrawcontext.h"
#include "model/options/renderingoptions.h"
#include "model/text/font.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "viewapi/imodelview.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

// Only selected casters, and the contents of a selected instance, cast shadows; no user interface.
bool g_bShadowSelectedCastersOnly = false;

namespace
{

// The kinds whose DrawShadows is still called when volumes are shown as outlines; there the loop
// in CComponent::DrawShadows draws the edges itself and passes over the other elements.
bool IsShadowPlacement(int type)
{
    return type == KVR_ComponentInstance || type == KVR_Group || type == KVR_Image;
}

// Anchor for a face's debug label. Each vertex weighs the same, so corners (0,0,0), (4,0,0),
// (4,2,0) and (0,2,0) give (2,1,0), while closely spaced vertices pull the point towards them. On
// a concave face it may lie outside the outline, so don't use it as a point on the face.
CPoint3d VertexAverage(CFace* pFace)
{
    double x = 0.0, y = 0.0, z = 0.0;
    int count = 0;
    // The enumerator belongs to this function and is freed on return; a null one simply leaves
    // count at 0.
    std::unique_ptr<CEnumVertex> vertices(pFace->EnumVertices());
    CVertex* pVertex = nullptr;
    while (vertices != nullptr && vertices->Next(pVertex))
    {
        if (pVertex == nullptr)
            continue;
        const CPoint3d& p = pVertex->GetPosition();
        x += p.m_x;
        y += p.m_y;
        z += p.m_z;
        ++count;
    }
    // Without vertices the origin is returned, which avoids a division by zero.
    return count > 0 ? CPoint3d(x / count, y / count, z / count) : CPoint3d(0, 0, 0);
}

void DrawLabel(IModelView* pView, const CPoint3d& point, const char* text)
{
    CKvFont* pFont = pView->GetFont();
    if (pFont == nullptr)
        return;
    pView->DrawText(pFont, point, CString(text), 4, 1, nullptr, false, true, true, nullptr, false, nullptr);
}

} // namespace

// Works in an order that matters: push the active section plane, classify the faces, handle the
// edges, refine the smooth faces, then draw either the volumes or their outlines. Between the push
// and the pop at the end there is no return; an early exit added there would leave the plane on
// the view's stack.
void CComponent::DrawShadows(IModelView* pView, CShadowDrawContext& context)
{
    if (pView == nullptr || pView->IsDrawAborted())
        return;
    CComponentWalkGuard guard(this);
    if (!guard.Entered())
        return;
    // Flags set for this component stay in the copy, so neither the caller nor its other elements
    // see them. Whatever the caller must learn has to be copied back by hand, as is done for
    // m_eyeVolumeCount.
    CShadowDrawContext local = context;
    CRenderingOptions* pOptions = pView->GetRenderingOptions();
    CSectionPlane* pPlane = GetActiveSectionPlane(pOptions);
    if (pPlane != nullptr)
        pView->PushSectionPlane(pPlane, false);

    // Faces are classified before any element draws, whichever branch follows. The class is stored
    // in the search mark, so another use of that mark during this pass would overwrite it.
    for (CDrawingElement* pElement : m_elements)
    {
        if (pElement == nullptr || pElement->GetEntityType() != KVR_Face)
            continue;
        auto* pFace = static_cast<CFace*>(pElement);
        pFace->SetSearchMark(pFace->GetShadowClass(local, pView));
        pFace->SetShadowCode(0);
    }

    // Without face shadows no solid test or edge pass is needed: each element that casts shadows
    // draws itself, in list order.
    if (!local.m_bDrawFaceShadows)
    {
        for (CDrawingElement* pElement : m_elements)
            if (pElement != nullptr && pElement->CastsShadows())
                pElement->DrawShadows(pView, local);
    }
    else
    {
        // Asked for after the push above, so the stack is examined with this component's own
        // active plane taken into account as well as those of its callers.
        CActiveSectionPlaneStack* pStack = pView->GetActiveSectionPlaneStack();
        const bool bNoSections = pStack == nullptr || pStack->IsEmpty();
        // Cuts and the selection change the sides from frame to frame: they are drawn, not kept.
        if (local.m_pKeep != nullptr &&
            (!bNoSections || g_bShadowSelectedCastersOnly || local.m_bOutlineVolumes))
            local.m_pKeep->Refuse();
        // The copied context may carry the caller's value, so the flag is cleared first and set
        // again only if this component's own contents qualify.
        local.m_bOptimizedComponent = 0;
        if (bNoSections && !local.m_bEyeMayBeInShadow && !local.m_bDepthFail &&
            (local.m_bFaceMeInstance == 0 || g_bShadowFixFaceMe == 0))
        {
            ClassifySolid();
            // Only state 2 turns the cheaper volumes on; with any other state, or when one of the
            // conditions above fails, the flag stays 0 and the general volumes are drawn.
            local.m_bOptimizedComponent = m_solidState == 2 ? 1 : 0;
        }
        // Edges go first because the smooth face step relies on what they leave behind. The
        // drawing loop further down skips them, so no edge is handled twice.
        for (CDrawingElement* pElement : m_elements)
            if (pElement != nullptr && pElement->GetEntityType() == KVR_Edge)
                pElement->DrawShadows(pView, local);
        // With the edges' markers in place, faces of smooth surfaces across the light's terminator take
        // their smooth class (shown on the volume outlines); "Fix Smooth Edge Popping" gives such a face
        // turned from the light along its edge class 1 instead of 2.
        const CVertexNormalCalculator* pNormals = GetVertexNormals();
        for (CDrawingElement* pElement : m_elements)
            if (pElement != nullptr && pElement->GetEntityType() == KVR_Face)
                ClassifySmoothFace(static_cast<CFace*>(pElement), local.m_lightDirection, pView, pNormals,
                                   g_bShadowFixSmoothEdgePopping != 0);

        if (!local.m_bOutlineVolumes)
        {
            for (CDrawingElement* pElement : m_elements)
            {
                if (pElement == nullptr || pElement->GetEntityType() == KVR_Edge)
                    continue;
                // Reached only by faces and other non-edges: the edge pass above has run for
                // selected and unselected edges alike, so the filter affects drawing, not the
                // edges' markers.
                if (g_bShadowSelectedCastersOnly && !pElement->IsSelected() &&
                    !pElement->IsInFlaggedContext(pView))
                    continue;
                pElement->DrawShadows(pView, local);
            }
            // The count was gathered in the local copy; without this line the caller would lose
            // it.
            if (local.m_bEyeMayBeInShadow)
                context.m_eyeVolumeCount = local.m_eyeVolumeCount;
        }
        else
        {
            // The current depth function is read so that it can be put back after the lines.
            // GL_LEQUAL lets lines lying at the same depth as drawn faces pass the test.
            GLint depthFunc = GL_LESS;
            glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
            pView->DepthFunc(GL_LEQUAL);
            const CColor yellow(255, 255, 0, 255);
            for (CDrawingElement* pElement : m_elements)
            {
                if (pElement == nullptr)
                    continue;
                if (IsShadowPlacement(pElement->GetEntityType()))
                {
                    pElement->DrawShadows(pView, local);
                    continue;
                }
                if (pElement->GetEntityType() != KVR_Edge)
                    continue;
                auto* pEdge = static_cast<CEdge*>(pElement);
                const short count = pEdge->GetShadowCount();
                // A count of 0 means there is nothing to outline, and an edge lacking an end can't
                // be drawn.
                if (count == 0 || pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
                    continue;
                const CPoint3d p1 = pEdge->GetStart()->GetPosition();
                const CPoint3d p2 = pEdge->GetEnd()->GetPosition();
                // Width shows the size of the count and colour its sign: 2 gives a magenta line of
                // width 2, -1 a cyan line of width 1.
                pView->SetLineWidth(std::abs(count));
                pView->SetColor(count > 0 ? CColor(255, 0, 255, 255) : CColor(0, 255, 255, 255));
                pView->DrawLine(p1, p2);
                pView->SetLineWidth(1.0);
                CUnitVector3d against = local.m_lightDirection;
                against.Reverse();
                // From both ends a solid ray follows the light, showing the volume's sides; the
                // next loop adds rays towards the light with pattern 0x8888, one bit set in four,
                // to tell them apart.
                for (const CPoint3d& p : {p1, p2})
                    pView->DrawInfiniteLine(CLine3d(CRay3d(p, local.m_lightDirection), false, true), 0, false,
                                            yellow, 1.0);
                for (const CPoint3d& p : {p1, p2})
                    pView->DrawInfiniteLine(CLine3d(CRay3d(p, against), false, true), 0x8888, false, yellow,
                                            1.0);
            }
            pView->DepthFunc(depthFunc);
            pView->SetColor(CColor(0, 0, 0, 255));

            // Labels are drawn without the depth test, so those behind faces can be read too.
            glDisable(GL_DEPTH_TEST);
            char text[64];
            for (CDrawingElement* pElement : m_elements)
            {
                if (pElement == nullptr)
                    continue;
                if (pElement->GetEntityType() == KVR_Edge)
                {
                    auto* pEdge = static_cast<CEdge*>(pElement);
                    // Two 32-bit numbers and the equals sign take at most 23 characters, well
                    // within the buffer.
                    std::snprintf(text, sizeof(text), "%d=%d", pEdge->GetId(), pEdge->GetShadowCount());
                    DrawLabel(pView, pEdge->GetMidPoint(), text);
                }
                else if (pElement->GetEntityType() == KVR_Face)
                {
                    auto* pFace = static_cast<CFace*>(pElement);
                    const int code = pFace->GetShadowCode();
                    // Codes were reset to 0 at the start, so another value was set during this
                    // pass. Face 12 with code 3 reads "12=3", with code 0 just "12".
                    if (code != 0)
                        std::snprintf(text, sizeof(text), "%d=%d", pFace->GetId(), code);
                    else
                        std::snprintf(text, sizeof(text), "%d", pFace->GetId());
                    DrawLabel(pView, VertexAverage(pFace), text);
                }
            }
            glEnable(GL_DEPTH_TEST);
        }
    }
    if (pPlane != nullptr)
        pView->PopSectionPlane(false);
}
