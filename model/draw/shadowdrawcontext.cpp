/*
 * Prepares the state for stencil shadow volumes and ground shadows, builds shadow geometry from
 * edges, and finds where smooth-shaded faces pass from light to dark. SetupVolumes or
 * SetupGroundShadows first fills a CShadowDrawContext with light, eye and flags; Transform then
 * carries the local light, planes and eye ray into another space while the world copies stay as
 * they were. The edge and polygon helpers extend points along the light to a plane and emit them
 * as OpenGL primitives. Classification of smooth faces is stored in the faces' shadow codes,
 * whereas the terminator functions only return their result.
 */
#include "model/draw/shadowdrawcontext.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/cexception.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/algorithms/vertexnormalcalculator.h"
#include "model/components/component.h"
#include "model/draw/activesectionplanestack.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "viewapi/imodelview.h"

using namespace tavrel::geometry;

namespace
{

// Passed to the assertion reports in place of __FILE__.
constexpr const char* kShadowContextSource = "model/shadowdrawcontext";

} // namespace

int g_bShadowSinglePassVolumes = 1;
int g_bShadowUseClipPlanes = 1;
int g_bShadowOptimizeComponents = 1;
int g_bShadowFixFaceMe = 1;
int g_bShadowEliminateNonProfileEdges = 1;
// Like g_bShadowEliminateNonProfileEdges, this is copied when a context is constructed, so a later
// change affects new contexts only.
int g_bShadowTransparentCanCast = 1;
// 1 forces depth-fail counting; 2 uses it only if the ray from the eye towards the sun meets the
// model's bounds. Any other value keeps depth-pass counting and merely notes that the eye may be
// in shadow.
int g_nShadowCarmackReverse = 0;
int g_bShadowDrawGeometry = 1;
int g_bShadowUsePolygonOffset = 1;
int g_bShadowDrawVolumes = 0;
int g_bShadowDrawVolumeOutlines = 0;
int g_bShadowVolumeCulling = 0;
int g_bShadowFixSmoothEdgePopping = 0;
int g_bShadowVolumeCullFacesEdges = 0;
int g_bShadowStencilSnapshot = 0;
double g_shadowTransparencyLimit = 0.3;

// The section clipping state is read here, before SetupVolumes can change it, so that
// RestoreSectionClipping can put it back. The directions and planes start as valid unit values
// because TakeViewOf may leave the eye ray untouched.
CShadowDrawContext::CShadowDrawContext()
    : m_pShadowInfo(nullptr), m_lightDirection(0, 0, 1), m_groundPlane(0, 0, 1, 0),
      m_terminationPlane(0, 0, 1, 0), m_eyeRay(CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1)),
      m_worldTerminationPlane(0, 0, 1, 0), m_worldLightDirection(0, 0, 1), m_nearDistance(0.0),
      m_bPerspective(true), m_bDrawGroundShadows(false), m_bDrawFaceShadows(false),
      m_bEdgesCastShadows(false), m_bFaceMeInstance(0), m_bOptimizedComponent(0),
      m_bEliminateNonProfileEdges(g_bShadowEliminateNonProfileEdges != 0), m_bEyeMayBeInShadow(false),
      m_eyeVolumeCount(0), m_bDepthFail(false), m_bTransparentCanCast(g_bShadowTransparentCanCast != 0),
      m_bOutlineVolumes(false), m_bSavedSectionClipping(IsSoftwareSectionClipping()), m_bCompilingList(false),
      m_pKeep(nullptr)
{
}

namespace
{

// Eye ray, projection and near distance from the view's camera.
void TakeViewOf(IModelView* pView, CShadowDrawContext& context)
{
    // Without a view definition the context keeps the values it already has.
    const CViewDefinition* pDefinition = pView != nullptr ? pView->GetViewDefinition() : nullptr;
    if (pDefinition == nullptr)
        return;
    const CCamera& camera = pDefinition->GetCamera();
    context.m_eyeRay = CRay3d(camera.GetEye(), camera.GetDirection());
    context.m_bPerspective = camera.GetPerspective();
    context.m_nearDistance = pDefinition->GetNear();
}

// The result runs with the light, from the sun towards the model; shadow volumes are extended
// along it. The copy is reversed, and callers check pShadowInfo for null first.
CUnitVector3d AgainstSun(const CShadowInfo* pShadowInfo)
{
    CUnitVector3d light = pShadowInfo->GetSunDirection();
    light.Reverse();
    return light;
}

} // namespace

