// A face's share of the sun shadows: its class (whether and how it casts), its shadow flattened onto
// the ground, or the sides and caps of the shadow volume it sweeps along the light, counted into the
// stencil buffer by the shadow pass.
#include <GL/gl.h>

#include <cmath>
#include <utility>

#include "foundation/cexception.h"
#include "geometry/boundingbox.h"
#include "geometry/tolerance.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/faceclipper.h"
#include "model/draw/keptshadowvolumes.h"
#include "model/draw/shadowdrawcontext.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "viewapi/imodelview.h"

using namespace tavrel::geometry;

namespace
{

// Classifies a face as a shadow caster and draws its shadow in the form the context asks for.
// DrawShadows reads the class from the face's search mark, so the result of GetShadowClass has to
// be there first. Class 0 draws nothing, 1 gives a ground shadow but no volume, 2 gives volume
// sides, and 3 adds the face itself as a cap. The volume passes use signed shadow counts kept on
// the edges and shared by neighbouring faces; drawing sides uses these counts up, so they must be
// set before a pass.
constexpr const char* kFaceShadowSource = "face";

// Whether this face runs along the edge against the edge's own direction.
bool UsesEdgeReversed(const CFace* pFace, const CEdge* pEdge)
{
    for (int l = 0; l < pFace->CountLoops(); ++l)
    {
        CLoop* pLoop = pFace->GetLoop(l);
        if (pLoop == nullptr || pLoop->GetFirstEdgeUse() == nullptr)
            continue;
        CEdgeUse* pUse = pLoop->GetFirstEdgeUse();
        const int count = pLoop->CountEdges();
        for (int k = 0; k < count && pUse != nullptr; ++k, pUse = pUse->GetNext())
            if (pUse->GetEdge() == pEdge)
                return pUse->IsReversed();
    }
    return false;
}

// 3 becomes 2, -3 becomes -2 and 0 stays 0, so stepping never changes the sign.
short StepTowardsZero(short c)
{
    return static_cast<short>(c > 0 ? c - 1 : c < 0 ? c + 1 : 0);
}

// Compares a with b and with b reversed, so planes facing opposite ways count as the same.
bool LiesInPlane(const CPlane& a, const CPlane& b)
{
    CPlane reversed = b;
    reversed.Reverse();
    return a.IsEqual(b, false, g_lengthTolerance) || a.IsEqual(reversed, false, g_lengthTolerance);
}

} // namespace

int CFace::GetShadowClass(CShadowDrawContext& context, IModelView* pView)
{
    if (!IsVisible(pView) || !CastsShadows())
        return 0;
    CActiveSectionPlaneStack* pStack = pView != nullptr ? pView->GetActiveSectionPlaneStack() : nullptr;
    if (g_bShadowUseClipPlanes != 0 && pStack != nullptr)
    {
        if (pStack->ContainsPlane(m_plane) != 0)
            return 0;
        CFaceClipper clipper(this, pView, false);
        // A face with nothing left gets class 0 here, which is why the volume methods assert when
        // their own clipping leaves nothing.
        if (!pStack->ClipPolygon(clipper, nullptr))
            return 0;
    }
    CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    if (pOptions != nullptr && pOptions->GetModelTransparency())
        return 1;
    if (context.m_bFaceMeInstance != 0 && g_bShadowFixFaceMe != 0)
        return 3;
    // A negative product means that the normal points against the light's travel, so the material
    // asked for depends on which side the light strikes.
    const bool bLitSide = GetNormal().Dot(CVector3d(context.m_lightDirection)) < 0.0;
    CMaterial* pMaterial = GetSideMaterial(pView, bLitSide);
    if (pMaterial == nullptr)
        return 2;
    const bool bShownTransparent = pOptions != nullptr && pOptions->GetMaterialTransparency();
    // With transparency not shown, or a material that has none, the parts decide: no opaque parts
    // cast nothing, a mix with clear parts needs class 3, and a fully opaque material gets 2.
    if (!bShownTransparent || !pMaterial->IsTransparent())
    {
        if (!pMaterial->HasOpaqueParts())
            return 0;
        return pMaterial->HasClearParts() ? 3 : 2;
    }
    if (!context.m_bTransparentCanCast)
        return 0;
    // Transparency that comes from the texture's pixels.
    if (!pMaterial->GetUseTransparency())
        return 3;
    // A transparency equal to the limit still casts.
    return pMaterial->GetTransparency() <= g_shadowTransparencyLimit ? 3 : 0;
}

void CFace::DrawShadows(IModelView* pView, CShadowDrawContext& context)
{
    const int shadowClass = GetSearchMark();
    if (shadowClass == 0 || pView == nullptr)
        return;
    // This branch comes before the test for class 1, so a face of that class still gets its ground
    // shadow.
    if (!context.m_bDrawFaceShadows)
    {
        DrawGroundShadow(pView, context);
        return;
    }
    if (shadowClass == 1)
        return;
    if (g_bShadowSinglePassVolumes == 0)
        DrawVolumeTwoPass(pView, context, shadowClass);
    else
        DrawVolumeSinglePass(pView, context, shadowClass);
}

