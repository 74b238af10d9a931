// An edge's share of the sun shadows: the profile counter its faces' volume sides consume, and the
// shadow of the edge itself where edges cast shadows: a line on the ground, or a volume one pixel wide
// swept along the light into the stencil buffer.
#include <GL/gl.h>

#include <vector>

#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/keptshadowvolumes.h"
#include "model/draw/shadowdrawcontext.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "viewapi/imodelview.h"

using namespace tavrel::geometry;

bool g_bEdgeShadowVolumeCaps = true;

namespace
{

// A face of the edge that the shadow pass classified as casting, and how it runs along the edge.
struct CastingFace
{
    CFace* pFace;
    bool bReversed;
};

std::vector<CastingFace> CastingFacesOf(const CEdge* pEdge)
{
    std::vector<CastingFace> faces;
    CEnumEdgeUseEdge uses(pEdge);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
    {
        CFace* pFace = pUse != nullptr ? pUse->GetFace() : nullptr;
        if (pFace != nullptr && pFace->GetSearchMark() != 0)
            faces.push_back({pFace, pUse->IsReversed()});
    }
    return faces;
}

// The thin box around the segment: the segment widened by w across the light, swept along the light
// onto the plane. Every polygon winds counter-clockwise seen from outside, so that face culling and
// the eye test below tell front from back.
int BuildEdgeVolume(const CPoint3d& p1, const CPoint3d& p2, double w, const CUnitVector3d& light,
                    const CPlane& plane, bool bCaps, CShadowPolygon out[6])
{
    const CVector3d across = CrossProduct(CVector3d(light), p2 - p1);
    if (across.Length() < 1e-12 || !(w > 0.0))
        return 0;
    const CVector3d offset = CVector3d(CUnitVector3d(across)) * w;
    const CPoint3d top[4] = {p1 + offset, p2 + offset, p2 - offset, p1 - offset};
    CPoint3d bottom[4];
    for (int i = 0; i < 4; ++i)
        if (!plane.Intersect(top[i], light, bottom[i]))
            return 0;
    CPoint3d centre(0, 0, 0);
    for (int i = 0; i < 4; ++i)
    {
        centre += CVector3d(top[i].m_x, top[i].m_y, top[i].m_z) / 8.0;
        centre += CVector3d(bottom[i].m_x, bottom[i].m_y, bottom[i].m_z) / 8.0;
    }
    int count = 0;
    auto add = [&](const CPoint3d& a, const CPoint3d& b, const CPoint3d& c, const CPoint3d& d)
    {
        CShadowPolygon& polygon = out[count];
        polygon = CShadowPolygon();
        for (const CPoint3d* p : {&a, &b, &c, &d})
            polygon.AddPoint(*p);
        if (polygon.GetCount() < 3)
            return;
        // Newell's normal against the way out of the box.
        CVector3d normal(0, 0, 0);
        CVector3d middle(0, 0, 0);
        for (int i = 0; i < polygon.GetCount(); ++i)
        {
            const CPoint3d& u = polygon.GetPoint(i);
            const CPoint3d& v = polygon.GetPoint((i + 1) % polygon.GetCount());
            normal += CVector3d((u.m_y - v.m_y) * (u.m_z + v.m_z), (u.m_z - v.m_z) * (u.m_x + v.m_x),
                                (u.m_x - v.m_x) * (u.m_y + v.m_y));
            middle += (u - centre) / polygon.GetCount();
        }
        polygon.m_bReverse = normal.Dot(middle) < 0.0;
        ++count;
    };
    add(top[0], top[1], top[2], top[3]);
    if (bCaps)
        add(bottom[0], bottom[3], bottom[2], bottom[1]);
    for (int i = 0; i < 4; ++i)
        add(top[i], bottom[i], bottom[(i + 1) % 4], top[(i + 1) % 4]);
    return count;
}

// Whether the polygon, as it will be drawn, turns its front to the eye.
bool FacesEye(const CShadowPolygon& polygon, const CShadowDrawContext& context)
{
    const int n = polygon.GetCount();
    CVector3d normal = CrossProduct(polygon.GetPoint(1) - polygon.GetPoint(0),
                                    polygon.GetPoint(n - 1) - polygon.GetPoint(0));
    if (polygon.m_bReverse)
        normal = normal * -1.0;
    if (context.m_bPerspective)
        return normal.Dot(context.m_eyeRay.GetOrigin() - polygon.GetPoint(0)) > 0.0;
    return normal.Dot(CVector3d(context.m_eyeRay.GetDirection())) < 0.0;
}

// The walk that keeps the volumes' sides: the edge's plane and its count as seen before the eye turns it.
void KeepShadowPlane(CEdge* pEdge, CShadowDrawContext& context, const CPoint3d& p1, const CPoint3d& p2,
                     const std::vector<CastingFace>& faces)
{
    CKeptShadowVolumes& keep = *context.m_pKeep;
    // An edge that casts alone draws a volume of its own, one pixel wide: not kept.
    if (faces.empty() && context.m_bEdgesCastShadows)
    {
        keep.Refuse();
        return;
    }
    // The plane as ComputeEdgeShadowPlane makes it, before the eye turns it; the count on either side.
    const CVector3d along = p2 - p1;
    const CUnitVector3d e(along);
    const CPlane plane(p1, CUnitVector3d(CrossProduct(e, context.m_lightDirection)));
    const CPoint3d middle((p1.m_x + p2.m_x) / 2, (p1.m_y + p2.m_y) / 2, (p1.m_z + p2.m_z) / 2);
    const CVector3d normal(plane.GetNormal());
    const CVector3d direction(
        CUnitVector3d(pEdge->GetEnd()->GetPosition() - pEdge->GetStart()->GetPosition()));
    short count = 0, turned = 0;
    for (const CastingFace& face : faces)
    {
        CVector3d into = CrossProduct(CVector3d(face.pFace->GetNormal()), direction);
        if (face.bReversed)
            into = into * -1.0;
        const double d = into.Dot(normal);
        count = static_cast<short>(count + (d > 0.0 ? 1 : -1));
        turned = static_cast<short>(turned + (-d > 0.0 ? 1 : -1));
    }
    // A face along the light counts the same on both sides: the turned plane would not just change
    // the count's sign.
    if (turned != -count)
    {
        keep.Refuse();
        return;
    }
    pEdge->SetShadowCount(count);
    keep.SetEdgePlane(pEdge, plane, middle);
}

} // namespace