void CShadowDrawContext::SetupVolumes(IModelView* pView, CShadowInfo* pShadowInfo, bool bStencilAvailable,
                                      bool bModelTransparency, bool bCameraAboveGround)
{
    m_pShadowInfo = pShadowInfo;
    if (pShadowInfo == nullptr)
        return;
    if (!(pShadowInfo->GetDisplayOnAllFaces() || pShadowInfo->GetDisplayOnGroundPlane()))
        AfxAssertFailedLine(kShadowContextSource, __LINE__,
                            "pShadowInfo->DisplayOnAllFaces() || pShadowInfo->DisplayOnGroundPlane()");
    // Shadows on faces need a stencil buffer and are dropped under model transparency;
    // SetupGroundShadows then takes over with shadows on the ground.
    m_bDrawFaceShadows = pShadowInfo->GetDisplayOnAllFaces() && bStencilAvailable && !bModelTransparency;
    m_lightDirection = AgainstSun(pShadowInfo);
    // Transform alters m_lightDirection only, so this copy keeps the world direction.
    m_worldLightDirection = m_lightDirection;
    m_bEdgesCastShadows = pShadowInfo->GetEdgesCastShadows();
    TakeViewOf(pView, *this);
    if (!m_bDrawFaceShadows)
        return;
    CKorvantaModel* pModel = pView != nullptr ? pView->GetModel() : nullptr;
    CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : nullptr;
    const CBoundingBox3d bounds = pRoot != nullptr ? pRoot->GetBounds() : CBoundingBox3d();
    CPoint3d entry;
    int boxFace = 0;
    // If the ray from the eye towards the sun misses the bounds, nothing in the model can stand
    // between them, and the eye cannot be in the model's shadow.
    const bool bHit = GetLightRay().Intersect(bounds, entry, boxFace);
    if (g_nShadowCarmackReverse == 1)
        m_bDepthFail = true;
    else if (g_nShadowCarmackReverse == 2)
        m_bDepthFail = bHit;
    else
        m_bEyeMayBeInShadow = bHit;
    // This changes a setting outside the context, so RestoreSectionClipping has to be called once
    // the volumes are done.
    if (m_bDepthFail)
        SetSoftwareSectionClipping(true);
    // The plane must lie below everything that can receive a shadow, so that volumes reach past
    // it. With lowest model point -3 and a camera below ground at -8, z0 becomes -8 and the plane
    // lies at -9; with a model above ground and the camera above too it lies at -1.
    double z0 = bounds.IsEmpty() ? 0.0 : std::min(bounds.GetMin().m_z, 0.0);
    if (!bCameraAboveGround)
        z0 = std::min(z0, m_eyeRay.GetOrigin().m_z);
    m_terminationPlane = CPlane(CPoint3d(0, 0, z0 - 1.0), CUnitVector3d(0, 0, 1));
    m_worldTerminationPlane = m_terminationPlane;
}

void CShadowDrawContext::SetupGroundShadows(IModelView* pView, CShadowInfo* pShadowInfo,
                                            bool bModelTransparency)
{
    m_pShadowInfo = pShadowInfo;
    if (pShadowInfo == nullptr)
        return;
    m_lightDirection = AgainstSun(pShadowInfo);
    m_worldLightDirection = m_lightDirection;
    // Under model transparency SetupVolumes draws no face shadows, so here any displayed shadow
    // falls on the ground, even if only face shadows were chosen.
    m_bDrawGroundShadows =
        pShadowInfo->GetDisplayOnGroundPlane() || (pShadowInfo->AreShadowsDisplayed() && bModelTransparency);
    m_bEdgesCastShadows = pShadowInfo->GetEdgesCastShadows();
    TakeViewOf(pView, *this);
}

