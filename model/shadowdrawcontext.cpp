/*
 * Holds the state of a stencil shadow pass and builds the geometry it draws. A context carries the
 * light, eye and planes, which Transform moves together into another coordinate system. An edge is
 * first turned into a plane oriented by the eye; its side polygon is then formed by running both
 * end points along the light to a plane, collected point by point and sent to the view. A separate
 * matrix function flattens geometry onto a plane instead.
 */
#include "model/shadowdrawcontext.h"

#include <GL/gl.h>

#include <cmath>

#include "baseapp/interfaces/imodelview.h"
#include "common/geometry/tolerance.h"
#include "common/geometry/transformation.h"
#include "macwin/cexception.h"
#include "model/activesectionplanestack.h"

using namespace tavrel::geometry;

namespace
{

constexpr const char* kShadowContextSource = "model/shadowdrawcontext";

} // namespace

int g_nShadowSinglePassVolumes = 1;
int g_nShadowUseClipPlanes = 1;
int g_nShadowOptimizeComponents = 1;
int g_nShadowFixFaceMeShadows = 1;
// Read when a context is constructed, as is g_nShadowTransparentCanCast, so a change does not
// reach contexts that already exist.
int g_nShadowEliminateNonProfileEdges = 1;
int g_nShadowTransparentCanCast = 1;
double g_shadowTransparencyLimit = 0.3;

// Captures the software section clipping state here, so construct the context before changing that
// state; RestoreSectionClipping puts back what was found.
CShadowDrawContext::CShadowDrawContext()
    : m_pShadowInfo(nullptr), m_lightDirection(0, 0, 1), m_groundPlane(0, 0, 1, 0),
      m_terminationPlane(0, 0, 1, 0), m_eyeRay(CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1)),
      m_worldTerminationPlane(0, 0, 1, 0), m_worldLightDirection(0, 0, 1), m_nearDistance(0.0),
      m_bPerspective(true), m_bDrawGroundShadows(false), m_bDrawFaceShadows(false),
      m_bEdgesCastShadows(false), m_bFaceMeInstance(0), m_bOptimizedComponent(0),
      m_bEliminateNonProfileEdges(g_nShadowEliminateNonProfileEdges != 0), m_bEyeMayBeInShadow(false),
      m_eyeVolumeCount(0), m_bDepthFail(false), m_bTransparentCanCast(g_nShadowTransparentCanCast != 0),
      m_bOutlineVolumes(false), m_bSavedSectionClipping(IsSoftwareSectionClipping()), m_bCompilingList(false)
{
}

CRay3d CShadowDrawContext::GetLightRay() const
{
    return CRay3d(m_eyeRay.GetOrigin(), -m_lightDirection);
}

// The m_world members are left alone and keep their values whatever transformations are applied.
void CShadowDrawContext::Transform(const CTransformation& t)
{
    t.Transform(m_lightDirection);
    t.Transform(m_groundPlane);
    t.Transform(m_terminationPlane);
    m_eyeRay.Transform(t);
}

// Front and back faces count in opposite directions, on depth failure or on depth pass. GL_INCR
// and GL_DECR clamp instead of wrapping, so the incrementing side has to be drawn first or
// decrements at zero are lost.
void CShadowDrawContext::SetStencilOp(bool bFront) const
{
    if (m_bDepthFail)
        glStencilOp(GL_KEEP, bFront ? GL_DECR : GL_INCR, GL_KEEP);
    else
        glStencilOp(GL_KEEP, GL_KEEP, bFront ? GL_INCR : GL_DECR);
}

void CShadowDrawContext::RestoreSectionClipping() const
{
    SetSoftwareSectionClipping(m_bSavedSectionClipping);
}

