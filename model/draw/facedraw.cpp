// A face drawn element by element: its side's state, its filled area as one convex polygon or through
// the display tessellator, cut by active section planes in software when asked, and the dotted
// highlight over a selected face.
#include <GL/gl.h>

#include <vector>

#include "model/draw/activesectionplanestack.h"
#include "model/draw/faceclipper.h"
#include "model/draw/facedisplay.h"
#include "model/entity/instancepath.h"
#include "model/entity/relationship.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "viewapi/imodelview.h"

using namespace tavrel::geometry;

void CFace::Draw(IModelView* pView)
{
    if (pView == nullptr)
        return;
    CRenderingOptions* pOptions = pView->GetRenderingOptions();
    const bool bFront = IsFrontFacing(pView, nullptr);
    CMaterial* pMaterial = GetSideMaterial(pView, bFront);
    const int mode = pOptions != nullptr ? pOptions->GetRenderMode() : 2;
    const bool bTextured = pMaterial != nullptr && mode > 1 && mode != 5 && pOptions != nullptr &&
                           pOptions->GetTexture() && (pView->GetLevelOfDetail() & LOD_TEXTURES) != 0 &&
                           pMaterial->GetTexture() != nullptr;
    unsigned flags = BeginSide(pView, bFront, pMaterial, bTextured);
    if (bTextured)
    {
        pView->End();
        pMaterial->ApplyToView(pView);
        flags |= SetupTexture(pView, bFront, pMaterial);
        DrawFill(pView, bFront);
        pView->End();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
    else
    {
        DrawFill(pView, bFront);
    }
    pView->End();
    EndSide(flags, pMaterial);
    if (IsSelected())
        DrawSelectionHighlight(pView);
}

void CFace::DrawFill(IModelView* pView, bool bFront)
{
    const bool bShown = pView->GetCurrentDisplayList() != 0 ||
                        (IsVisible(pView) && (pView->GetLevelOfDetail() & LOD_FACES) != 0);
    if (!bShown || m_loops.IsEmpty())
        return;
    CActiveSectionPlaneStack* pStack = pView->GetActiveSectionPlaneStack();
    if (pStack != nullptr && pStack->ContainsPlane(m_plane) != 0)
        return;
    DrawGeometry(pView, bFront);
}

void CFace::DrawGeometry(IModelView* pView, bool bFront)
{
    if (m_loops.IsEmpty())
        return;
    CActiveSectionPlaneStack* pStack = pView->GetActiveSectionPlaneStack();
    if (IsSoftwareSectionClipping() && pStack != nullptr && pStack->GetDepth() > 0)
    {
        DrawClipped(pView);
        return;
    }
    std::vector<CRelationship*> relationships;
    const int nDriving = GetDrivingRelationships(relationships);
    CLoop* pOuter = m_loops[0];
    if (m_loops.GetSize() == 1 && pOuter != nullptr && pOuter->IsConvex() && nDriving == 0 &&
        pOuter->GetFirstEdgeUse() != nullptr)
        DrawConvexPolygon(pView);
    else
        DrawTessellated(pView, bFront);
}

void CFace::DrawConvexPolygon(IModelView* pView)
{
    CLoop* pLoop = GetOuterLoop();
    if (pLoop == nullptr || pLoop->GetFirstEdgeUse() == nullptr)
        return;
    pView->End();
    const CUnitVector3d normal = GetNormal();
    const double n[3] = {normal.m_x, normal.m_y, normal.m_z};
    glNormal3dv(n);
    const bool bNormals = SendsCornerNormals(pView);
    pView->Begin(GL_POLYGON);
    CEdgeUse* pUse = pLoop->GetFirstEdgeUse();
    const int count = pLoop->CountEdges();
    for (int k = 0; k < count && pUse != nullptr; ++k, pUse = pUse->GetNext())
    {
        if (bNormals)
        {
            const CUnitVector3d corner = GetVertexNormal(pUse);
            const double c[3] = {corner.m_x, corner.m_y, corner.m_z};
            glNormal3dv(c);
        }
        // A broken file can leave an edge without its vertex.
        if (CVertex* pStart = pUse->GetStart())
            pView->Vertex(pStart->GetPosition());
    }
    pView->End();
    // Later flat drawing expects the face's own normal.
    if (bNormals)
        glNormal3dv(n);
}

void CFace::DrawClipped(IModelView* pView)
{
    CFaceClipper clipper(this, pView, false);
    CActiveSectionPlaneStack* pStack = pView->GetActiveSectionPlaneStack();
    if (pStack != nullptr && !pStack->ClipPolygon(clipper, nullptr))
        return;
    pView->End();
    clipper.Draw(false);
}

void CFace::DrawSelectionHighlight(IModelView* pView)
{
    pView->PushPolygonOffset(true, 0.0, 0.0);
    pView->SetLighting(false);
    if (CRenderingOptions* pOptions = pView->GetRenderingOptions())
        pView->SetColor(pOptions->GetHighlightColor());
    pView->End();
    // The highlight lies at the very depths of the face just drawn: under a strict depth test it
    // would never show.
    GLint depthFunc = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    pView->DepthFunc(GL_LEQUAL);
    const bool bWasStippled = glIsEnabled(GL_POLYGON_STIPPLE) != GL_FALSE;
    if (!bWasStippled)
    {
        glEnable(GL_POLYGON_STIPPLE);
        glPolygonStipple(GetSelectionStipple());
    }
    DrawGeometry(pView, true);
    pView->End();
    if (!bWasStippled)
        glDisable(GL_POLYGON_STIPPLE);
    pView->DepthFunc(depthFunc);
    pView->PopPolygonOffset();
}

bool CFace::IsFrontFacing(IModelView* pView, const CInstancePath* pPath) const
{
    const CViewDefinition* pViewDefinition = pView != nullptr ? pView->GetViewDefinition() : nullptr;
    if (pViewDefinition == nullptr)
        return true;
    // A face is judged where it lies in the model: placed by the instances on the path, or else by
    // the instances the view has entered to draw or walk it. Judged where it lies in its definition,
    // a face of a moved or turned instance would show the side that the eye does not see.
    CPlane plane = m_plane;
    if (pPath != nullptr && !pPath->IsEmpty())
        pPath->GetTransformation().Transform(plane);
    else if (pView->IsTransformActive())
        pView->GetTransformation().Transform(plane);
    return pViewDefinition->GetCamera().SeesFrontOf(plane);
}