// Negating the light direction points the ray towards the sun. Eye and light are both moved by
// Transform, so the ray stays consistent in the current space.
CRay3d CShadowDrawContext::GetLightRay() const
{
    return CRay3d(m_eyeRay.GetOrigin(), -m_lightDirection);
}

// Works in place, so successive calls accumulate; going back needs the inverse or a saved copy.
void CShadowDrawContext::Transform(const CTransformation& t)
{
    t.Transform(m_lightDirection);
    t.Transform(m_groundPlane);
    t.Transform(m_terminationPlane);
    m_eyeRay.Transform(t);
}

// Both methods leave a non-zero count inside a volume: for a point in one volume, depth-pass adds
// 1 for the visible front side, and depth-fail adds 1 for the hidden back side. GL_DECR stops at
// 0, so the incrementing side has to be drawn first: front for depth-pass, back for depth-fail.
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

// Sets the bits below the highest one of MakeLowBitMask(n): n = 4 gives 7, and n = 1 or less gives
// 0.
unsigned MakeLowBitMaskBelow(int n)
{
    return n <= 1 ? 0u : MakeLowBitMask(n - 1);
}

unsigned MakeLowBitMask(int n)
{
    if (n <= 0)
        return 0u;
    // n = 4 gives 15. Shifting a 32-bit value by 32 is undefined, hence the separate case for n of
    // 32 or more.
    return n >= 32 ? 0xffffffffu : (1u << n) - 1u;
}

// Returns false, with both points unchanged, when nothing lies above the plane. A point within the
// tolerance of the plane counts as below.
bool ClipSegmentAbovePlane(CPoint3d& p1, CPoint3d& p2, const CPlane& plane)
{
    const double d1 = plane.SignedDistanceTo(p1), d2 = plane.SignedDistanceTo(p2);
    const bool bBelow1 = d1 < g_lengthTolerance, bBelow2 = d2 < g_lengthTolerance;
    if (bBelow1 && bBelow2)
        return false;
    if (!bBelow1 && !bBelow2)
        return true;
    // A reference to the caller's own point, so the assignment further down moves that end on to
    // the plane.
    CPoint3d& below = bBelow1 ? p1 : p2;
    const CPoint3d& above = bBelow1 ? p2 : p1;
    const double da = bBelow1 ? d2 : d1, db = bBelow1 ? d1 : d2;
    // da is at least the tolerance and db less than it, so the divisor is positive. Distances 3
    // and -1 give t = 0.75, and the new end lies at 3 - 0.75 * 4 = 0.
    const double t = da / (da - db);
    below = above + (below - above) * t;
    return true;
}