void CFace::DrawGroundShadow(IModelView* pView, CShadowDrawContext& context)
{
    const CUnitVector3d& light = context.m_lightDirection;
    // A face in the ground plane, below it or edge-on to the light leaves no ground shadow; seen
    // edge-on, it would flatten to a line.
    if (LiesInPlane(m_plane, context.m_groundPlane) || context.m_groundPlane.IsBelow(GetBoundingBox()) ||
        std::fabs(GetNormal().Dot(CVector3d(light))) < g_lengthTolerance)
        return;
    CActiveSectionPlaneStack* pStack = pView->GetActiveSectionPlaneStack();
    const bool bClip = g_bShadowUseClipPlanes != 0 && pStack != nullptr;
    if (bClip && pStack->ContainsPlane(m_plane) != 0)
        return;
    CFaceClipper clipper(this, pView, false);
    // The shadow is that of the part the section planes leave.
    if (bClip && !pStack->ClipPolygon(clipper, nullptr))
        return;
    if (!clipper.ProjectAlong(light, context.m_groundPlane))
        return;
    pView->End();
    clipper.Draw(false);
}

void CFace::DrawVolumeTwoPass(IModelView* pView, CShadowDrawContext& context, int shadowClass)
{
    const CUnitVector3d& light = context.m_lightDirection;
    const CVector3d n(GetNormal());
    const double d = n.Dot(CVector3d(light));
    // Light running along the plane sweeps no volume, and the sign of d, which the steps below
    // rely on, would mean nothing.
    if (std::fabs(d) < 1e-12)
        return;
    const bool bMirrored = pView->GetTransformation().IsMirrored();
    CFaceClipper clipper(this, pView, false);
    CActiveSectionPlaneStack* pStack = pView->GetActiveSectionPlaneStack();
    if (g_bShadowUseClipPlanes != 0 && pStack != nullptr && !pStack->ClipPolygon(clipper, nullptr))
    {
        AfxAssertFailedLine(kFaceShadowSource, __LINE__, "0");
        return;
    }
    const CPlane& end = context.m_terminationPlane;
    for (int loop = 0; loop < clipper.GetLoopCount(); ++loop)
    {
        for (int k = 0; k < clipper.GetLoopPointCount(loop); ++k)
        {
            CPoint3d p1, p2;
            CEdge* pEdge = clipper.GetEdgePoints(loop, k, p1, p2);
            if (pEdge != nullptr)
            {
                short c = pEdge->GetShadowCount();
                if (c == 0)
                    continue;
                const CVector3d v = pEdge->GetEnd()->GetPosition() - pEdge->GetStart()->GetPosition();
                const CVector3d a = CrossProduct(CVector3d(light), v);
                const CVector3d vUsed = UsesEdgeReversed(this, pEdge) ? v * -1.0 : v;
                // The edge lies in the face plane, so this product reduces to d times the squared
                // edge length, negated when the face uses the edge reversed. With d = -1 and an
                // edge of length 2, e is -4 for a forward use and 4 for a reversed one. It is 0
                // for an edge without length.
                const double e = a.Dot(CrossProduct(n, vUsed));
                bool bDraw = false;
                // The face draws a side when e and the count agree in sign, and takes one off the
                // count. A count of 2 thus lets two faces with e > 0 draw one quad each, after
                // which the edge is skipped.
                if (e > 0.0 && c > 0)
                    c = static_cast<short>(c - 1), bDraw = true;
                else if (e == 0.0)
                    c = StepTowardsZero(c), bDraw = true;
                else if (e < 0.0 && c < 0)
                    c = static_cast<short>(c + 1), bDraw = true;
                pEdge->SetShadowCount(c);
                if (!bDraw)
                    continue;
            }
            // The sign of d sets the winding of the side quads. A mirrored transformation turns
            // the winding over once more, so the two cancel when both apply.
            if ((d > 0.0) != bMirrored)
                std::swap(p1, p2);
            CPoint3d q1, q2;
            if (!end.Intersect(p1, light, q1) || !end.Intersect(p2, light, q2))
                continue;
            pView->Begin(GL_QUADS);
            pView->Vertex(p2);
            pView->Vertex(p1);
            pView->Vertex(q1);
            pView->Vertex(q2);
        }
    }
    pView->End();
    if (shadowClass == 3)
        clipper.Draw(d > 0.0);
}