bool CEdge::IsShadowCaster(IModelView* pView, const CShadowDrawContext& context)
{
    // What is hidden (itself, or its layer) casts nothing, as a hidden face casts nothing.
    if (!CDrawingElement::IsVisible(pView))
        return false;
    CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    if (pOptions != nullptr && !pOptions->GetModelTransparency() && pOptions->GetMaterialTransparency() &&
        pOptions->GetEdgeColorMode() == 0)
    {
        CMaterial* pMaterial = GetDrawMaterial(pView);
        if (pMaterial != nullptr && pMaterial->IsTransparent() &&
            (!context.m_bTransparentCanCast || pMaterial->GetTransparency() > g_shadowTransparencyLimit))
            return false;
    }
    if (IsSelected() || (pOptions != nullptr && pOptions->GetDrawHidden()))
        return true;
    const bool bHidesSoft = pOptions == nullptr || pOptions->GetPersistedFlag2();
    if (!bHidesSoft || !IsSoft())
        return true;
    return IsSilhouetteFor(CVector3d(context.m_lightDirection));
}

void CEdge::DrawShadows(IModelView* pView, CShadowDrawContext& context)
{
    if (pView == nullptr || m_pStart == nullptr || m_pEnd == nullptr)
        return;
    CPoint3d p1 = m_pStart->GetPosition(), p2 = m_pEnd->GetPosition();
    const CVector3d along = p2 - p1;
    if (along.Length() < g_lengthTolerance || CUnitVector3d(along).IsParallelTo(context.m_lightDirection))
        return;
    CActiveSectionPlaneStack* pStack = pView->GetActiveSectionPlaneStack();
    if (g_bShadowUseClipPlanes != 0 && pStack != nullptr && !pStack->ClipSegment(p1, p2))
        return;
    const bool bCasts = context.m_bEdgesCastShadows && IsShadowCaster(pView, context);

    if (!context.m_bDrawFaceShadows)
    {
        // The view has loaded the flattening matrix: the edge's own line is its ground shadow.
        if (bCasts)
            pView->DrawLine(p1, p2);
        return;
    }

    const std::vector<CastingFace> faces = CastingFacesOf(this);
    if (context.m_bOutlineVolumes)
    {
        if (!bCasts)
            return;
        CShadowPolygon side;
        AddShadowSideQuad(p1, p2, context.m_lightDirection, context.m_terminationPlane, side);
        if (side.GetCount() < 3)
            return;
        const size_t times = faces.empty() ? 1 : faces.size();
        for (size_t k = 0; k < times; ++k)
        {
            pView->Begin(GL_LINE_LOOP);
            for (int i = 0; i < side.GetCount(); ++i)
                pView->Vertex(side.GetPoint(i));
            pView->End();
        }
        return;
    }

    if (context.m_pKeep != nullptr)
    {
        KeepShadowPlane(this, context, p1, p2, faces);
        return;
    }
    // A profile edge has its faces on one side of the plane through it along the light; elsewhere
    // the faces' contributions cancel and their volumes need no side here.
    CPlane shadowPlane;
    CUnitVector3d viewDirection;
    short count = 0;
    if (ComputeEdgeShadowPlane(p1, p2, context, shadowPlane, viewDirection))
    {
        const CVector3d direction(CUnitVector3d(m_pEnd->GetPosition() - m_pStart->GetPosition()));
        for (const CastingFace& face : faces)
        {
            CVector3d into = CrossProduct(CVector3d(face.pFace->GetNormal()), direction);
            if (face.bReversed)
                into = into * -1.0;
            count = static_cast<short>(count + (into.Dot(CVector3d(shadowPlane.GetNormal())) > 0.0 ? 1 : -1));
        }
    }
    SetShadowCount(count);

    // Faces that cast sweep the edge's shadow already; only an edge without them adds its own.
    if (!bCasts || !faces.empty())
        return;
    if (context.m_bCompilingList && context.m_pShadowInfo != nullptr)
    {
        // Its width follows each frame's pixel size: the cached list keeps the piece, not its volume.
        const CTransformation toWorld = pView->GetTransformation();
        context.m_pShadowInfo->GetEdgeSegments().push_back({toWorld * p1, toWorld * p2});
        return;
    }
    const CPoint3d middle((p1.m_x + p2.m_x) / 2, (p1.m_y + p2.m_y) / 2, (p1.m_z + p2.m_z) / 2);
    CShadowPolygon polygons[6];
    const int n = BuildEdgeVolume(p1, p2, pView->PixelsToModel(1, middle), context.m_lightDirection,
                                  context.m_terminationPlane, g_bEdgeShadowVolumeCaps, polygons);
    if (n == 0)
        return;
    pView->End();
    const bool bOffset = glIsEnabled(GL_POLYGON_OFFSET_FILL) == GL_TRUE;
    glDisable(GL_POLYGON_OFFSET_FILL);
    if (g_bEdgeShadowVolumeCaps)
    {
        GLint cullMode = GL_BACK;
        glGetIntegerv(GL_CULL_FACE_MODE, &cullMode);
        const bool bCulling = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
        glEnable(GL_CULL_FACE);
        for (const bool bFront : {true, false})
        {
            glCullFace(bFront ? GL_BACK : GL_FRONT);
            context.SetStencilOp(bFront);
            for (int i = 0; i < n; ++i)
                polygons[i].Draw(pView);
        }
        glCullFace(static_cast<GLenum>(cullMode));
        if (!bCulling)
            glDisable(GL_CULL_FACE);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            if (g_bShadowSinglePassVolumes != 0)
                context.SetStencilOp(FacesEye(polygons[i], context));
            polygons[i].Draw(pView);
        }
    }
    if (bOffset)
        glEnable(GL_POLYGON_OFFSET_FILL);
}