// Draws a closed box: a strip of width 2w around the segment, extended along the light down to the
// plane.
void DrawEdgeSegmentShadowVolume(const CPoint3d& p1, const CPoint3d& p2, double w, const CUnitVector3d& light,
                                 const CPlane& plane)
{
    // A segment that runs along the light casts no strip, and the product vanishes. Writing the
    // width test as !(w > 0.0) rejects NaN as well as zero and negative widths.
    const CVector3d across = CrossProduct(CVector3d(light), p2 - p1);
    if (across.Length() < 1e-12 || !(w > 0.0))
        return;
    // The offset is perpendicular to both the light and the segment, so the strip presents its
    // full width to the light.
    const CVector3d offset = CVector3d(CUnitVector3d(across)) * w;
    const CPoint3d top[4] = {p1 + offset, p2 + offset, p2 - offset, p1 - offset}; // A, C, D, B
    CPoint3d bottom[4];
    for (int i = 0; i < 4; ++i)
        if (!plane.Intersect(top[i], light, bottom[i]))
            return;
    // Whichever way the light runs along the segment, the top winds as seen from the light.
    const CVector3d topNormal = CrossProduct(top[1] - top[0], top[3] - top[0]);
    const bool bFlip = topNormal.Dot(CVector3d(light)) > 0.0;
    auto quad = [bFlip](const CPoint3d& a, const CPoint3d& b, const CPoint3d& c, const CPoint3d& d)
    {
        const CPoint3d* order[4] = {&a, &b, &c, &d};
        for (int i = 0; i < 4; ++i)
        {
            const CPoint3d& p = *order[bFlip ? 3 - i : i];
            glVertex3d(p.m_x, p.m_y, p.m_z);
        }
    };
    // Offset would shift the volume's depths against the scene. The state is read and changed
    // before glBegin, as OpenGL does not allow it inside a primitive.
    const bool bOffset = glIsEnabled(GL_POLYGON_OFFSET_FILL) == GL_TRUE;
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBegin(GL_QUADS);
    quad(top[0], top[1], top[2], top[3]);
    // The bottom runs in the opposite order to the top. Each edge shared by two quads is thus
    // traversed once each way, so all six faces wind consistently and front and back counts
    // balance.
    quad(bottom[3], bottom[2], bottom[1], bottom[0]);
    for (int i = 0; i < 4; ++i)
        quad(top[i], bottom[i], bottom[(i + 1) % 4], top[(i + 1) % 4]);
    glEnd();
    if (bOffset)
        glEnable(GL_POLYGON_OFFSET_FILL);
}

void DrawEdgeSegmentShadows(IModelView* pView, const std::vector<CEdgeSegment>& segments,
                            const CUnitVector3d& worldLight, const CPlane& worldTerminationPlane)
{
    if (pView == nullptr)
        return;
    // The volumes are drawn with direct OpenGL calls, which must not begin inside a primitive that
    // the view still has open.
    pView->End();
    for (const CEdgeSegment& segment : segments)
    {
        const CPoint3d middle((segment.m_start.m_x + segment.m_end.m_x) / 2,
                              (segment.m_start.m_y + segment.m_end.m_y) / 2,
                              (segment.m_start.m_z + segment.m_end.m_z) / 2);
        // The length of one pixel at the segment's middle serves as the half width, so the strip's
        // thickness follows the zoom.
        DrawEdgeSegmentShadowVolume(segment.m_start, segment.m_end, pView->PixelsToModel(1, middle),
                                    worldLight, worldTerminationPlane);
    }
}

// Builds (P.L) I - L P^T in OpenGL's column order, where L is a direction, or a position if
// bPointLight is set. For plane z = 0 and light (0,1,-1), the point (2,3,4) becomes (-2,-7,0,-1),
// which is (2,7,0) after division. A direction parallel to the plane makes the dot product 0 and
// gives no finite projection.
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

// Finds the plane through the edge that contains the light direction, with its normal turned away
// from the viewer. The outputs count only if the result is true, since the plane may already be
// written when a later test fails.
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
        const double s = plane.SignedDistanceTo(eye);
        // An eye in the plane sees it edge-on, so neither side can be called the far one.
        if (std::fabs(s) < g_lengthTolerance)
            return false;
        if (s > 0.0)
            plane.Reverse();
    }
    else
    {
        viewDirection = context.m_eyeRay.GetDirection();
        // The plane contains the light direction, so a view along the light sees it edge-on
        // whatever the edge.
        if (viewDirection.IsParallelTo(light))
            return false;
        if (plane.GetNormal().Dot(CVector3d(viewDirection)) < 0.0)
            plane.Reverse();
    }
    return true;
}