void CFace::DrawVolumeSinglePass(IModelView* pView, CShadowDrawContext& context, int shadowClass)
{
    const CUnitVector3d& light = context.m_lightDirection;
    const CVector3d n(GetNormal());
    const bool bLightFacing = n.Dot(CVector3d(light)) < 0.0;
    CActiveSectionPlaneStack* pStack = pView->GetActiveSectionPlaneStack();
    const bool bClip = g_bShadowUseClipPlanes != 0 && pStack != nullptr;
    if (bClip && pStack->ContainsPlane(m_plane) != 0)
    {
        AfxAssertFailedLine(kFaceShadowSource, __LINE__, "0");
        return;
    }
    CFaceClipper clipper(this, pView, false);
    if (bClip && !pStack->ClipPolygon(clipper, nullptr))
    {
        AfxAssertFailedLine(kFaceShadowSource, __LINE__, "0");
        return;
    }
    // An optimized component uses the edge counts even when the elimination of non-profile edges
    // is off.
    const bool bOptimized = context.m_bOptimizedComponent != 0 && g_bShadowOptimizeComponents != 0;
    const CPlane& end = context.m_terminationPlane;
    for (int loop = 0; loop < clipper.GetLoopCount(); ++loop)
    {
        for (int k = 0; k < clipper.GetLoopPointCount(loop); ++k)
        {
            CPoint3d p1, p2;
            CEdge* pEdge = clipper.GetEdgePoints(loop, k, p1, p2);
            bool bFlag = false;
            if (pEdge == nullptr || (!context.m_bEliminateNonProfileEdges && !bOptimized))
            {
                // A side of its own plane, turned by the eye alone: not kept.
                if (context.m_pKeep != nullptr)
                {
                    context.m_pKeep->Refuse();
                    return;
                }
                CPlane shadowPlane;
                CUnitVector3d viewDirection;
                if (!ComputeEdgeShadowPlane(p1, p2, context, shadowPlane, viewDirection))
                    continue;
                const CVector3d along = p2 - p1;
                if (along.Length() < g_lengthTolerance)
                    continue;
                // The cross product lies in the face and points to the left of p1 to p2: a normal
                // of (0,0,1) and a direction of (1,0,0) give (0,1,0). The flag tells whether that
                // side is in front of the shadow plane.
                bFlag = CVector3d(shadowPlane.GetNormal()).Dot(CrossProduct(n, CUnitVector3d(along))) > 0.0;
            }
            else
            {
                short c = pEdge->GetShadowCount();
                // The flag needs the count as it was before the step: a count of 1 means true, yet
                // is stored as 0 below.
                bFlag = c > 0;
                if (c == 0)
                    continue;
                // An optimized component clears the count at once, so the edge gives a single side
                // however high the count was; otherwise one step is taken per face.
                c = bOptimized ? 0 : StepTowardsZero(c);
                pEdge->SetShadowCount(c);
            }
            CShadowPolygon side;
            AddShadowSideQuad(p1, p2, light, end, side);
            // Fewer than three points enclose no area, so there is nothing to draw or keep.
            if (side.GetCount() < 3)
                continue;
            side.m_bReverse = !bLightFacing;
            if (context.m_pKeep != nullptr)
            {
                // With a keeper the sides are handed over for later use and nothing is drawn in
                // this call.
                context.m_pKeep->AddSide(pEdge, bFlag, side);
                continue;
            }
            // OpenGL does not accept a change of stencil operation between glBegin and glEnd, so
            // the open batch is ended first.
            pView->End();
            context.SetStencilOp(bFlag);
            side.Draw(pView);
        }
    }
    if (context.m_pKeep != nullptr)
    {
        // Caps face the eye or not as it moves, and the eye's own volumes are counted each frame.
        if (context.m_bDepthFail || shadowClass == 3 || context.m_bEyeMayBeInShadow)
            context.m_pKeep->Refuse();
        return;
    }
    pView->End();
    // Depth-fail counting needs closed volumes, so the face is drawn as a cap there even for class
    // 2.
    if (context.m_bDepthFail || shadowClass == 3)
    {
        bool bFlag = bLightFacing;
        if (!IsFrontFacing(pView))
            bFlag = !bFlag;
        context.SetStencilOp(bFlag);
        clipper.Draw(false);
        if (context.m_bDepthFail)
        {
            // The far cap is the same clipped face, flattened onto the termination plane by a
            // matrix. Its flag comes from how the light meets that plane, not from the face's own
            // facing.
            const CRay3d lightRay = context.GetLightRay();
            context.SetStencilOp(CVector3d(lightRay.GetDirection()).Dot(CVector3d(end.GetNormal())) < 0.0);
            double matrix[16];
            ComputeShadowMatrix(end, CVector3d(light), false, matrix);
            glPushMatrix();
            glMultMatrixd(matrix);
            clipper.Draw(false);
            glPopMatrix();
        }
    }
    if (context.m_bEyeMayBeInShadow)
    {
        const CRay3d lightRay = context.GetLightRay();
        CBoundingBox3d box = GetBoundingBox();
        // A face square to an axis has a box without thickness; widening it keeps the ray test
        // from missing it. The box is a quick rejection before the plane and outline tests.
        box.Expand(g_lengthTolerance);
        CPoint3d entry;
        int boxFace = 0;
        double t = 0.0;
        // Hits behind the start of the light ray do not count, and a hit in a part cut away by the
        // section planes is ruled out by the clipper.
        if (lightRay.Intersect(box, entry, boxFace) && m_plane.Intersect(lightRay, t) && t > 0.0 &&
            clipper.ContainsPoint(lightRay.GetPoint(t)))
            ++context.m_eyeVolumeCount;
    }
}