// Builds dot * I - L * P^T in OpenGL column order. For plane z = 0 and directional light (1, 0,
// 1), dot is 1 and point (2, 0, 3) lands on (-1, 0, 0). A directional light parallel to the plane
// gives dot 0, and w becomes 0.
void ComputeShadowMatrix(const CPlane& plane, const CVector3d& light, bool bPointLight, double out[16])
{
    const double P[4] = {plane.m_a, plane.m_b, plane.m_c, plane.m_d};
    const double L[4] = {light.m_x, light.m_y, light.m_z, bPointLight ? 1.0 : 0.0};
    const double dot = P[0] * L[0] + P[1] * L[1] + P[2] * L[2] + P[3] * L[3];
    // Column j, row i.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            out[4 * j + i] = (i == j ? dot : 0.0) - L[i] * P[j];
}

// The plane holds the edge and the light direction. On false the outputs may already be partly
// written, so use them only after true.
bool ComputeEdgeShadowPlane(const CPoint3d& p1, const CPoint3d& p2, const CShadowDrawContext& context,
                            CPlane& plane, CUnitVector3d& viewDirection)
{
    const CVector3d along = p2 - p1;
    if (along.Length() < g_lengthTolerance)
        return false;
    const CUnitVector3d e(along);
    const CUnitVector3d& light = context.m_lightDirection;
    if (e.IsParallelTo(light))
        return false;
    plane = CPlane(p1, CUnitVector3d(CrossProduct(e, light)));
    const CPoint3d& eye = context.m_eyeRay.GetOrigin();
    if (context.m_bPerspective)
    {
        const CPoint3d middle((p1.m_x + p2.m_x) / 2, (p1.m_y + p2.m_y) / 2, (p1.m_z + p2.m_z) / 2);
        const CVector3d toMiddle = middle - eye;
        if (toMiddle.Length() < g_lengthTolerance)
            return false;
        viewDirection = CUnitVector3d(toMiddle);
        // The normal must point away from the eye: a positive distance reverses the plane, and an
        // eye lying in it is rejected because no side can be chosen.
        const double s = plane.SignedDistanceTo(eye);
        if (std::fabs(s) < g_lengthTolerance)
            return false;
        if (s > 0.0)
            plane.Reverse();
    }
    else
    {
        viewDirection = context.m_eyeRay.GetDirection();
        if (viewDirection.IsParallelTo(light))
            return false;
        if (plane.GetNormal().Dot(CVector3d(viewDirection)) < 0.0)
            plane.Reverse();
    }
    return true;
}

void CShadowPolygon::AddPoint(const CPoint3d& point)
{
    // Tested before the capacity check, so repeating the fourth point is harmless. Only the
    // previous point is compared.
    if (m_count > 0 && m_points[m_count - 1].IsEqual(point, g_lengthTolerance))
        return;
    if (m_count >= 4)
    {
        AfxAssertFailedLine(kShadowContextSource, __LINE__, "0");
        return;
    }
    m_points[m_count++] = point;
}

void CShadowPolygon::Draw(IModelView* pView) const
{
    if (pView == nullptr || m_count < 3)
        return;
    if (m_count > 4)
    {
        AfxAssertFailedLine(kShadowContextSource, __LINE__, "0");
        return;
    }
    pView->Begin(m_count == 3 ? GL_TRIANGLES : GL_QUADS);
    for (int i = 0; i < m_count; ++i)
        pView->Vertex(m_points[m_bReverse ? m_count - 1 - i : i]);
    pView->End();
}

void AddShadowSideQuad(const CPoint3d& p1, const CPoint3d& p2, const CUnitVector3d& light,
                       const CPlane& plane, CShadowPolygon& polygon)
{
    CPoint3d q1, q2;
    // Both intersections come first, so a miss leaves the polygon untouched. An end point already
    // on the plane coincides with its projection and AddPoint drops it, giving a triangle.
    if (!plane.Intersect(p1, light, q1) || !plane.Intersect(p2, light, q2))
        return;
    polygon.AddPoint(p1);
    polygon.AddPoint(q1);
    polygon.AddPoint(q2);
    polygon.AddPoint(p2);
}