void CShadowPolygon::AddPoint(const CPoint3d& point)
{
    // Only the previous point is compared. This is how a side quad with one end already on the
    // plane collapses to a triangle.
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
    // Fewer than three points remain when the whole edge lies on the plane; there is then no area
    // to draw.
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

// Goes down from p1 to its shadow, across, and up to p2, so the outline does not cross itself. The
// polygon should be empty on entry, as it holds at most four points. If either end misses the
// plane, nothing is added.
void AddShadowSideQuad(const CPoint3d& p1, const CPoint3d& p2, const CUnitVector3d& light,
                       const CPlane& plane, CShadowPolygon& polygon)
{
    CPoint3d q1, q2;
    if (!plane.Intersect(p1, light, q1) || !plane.Intersect(p2, light, q2))
        return;
    polygon.AddPoint(p1);
    polygon.AddPoint(q1);
    polygon.AddPoint(q2);
    polygon.AddPoint(p2);
}

// ---- smooth surfaces

namespace
{

std::vector<CEdgeUse*> LoopUses(const CLoop* pLoop)
{
    std::vector<CEdgeUse*> uses;
    if (pLoop == nullptr)
        return uses;
    CEdgeUse* pUse = pLoop->GetFirstEdgeUse();
    const int count = pLoop->CountEdges();
    // The edge count ends the walk, so it does not depend on GetNext giving null after the last
    // use.
    for (int k = 0; k < count && pUse != nullptr; ++k, pUse = pUse->GetNext())
        uses.push_back(pUse);
    return uses;
}

CFace* FaceAcross(const CEdgeUse* pUse)
{
    // No partner, or a use that is its own partner, means that there is no face across the edge.
    const CEdgeUse* pPartner = pUse->GetPartner();
    return pPartner != nullptr && pPartner != pUse ? pPartner->GetFace() : nullptr;
}

// The smooth normal at the use's start, on the side of n.
CVector3d SmoothNormalAt(const CEdgeUse* pUse, const CVertexNormalCalculator* pNormals, const CVector3d& n)
{
    // Without a calculator the flat normal is used. Turning the result to the side of n lets its
    // sign against the light be compared directly with that of the face.
    CVector3d normal = pNormals != nullptr ? CVector3d(pNormals->ComputeNormal(pUse)) : n;
    if (normal.Dot(n) < 0.0)
        normal = normal * -1.0;
    return normal;
}

bool IsParallelNormal(const CFace* pA, const CFace* pB)
{
    return pA->GetNormal().IsParallelTo(pB->GetNormal());
}

} // namespace

// Gives a face the code 1, 2 or 3 when a vertex normal on a qualifying smooth edge disagrees with
// the face normal about facing the light. Code 0 means not yet classified, so a face marked
// through a neighbour is not examined again.
void ClassifySmoothFace(CFace* pFace, const CUnitVector3d& light, IModelView* pView,
                        const CVertexNormalCalculator* pNormals, bool bFlag)
{
    if (pFace == nullptr || pFace->GetShadowCode() != 0 || !pFace->IsVisible(pView) ||
        !pFace->HasSmoothShading())
        return;
    const CVector3d n(pFace->GetNormal());
    const CVector3d l(light);
    const double ln = l.Dot(n);
    bool bCoplanarNeighbour = false;
    int shadowClass = 0;
    const std::vector<CEdgeUse*> uses = LoopUses(pFace->GetOuterLoop());
    for (CEdgeUse* pUse : uses)
    {
        CEdge* pEdge = pUse->GetEdge();
        if (pEdge == nullptr || !pEdge->IsSmooth())
            continue;
        // The search for a parallel neighbour goes on after the class is found, which is why the
        // loop continues rather than breaks.
        if (!bCoplanarNeighbour)
        {
            CFace* pOther = FaceAcross(pUse);
            bCoplanarNeighbour = pOther != nullptr && pOther != pFace && IsParallelNormal(pOther, pFace);
        }
        if (pEdge->GetShadowCount() != 2 || shadowClass != 0)
            continue;
        const double la = l.Dot(SmoothNormalAt(pUse, pNormals, n));
        // The end of this use is the start of the next one, where the calculator is asked for the
        // normal.
        const double lb = l.Dot(SmoothNormalAt(pUse->GetNext(), pNormals, n));
        // With ln = 0.1, for example, la = -0.2 is enough: the face points along the light, but
        // the smooth surface at that vertex points against it.
        const bool bStraddles = (ln > 0.0 && (la < 0.0 || lb < 0.0)) || (ln < 0.0 && (la > 0.0 || lb > 0.0));
        if (!bStraddles)
            continue;
        if (pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
            continue;
        CVector3d e = pEdge->GetEnd()->GetPosition() - pEdge->GetStart()->GetPosition();
        // Makes e run in the loop's direction, on which the sign of the cross product below
        // depends.
        if (pUse->IsReversed())
            e = e * -1.0;
        if (e.Length() < 1e-12)
            continue;
        const CVector3d c = CrossProduct(n, CVector3d(CUnitVector3d(e)));
        // In a loop that runs counter-clockwise about n, c points from the edge into the face.
        // Code 3 thus means light travelling out across the edge or along it: n = (0,0,1), e =
        // (1,0,0) give c = (0,1,0), and light (0,-0.6,-0.8) gives -0.6. Otherwise bFlag picks 1 or
        // 2.
        shadowClass = l.Dot(c) <= 0.0 ? 3 : bFlag ? 1 : 2;
        pFace->SetShadowCode(shadowClass);
    }
    // Without a parallel neighbour the region is this face alone, and the walk can be spared.
    if (shadowClass != 0 && bCoplanarNeighbour)
        MarkSmoothRegion(pFace, shadowClass);
}

// Spreads the code over smooth edges with shadow count 0 to parallel faces. The code must not be 0
// and the first face must already carry it, since a non-zero code is what marks a face as visited.
void MarkSmoothRegion(CFace* pFace, int shadowClass)
{
    // Depth first, with a stack of our own: a smooth surface may hold very many faces.
    std::vector<CFace*> pending{pFace};
    while (!pending.empty())
    {
        CFace* pCurrent = pending.back();
        pending.pop_back();
        for (int l = 0; l < pCurrent->CountLoops(); ++l)
        {
            const std::vector<CEdgeUse*> uses = LoopUses(pCurrent->GetLoop(l));
            // The stack returns the last entry first, so pushing in reverse handles the neighbour
            // across the first use first.
            for (auto it = uses.rbegin(); it != uses.rend(); ++it)
            {
                CEdge* pEdge = (*it)->GetEdge();
                if (pEdge == nullptr || pEdge->GetShadowCount() != 0 || !pEdge->IsSmooth())
                    continue;
                CFace* pOther = FaceAcross(*it);
                if (pOther == nullptr || pOther == pCurrent || pOther->GetShadowCode() != 0 ||
                    !IsParallelNormal(pOther, pCurrent))
                    continue;
                // Marking before pushing keeps a face that is reachable over several edges from
                // being queued twice.
                pOther->SetShadowCode(shadowClass);
                pending.push_back(pOther);
            }
        }
    }
}

// Turns the face plane towards the viewer, so that vertex normals are judged on the visible side,
// and leaves the rest to ComputeSmoothTerminator. The light is passed on unchanged and must
// already be in the face's coordinates.
int ComputeFaceTerminator(CFace* pFace, const CUnitVector3d& light, IModelView* pView,
                          const CVertexNormalCalculator* pNormals, CPoint3d& a, CPoint3d& b,
                          CUnitVector3d& direction)
{
    if (pFace == nullptr)
        return -2;
    CPlane plane = pFace->GetPlane();
    const CViewDefinition* pDefinition = pView != nullptr ? pView->GetViewDefinition() : nullptr;
    if (pDefinition != nullptr)
    {
        const CCamera& camera = pDefinition->GetCamera();
        // While a transformation is active the face is given in local coordinates, so eye and view
        // direction are brought there by the inverse.
        const bool bLocal = pView->IsTransformActive();
        if (camera.GetPerspective())
        {
            CPoint3d eye = camera.GetEye();
            if (bLocal)
                eye = pView->GetInverseTransformation() * eye;
            if (plane.SignedDistanceTo(eye) < 0.0)
                plane.Reverse();
        }
        else
        {
            CVector3d view(camera.GetDirection());
            if (bLocal)
                view = pView->GetInverseTransformation() * view;
            // In a parallel view a normal that runs with the view direction faces away from the
            // viewer.
            if (view.Dot(CVector3d(plane.GetNormal())) > 0.0)
                plane.Reverse();
        }
    }
    return ComputeSmoothTerminator(pFace, plane, light, pNormals, a, b, direction);
}

// Returns 0 with the dividing line a-b and a direction from the lit to the dark side, 1 if all
// corners are lit, -1 if none is, and -2 if undecided. The outputs are written only for 0.
int ComputeSmoothTerminator(CFace* pFace, const CPlane& plane, const CUnitVector3d& light,
                            const CVertexNormalCalculator* pNormals, CPoint3d& a, CPoint3d& b,
                            CUnitVector3d& direction)
{
    if (pFace == nullptr)
        return -2;
    const CVector3d n(plane.GetNormal());
    const CVector3d l(light);
    std::vector<CPoint3d> crossings;
    int balance = 0, count = 0;
    double steepest = -1.0;
    CVector3d steepestAlong(0, 0, 0);
    int steepestSense = 0;
    const std::vector<CEdgeUse*> uses = LoopUses(pFace->GetOuterLoop());
    for (CEdgeUse* pUse : uses)
    {
        ++count;
        CVertex* pStart = pUse->GetStart();
        CVertex* pEnd = pUse->GetEnd();
        if (pStart == nullptr || pEnd == nullptr)
            continue;
        CPoint3d s = pStart->GetPosition(), e = pEnd->GetPosition();
        double d1 = l.Dot(SmoothNormalAt(pUse, pNormals, n));
        double d2 = l.Dot(SmoothNormalAt(pUse->GetNext(), pNormals, n));
        // Counts the corner at the use's start, so it must come before the swap below. A negative
        // product means that the normal faces the light.
        balance += d1 < 0.0 ? 1 : -1;
        const CVector3d along = e - s;
        if (along.Length() < 1e-12)
            continue;
        CVector3d u = CVector3d(CUnitVector3d(along));
        const double lu = l.Dot(u);
        if (lu == 0.0)
            continue;
        // Orders the ends along the light, so that sense has one meaning for every edge: 1 from
        // lit to dark, -1 from dark to lit.
        if (lu < 0.0)
        {
            std::swap(s, e);
            std::swap(d1, d2);
            u = u * -1.0;
        }
        const int sense = d1 < 0.0 && d2 > 0.0 ? 1 : d1 > 0.0 && d2 < 0.0 ? -1 : 0;
        if (sense == 0)
            continue;
        // The products have opposite signs here, so the divisor is not 0. d1 = -0.2 and d2 = 0.6
        // put the crossing at a quarter of the edge.
        crossings.push_back(s + (e - s) * (d1 / (d1 - d2)));
        // The crossed edge running most nearly along the light decides which side is dark, as its
        // order is the least doubtful.
        if (std::fabs(lu) > steepest)
        {
            steepest = std::fabs(lu);
            steepestAlong = u;
            steepestSense = sense;
        }
    }
    // Only two crossings define one line across the face; with any other number the corner count
    // decides.
    if (crossings.size() == 2)
    {
        const CVector3d ab = crossings[1] - crossings[0];
        if (ab.Length() >= 1e-12)
        {
            CVector3d across = CrossProduct(n, CVector3d(CUnitVector3d(ab)));
            const double dot = across.Dot(steepestAlong);
            // Turns across towards the dark side: with the steepest edge if that goes from lit to
            // dark, against it otherwise.
            if ((steepestSense > 0 && dot < 0.0) || (steepestSense < 0 && dot > 0.0))
                across = across * -1.0;
            if (across.Length() >= 1e-12)
            {
                a = crossings[0];
                b = crossings[1];
                direction = CUnitVector3d(across);
                return 0;
            }
        }
    }
    // A use with a missing vertex raises count but not balance, so such a face ends as undecided
    // rather than as fully lit or dark.
    if (balance == count)
        return 1;
    if (balance == -count)
        return -1;
    return -2;
}
