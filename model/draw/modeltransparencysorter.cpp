/*
 * Draws faces and placements from far to near, so that transparent ones blend over what lies
 * behind them. CTransparencySorter passes its calls to one of two sorters: one orders by the
 * distance of box centres, the other starts from screen depth and then tests pairs, moving an
 * element back where it lies behind one due before it. Init comes first, then the Add calls, then
 * Draw, which sorts and draws. Both sorters carry the eye into the coordinates active when they
 * are built, and take elements up to a fixed capacity.
 */
#include "model/draw/modeltransparencysorter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/cexception.h"
#include "geometry/boundingbox.h"
#include "geometry/point2d.h"
#include "geometry/polygon2d.h"
#include "geometry/range.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/algorithms/faceclassifier.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/draw/faceclipper.h"
#include "model/materials/modelimage.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "viewapi/imodelview.h"

using namespace tavrel::geometry;

CTransSortImpl::CTransSortImpl(IModelView* pView)
{
    const CViewDefinition* pDefinition = pView != nullptr ? pView->GetViewDefinition() : nullptr;
    if (pDefinition == nullptr)
        return;
    const CCamera& camera = pDefinition->GetCamera();
    m_eye = camera.GetEye();
    m_eyePlane = CPlane(m_eye, camera.GetDirection());
    m_bPerspective = camera.GetPerspective();
    if (pView->IsTransformActive())
    {
        const CTransformation inverse = pView->GetInverseTransformation();
        m_eye = inverse * m_eye;
        inverse.Transform(m_eyePlane);
    }
}

// Perspective measures from the eye itself, a parallel view from the plane through it. With the
// eye at the origin looking along z, the point (3, 4, 12) is 13 away in the first and 12 in the
// second.
double CTransSortImpl::DistanceOf(const CPoint3d& point) const
{
    if (m_bPerspective)
        return m_eye.Distance(point);
    return std::fabs(m_eyePlane.SignedDistanceTo(point));
}

CBboxCenterSort::CBboxCenterSort(IModelView* pView, int capacity)
    : CTransSortImpl(pView), m_capacity(std::max(capacity, 0))
{
    m_elements.reserve(static_cast<size_t>(m_capacity));
}

void CBboxCenterSort::Add(CFace* pFace, CComponentInstance* pInstance)
{
    if (static_cast<int>(m_elements.size()) >= m_capacity)
    {
        KV_ASSERT(0);
        return;
    }
    CDrawingElement* pEntity = nullptr;
    if (pFace != nullptr)
    {
        KV_ASSERT(!pInstance);
        pEntity = pFace;
    }
    else
    {
        KV_ASSERT(pInstance);
        pEntity = pInstance;
    }
    if (pEntity == nullptr)
        return;
    const CBoundingBox3d box = pEntity->GetBoundingBox();
    // An empty box has no centre; key 0 puts it at the near end, among the last drawn of its
    // group.
    const double key = box.IsEmpty() ? 0.0 : DistanceOf(box.GetCenter());
    m_elements.push_back({pEntity, pFace == nullptr && pEntity->GetEntityType() == KVR_Image, key});
}

// A strict order, as std::stable_sort needs. Since Draw goes backwards, elements of equal key come
// out in the reverse of the order they were added.
bool CBboxCenterSort::CompareElements(const Element& a, const Element& b)
{
    if (a.bImage != b.bImage)
        return !a.bImage;
    return a.key < b.key;
}

void CBboxCenterSort::Draw(IModelView* pView)
{
    if (pView == nullptr || pView->IsDrawAborted())
        return;
    // Drawn from the back of the order: images far to near first, then the rest far to near.
    std::stable_sort(m_elements.begin(), m_elements.end(), CompareElements);
    for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it)
    {
        if (pView->IsDrawAborted())
            return;
        it->pEntity->Draw(pView);
    }
}

// ---- the depth sort with pairwise tests

namespace
{

bool IsNnsPlanar(const CDrawingElement* p)
{
    const int type = p->GetEntityType();
    return type == KVR_Face || type == KVR_Image;
}

bool IsNnsPlacement(const CDrawingElement* p)
{
    const int type = p->GetEntityType();
    return type == KVR_ComponentInstance || type == KVR_Group || type == KVR_Image;
}

// An image lies in the plane through its placement's origin across the placement's z axis.
CPlane NnsImagePlane(const CComponentInstance* pImage)
{
    const CTransformation& t = pImage->GetTransform();
    return CPlane(t.GetOrigin(), t.GetZAxis());
}

// 1 at or below the minimum, 0 inside, 2 at or above the maximum; the flat code for a point in a
// range of no width.
int NnsAxisCode(double v, double low, double high, int flat)
{
    const double tol = g_lengthTolerance;
    // Without width the next test would give 1 for every point in the range, so the caller chooses
    // the code.
    if (std::fabs(low - high) < tol && std::fabs(low - v) < tol)
        return flat;
    if (v - low < tol)
        return 1;
    if (v - high <= -tol)
        return 0;
    return 2;
}

int NnsBoxCode(const CPoint3d& p, const CBoundingBox3d& box, int flat)
{
    // Two bits for each axis, x lowest. In a box from 0 to 10 on each axis the point (-1, 5, 20)
    // gives 1 | 0 << 2 | 2 << 4 = 33. With these codes a & b is not 0 exactly when both points lie
    // off the same side on some axis.
    return NnsAxisCode(p.m_x, box.GetMin(0), box.GetMax(0), flat & 3) |
           NnsAxisCode(p.m_y, box.GetMin(1), box.GetMax(1), (flat >> 2) & 3) << 2 |
           NnsAxisCode(p.m_z, box.GetMin(2), box.GetMax(2), (flat >> 4) & 3) << 4;
}

// Swaps the minimum and maximum side on each axis, which gives the region opposite: 33 becomes 2 |
// 1 << 4 = 18.
int MirrorCode(int code)
{
    int mirrored = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        int c = (code >> (2 * axis)) & 3;
        if (c == 3)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "code == 0");
            c = 0;
        }
        mirrored |= (c == 1 ? 2 : c == 2 ? 1 : 0) << (2 * axis);
    }
    return mirrored;
}

// Tells whether b belongs to the region of a, by the number of axes on which a lies off the box.
// On one, only the same code will do; on two, b may also drop one of them; on three, b must share
// a side and be opposite on none. So 1 is in the region of 5, while 9 is not, having y on the
// other side.
bool IsInRegion(int a, int b)
{
    if (a == b)
        return true;
    if (a == 0)
        return b == 0;
    if ((a & b) == 0)
        return false;
    int axes[3];
    int nonZero = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        axes[axis] = (a >> (2 * axis)) & 3;
        nonZero += axes[axis] != 0;
    }
    if (nonZero == 1)
        return false;
    if (nonZero == 2)
    {
        int same = 0, zero = 0;
        for (int axis = 0; axis < 3; ++axis)
        {
            const int bc = (b >> (2 * axis)) & 3;
            if (axes[axis] == 0)
            {
                if (bc != 0)
                    return false;
                continue;
            }
            same += bc == axes[axis];
            zero += bc == 0;
        }
        return same == 1 && zero == 1;
    }
    return (b & MirrorCode(a)) == 0;
}

// e is the eye's code and k a point's; true when the box counts as standing between them. In
// perspective, sharing no side is enough; a parallel view wants k in the region opposite the eye.
// With e = 1, k = 2 conflicts in both, k = 4 in perspective only.
bool IsConflict(int e, int k, bool bPerspective)
{
    if (e == 0)
        return k != 0;
    if (bPerspective)
        return (e & k) == 0 || k == 0;
    return IsInRegion(MirrorCode(e), k);
}

// The bits of i choose the maximum on x, y and z: corner 5 is maximum x, minimum y, maximum z.
CPoint3d NnsBoxCorner(const CBoundingBox3d& box, int i)
{
    return CPoint3d((i & 1) ? box.GetMax(0) : box.GetMin(0), (i & 2) ? box.GetMax(1) : box.GetMin(1),
                    (i & 4) ? box.GetMax(2) : box.GetMin(2));
}

constexpr int kNnsBoxEdges[12][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}, {4, 5}, {6, 7},
                                     {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// The box is in the definition's own coordinates, so callers apply the placement's transform. The
// cast holds for placements only, not for a face.
CBoundingBox3d NnsDefinitionBox(const CDrawingElement* p)
{
    const auto* pInstance = static_cast<const CComponentInstance*>(p);
    CComponentDefinition* pDefinition = pInstance->GetDefinition();
    return pDefinition != nullptr ? pDefinition->GetBounds() : CBoundingBox3d();
}

double NnsCross(const CPoint2d& a, const CPoint2d& b)
{
    return a.x * b.y - a.y * b.x;
}

CPoint2d NnsMinus(const CPoint2d& a, const CPoint2d& b)
{
    return CPoint2d(a.x - b.x, a.y - b.y);
}

bool NnsCoincide(const CPoint2d& a, const CPoint2d& b)
{
    const double tol = g_lengthTolerance;
    const double dx = a.x - b.x, dy = a.y - b.y;
    return std::fabs(dx) < tol && std::fabs(dy) < tol && dx * dx + dy * dy < tol * tol;
}

// Twice the signed area: positive when the polygon runs counter-clockwise.
double NnsSignedArea(const std::vector<CPoint2d>& p)
{
    double area = 0.0;
    for (size_t i = 0; i < p.size(); ++i)
        area += NnsCross(p[i], p[(i + 1) % p.size()]);
    return area;
}

// Some vertex of q lies inside p, or touches it so that q's outline runs into p's inside.
bool ContainsVertexOf(const std::vector<CPoint2d>& p, const std::vector<CPoint2d>& q)
{
    const size_t n = p.size(), m = q.size();
    if (n < 3 || m < 3)
        return false;
    CPolygon2d polygon;
    for (const CPoint2d& point : p)
        polygon.AddPoint(point);
    // Inside lies left of each edge of a counter-clockwise outline.
    const double sign = NnsSignedArea(p) >= 0.0 ? 1.0 : -1.0;
    const double tol = g_lengthTolerance;
    for (size_t k = 0; k < m; ++k)
    {
        const CPoint2d& point = q[k];
        const int where = polygon.Classify(point);
        if (where == 1)
            return true;
        // For 2 and 4 the vertex alone does not decide, so the way q's outline leaves it in both
        // directions is examined; any other result rules it out.
        if (where != 2 && where != 4)
            continue;
        const CPoint2d u = NnsMinus(q[(k + m - 1) % m], point);
        const CPoint2d w = NnsMinus(q[(k + 1) % m], point);
        bool bAtVertex = false;
        for (size_t i = 0; i < n; ++i)
        {
            if (!NnsCoincide(p[i], point))
                continue;
            bAtVertex = true;
            // The edges of p into and out of this corner; a direction must point inwards from both
            // to count.
            const CPoint2d a = NnsMinus(p[i], p[(i + n - 1) % n]);
            const CPoint2d b = NnsMinus(p[(i + 1) % n], p[i]);
            for (const CPoint2d& v : {u, w})
                if (sign * NnsCross(a, v) >= tol && sign * NnsCross(b, v) >= tol)
                    return true;
        }
        if (bAtVertex)
            continue;
        for (size_t i = 0; i < n; ++i)
        {
            const CPoint2d& e0 = p[i];
            const CPoint2d& e1 = p[(i + 1) % n];
            const CPoint2d e = NnsMinus(e1, e0);
            const double length = std::sqrt(e.x * e.x + e.y * e.y);
            if (length < tol)
                continue;
            const CPoint2d r = NnsMinus(point, e0);
            // On an edge from (0, 0) to (10, 0) of a counter-clockwise outline, the point (5, 0)
            // has along = 5 and lies on the line; a neighbour in direction (0, 3) gives a cross
            // product of 30, so q runs inside.
            const double along = (r.x * e.x + r.y * e.y) / length;
            if (std::fabs(NnsCross(e, r)) / length >= tol || along <= tol || along >= length - tol)
                continue;
            if (sign * NnsCross(e, u) >= tol || sign * NnsCross(e, w) >= tol)
                return true;
        }
    }
    return false;
}

// Some edge of a crosses or touches some edge of b.
bool NnsEdgesCross(const std::vector<CPoint2d>& a, const std::vector<CPoint2d>& b)
{
    CBoundingBox2d bounds;
    for (const CPoint2d& point : b)
        bounds.Add(point);
    for (size_t i = 0; i < a.size(); ++i)
    {
        const CPoint2d& a0 = a[i];
        const CPoint2d& a1 = a[(i + 1) % a.size()];
        const CRange& xs = bounds.XRange();
        const CRange& ys = bounds.YRange();
        const int x0 = NnsAxisCode(a0.x, xs.GetMin(), xs.GetMax(), 0);
        const int x1 = NnsAxisCode(a1.x, xs.GetMin(), xs.GetMax(), 0);
        const int y0 = NnsAxisCode(a0.y, ys.GetMin(), ys.GetMax(), 0);
        const int y1 = NnsAxisCode(a1.y, ys.GetMin(), ys.GetMax(), 0);
        // Both ends are beyond the same side of b's bounds, so the edge cannot pass through them.
        if ((x0 != 0 && x0 == x1) || (y0 != 0 && y0 == y1))
            continue;
        const CPoint2d da = NnsMinus(a1, a0);
        for (size_t k = 0; k < b.size(); ++k)
        {
            const CPoint2d& b0 = b[k];
            const CPoint2d& b1 = b[(k + 1) % b.size()];
            const CPoint2d db = NnsMinus(b1, b0);
            const double d = NnsCross(da, db);
            if (std::fabs(d) < 1e-10)
                continue;
            // Solves a0 + t * da = b0 + s * db. For (0, 0) to (10, 0) against (5, -5) to (5, 5), d
            // is 100 and t and s are both 50 / 100: they cross at (5, 0). A point just past an end
            // still counts when it coincides with that end.
            const double t = NnsCross(NnsMinus(b0, a0), db) / d;
            const CPoint2d p(a0.x + t * da.x, a0.y + t * da.y);
            if ((t < 0.0 || t > 1.0) && !NnsCoincide(p, a0) && !NnsCoincide(p, a1))
                continue;
            const double s = NnsCross(NnsMinus(b0, a0), da) / d;
            if ((s >= 0.0 && s <= 1.0) || NnsCoincide(p, b0) || NnsCoincide(p, b1))
                return true;
        }
    }
    return false;
}

// 1 all above, -1 all below, 0 mixed or all within the tolerance.
int SideOfPlane(const std::vector<CPoint3d>& points, const CPlane& plane)
{
    // Points in the plane take no side: distances 0, 2 and 3 give 1, while -1 and 2 give 0.
    int above = 0, below = 0;
    for (const CPoint3d& p : points)
    {
        const double d = plane.SignedDistanceTo(p);
        if (std::fabs(d) < g_lengthTolerance)
            continue;
        (d > 0.0 ? above : below) += 1;
    }
    if (above > 0 && below == 0)
        return 1;
    if (below > 0 && above == 0)
        return -1;
    return 0;
}

} // namespace

CSimpleNNSSort::CSimpleNNSSort(IModelView* pView, int capacity)
    : CTransSortImpl(pView), m_capacity(std::max(capacity, 0)), m_pView(pView)
{
    m_pEd.reserve(static_cast<size_t>(m_capacity));
    const CViewDefinition* pDefinition = pView != nullptr ? pView->GetViewDefinition() : nullptr;
    if (pDefinition == nullptr)
        return;
    const CCamera& camera = pDefinition->GetCamera();
    const CUnitVector3d direction = camera.GetDirection();
    // The plane faces along the view, so a signed distance below 0 means on the eye's side of it,
    // where nothing is seen. It needs the same change of coordinates as the eye.
    m_nearPlane = CPlane(camera.GetEye() + CVector3d(direction) * pDefinition->GetNear(), direction);
    if (pView->IsTransformActive())
        pView->GetInverseTransformation().Transform(m_nearPlane);
}

void CSimpleNNSSort::Add(CFace* pFace, CComponentInstance* pInstance)
{
    if (static_cast<int>(m_pEd.size()) >= m_capacity)
    {
        KV_ASSERT(0);
        return;
    }
    Element element{nullptr, CBoundingBox3d(), false, false, false};
    if (pFace != nullptr)
    {
        KV_ASSERT(!pInstance);
        element.pEntity = pFace;
        // Whether the eye stands on the side the normal points to; a parallel view asks instead if
        // the normal points against the view direction.
        if (m_bPerspective)
            element.bFacing = pFace->GetPlane().SignedDistanceTo(m_eye) > 0.0;
        else
            element.bFacing = CVector3d(pFace->GetNormal()).Dot(CVector3d(m_eyePlane.GetNormal())) < 0.0;
        ProjectFaceBox(pFace, element);
    }
    else
    {
        KV_ASSERT(pInstance);
        if (pInstance == nullptr)
            return;
        element.pEntity = pInstance;
        if (pInstance->GetEntityType() == KVR_Image)
        {
            const CPlane plane = NnsImagePlane(pInstance);
            if (m_bPerspective)
                element.bFacing = plane.SignedDistanceTo(m_eye) > 0.0;
            else
                element.bFacing = CVector3d(plane.GetNormal()).Dot(CVector3d(m_eyePlane.GetNormal())) < 0.0;
        }
        ProjectInstanceBox(pInstance, element);
    }
    // An element of which nothing was projected, such as one wholly cut off by the near plane, is
    // not drawn.
    if (!element.screen.IsEmpty())
        m_pEd.push_back(element);
}

void CSimpleNNSSort::ProjectFaceBox(CFace* pFace, Element& element)
{
    const CBoundingBox3d box = pFace->GetBoundingBox();
    if (box.IsEmpty())
        return;
    // r is the radius of a sphere around the box. With r = 5, a centre at d = -6 is wholly cut
    // away, one at 3 may be cut and is clipped, and one at 8 needs no clipping.
    const double r = box.GetDiagonal() / 2.0;
    const double d = m_nearPlane.SignedDistanceTo(box.GetCenter());
    if (d < -r)
        return;
    bool bCut = false;
    const std::vector<CPoint3d> points = OuterLoop(element, d <= r, &bCut);
    element.bClipped = bCut;
    for (const CPoint3d& p : points)
    {
        CPoint3d screen;
        if (!m_pView->ModelToScreen(p, &screen))
        {
            KV_ASSERT(0);
            continue;
        }
        element.screen.Add(screen);
    }
}

// Gives one edge of the placed box, cut at the near plane; false when nothing of it is left.
// bClipped is set but not cleared here, so a caller can gather it over all edges.
bool CSimpleNNSSort::InstanceBoxEdge(CComponentInstance* pInstance, int edge, CPoint3d& a, CPoint3d& b,
                                     bool& bClipped) const
{
    const CBoundingBox3d box = NnsDefinitionBox(pInstance);
    if (box.IsEmpty())
        return false;
    const CTransformation& t = pInstance->GetTransform();
    a = t * NnsBoxCorner(box, kNnsBoxEdges[edge][0]);
    b = t * NnsBoxCorner(box, kNnsBoxEdges[edge][1]);
    const double da = m_nearPlane.SignedDistanceTo(a), db = m_nearPlane.SignedDistanceTo(b);
    if (da < 0.0 && db < 0.0)
        return false;
    // The end on the eye's side slides along the edge to distance 0: with da = -2 and db = 6 the
    // factor is 6 / 8, and 6 - 0.75 * 8 = 0. The old ends are kept to see whether one really
    // moved.
    const CPoint3d a0 = a, b0 = b;
    if (da < 0.0)
        a = b + (a - b) * (db / (db - da));
    else if (db < 0.0)
        b = a + (b - a) * (da / (da - db));
    if (a.Distance(a0) >= g_lengthTolerance || b.Distance(b0) >= g_lengthTolerance)
        bClipped = true;
    return true;
}

void CSimpleNNSSort::ProjectInstanceBox(CComponentInstance* pInstance, Element& element)
{
    for (int edge = 0; edge < 12; ++edge)
    {
        CPoint3d a, b;
        if (!InstanceBoxEdge(pInstance, edge, a, b, element.bClipped))
            continue;
        for (const CPoint3d& p : {a, b})
        {
            CPoint3d screen;
            if (!m_pView->ModelToScreen(p, &screen))
            {
                KV_ASSERT(0);
                continue;
            }
            element.screen.Add(screen);
        }
    }
}

// The element must be a face or an image, as whatever is no face is cast to an image. The result
// is empty when the image has no face or ClipToPlane returns false.
std::vector<CPoint3d> CSimpleNNSSort::OuterLoop(const Element& element, bool bClip, bool* pCut) const
{
    CFaceClipper clipper;
    if (element.pEntity->GetEntityType() == KVR_Face)
    {
        clipper.AddLoop(CTransformation(), static_cast<CFace*>(element.pEntity)->GetOuterLoop(), false,
                        false);
    }
    else
    {
        auto* pImage = static_cast<CImage*>(element.pEntity);
        CFace* pFace = pImage->GetFace();
        if (pFace != nullptr)
            clipper.AddLoop(pImage->GetTransform(), pFace->GetOuterLoop(), false, false);
    }
    std::vector<CPoint3d> points;
    if (clipper.GetLoopCount() == 0)
        return points;
    if (bClip && !clipper.ClipToPlane(m_nearPlane, pCut))
        return points;
    for (int i = 0; i < clipper.GetLoopPointCount(0); ++i)
        points.push_back(clipper.GetPoint(0, i));
    return points;
}

// Only elements found cut when added are clipped again. Points that cannot be projected are left
// out, so callers check for at least three.
std::vector<CPoint3d> CSimpleNNSSort::ScreenPolygon(const Element& element)
{
    std::vector<CPoint3d> screen;
    for (const CPoint3d& p : OuterLoop(element, element.bClipped))
    {
        CPoint3d s;
        if (m_pView->ModelToScreen(p, &s))
            screen.push_back(s);
    }
    return screen;
}

CPlane CSimpleNNSSort::ConditionedPlane(const Element& element) const
{
    CPlane plane = element.pEntity->GetEntityType() == KVR_Face
                       ? static_cast<CFace*>(element.pEntity)->GetPlane()
                       : NnsImagePlane(static_cast<CComponentInstance*>(element.pEntity));
    // Turns the normal away from the eye, so that in the comparisons a positive distance means
    // beyond the plane as seen from the eye.
    if (element.bFacing)
        plane.Reverse();
    return plane;
}

CPoint3d CSimpleNNSSort::EyeIn(const CTransformation& frame, const CBoundingBox3d& box) const
{
    const CTransformation inverse = frame.GetInverse();
    if (m_bPerspective)
        return inverse * m_eye;
    // A parallel view has no single eye point, so the foot of the box centre on the eye plane
    // stands for it.
    CPlane eyePlane = m_eyePlane;
    inverse.Transform(eyePlane);
    return eyePlane.ProjectPoint(box.GetCenter());
}

namespace
{

std::vector<CPoint2d> NnsFlat(const std::vector<CPoint3d>& points)
{
    std::vector<CPoint2d> flat;
    flat.reserve(points.size());
    for (const CPoint3d& p : points)
        flat.emplace_back(p.m_x, p.m_y);
    return flat;
}

} // namespace

bool CSimpleNNSSort::ScreenOverlap(const Element& a, const Element& b)
{
    const std::vector<CPoint2d> pa = NnsFlat(ScreenPolygon(a));
    const std::vector<CPoint2d> pb = NnsFlat(ScreenPolygon(b));
    if (pa.size() < 3 || pb.size() < 3)
        return false;
    // Both containment tests are needed: when one polygon lies inside the other, no edges cross
    // and only one of the calls finds it.
    return ContainsVertexOf(pa, pb) || ContainsVertexOf(pb, pa) || NnsEdgesCross(pa, pb);
}

int CSimpleNNSSort::ComparePlanar(const Element& a, const Element& b)
{
    const CPlane pA = ConditionedPlane(a), pB = ConditionedPlane(b);
    const CUnitVector3d nA = pA.GetNormal(), nB = pB.GetNormal();
    if (CrossProduct(CVector3d(nA), CVector3d(nB)).Length() < g_lengthTolerance)
    {
        if (CVector3d(nA).Dot(CVector3d(nB)) < 0.0)
            return 1;
        // Both normals point away from the eye, so d > 0 puts b beyond a: with a's plane at depth
        // 5 and b's at 8, d is 3 and b has to be drawn first where the two overlap on the screen.
        const double d = pA.SignedDistanceTo(pB.GetPoint());
        if (std::fabs(d) < g_lengthTolerance || d <= 0.0)
            return 1;
        return ScreenOverlap(a, b) ? -1 : 1;
    }
    const int s1 = SideOfPlane(OuterLoop(a, false), pB);
    const int s2 = SideOfPlane(OuterLoop(b, false), pA);
    // Either a lies wholly beyond b's plane or b wholly on the eye's side of a's: the order is
    // right.
    if (s1 > 0 || s2 < 0)
        return 1;
    if (!ScreenOverlap(a, b))
        return 1;
    if ((s1 < 0 || s2 > 0) && !b.bSwapped)
        return -1;
    return 0;
}

int CSimpleNNSSort::CompareInstances(const Element& a, const Element& b)
{
    const auto* pA = static_cast<const CComponentInstance*>(a.pEntity);
    const auto* pB = static_cast<const CComponentInstance*>(b.pEntity);
    const CBoundingBox3d boxA = NnsDefinitionBox(pA), boxB = NnsDefinitionBox(pB);
    if (boxA.IsEmpty() || boxB.IsEmpty())
        return 1;
    const CTransformation& tA = pA->GetTransform();
    const CTransformation& tB = pB->GetTransform();
    const CTransformation m = tA.GetInverse() * tB;
    const CTransformation mInverse = m.GetInverse();
    // Each test uses the aligned box around the other one, which can only be too large; so one
    // miss is enough to show the boxes apart.
    const bool bOverlap = boxA.Intersects(m * boxB) && boxB.Intersects(mInverse * boxA);
    if (!bOverlap)
    {
        const int e = NnsBoxCode(EyeIn(tA, boxA), boxA, 0);
        const int c = NnsBoxCode(m * boxB.GetCenter(), boxA, 0);
        // A corner of b with a between it and the eye puts b behind. The code c of b's centre
        // settles axes on which a's box has no width.
        for (int i = 0; i < 8; ++i)
            if (IsConflict(e, NnsBoxCode(m * NnsBoxCorner(boxB, i), boxA, c), m_bPerspective))
                return -1;
        return 1;
    }
    const int c1 = NnsBoxCode(EyeIn(tB, boxB), boxB, 0);
    const int c2 = NnsBoxCode(mInverse * boxA.GetCenter(), boxB, 0);
    const int c3 = NnsBoxCode(EyeIn(tA, boxA), boxA, 0);
    const int c4 = NnsBoxCode(m * boxB.GetCenter(), boxA, 0);
    // Overlapping boxes are judged by their centres. In perspective, with the eye at x = -5 and
    // level with both in y and z, a from 0 to 10 and b from 8 to 20, c1 to c4 are 1, 1, 1 and 2:
    // a's centre is on the eye's side of b, b's centre is past a, so b goes behind.
    if (!IsConflict(c1, c2, m_bPerspective) && (c3 & c4) == 0)
        return (c1 & c2) == 0 && !IsConflict(c3, c4, m_bPerspective) ? 0 : -1;
    return 1;
}

// bReversed says that the placement, not the face, is drawn earlier as things stand; the result
// speaks of that order, so the same geometry gives opposite answers.
int CSimpleNNSSort::CompareFaceInstance(const Element& faceElement, const Element& instanceElement,
                                        bool bReversed)
{
    auto* pFace = static_cast<CFace*>(faceElement.pEntity);
    auto* pInstance = static_cast<CComponentInstance*>(instanceElement.pEntity);
    const CBoundingBox3d box = NnsDefinitionBox(pInstance);
    if (box.IsEmpty())
        return 1;
    const CTransformation& t = pInstance->GetTransform();
    const CTransformation inverse = t.GetInverse();
    const CPlane pF = ConditionedPlane(faceElement);
    int above = 0, below = 0;
    for (int i = 0; i < 8; ++i)
    {
        const double d = pF.SignedDistanceTo(t * NnsBoxCorner(box, i));
        if (std::fabs(d) < g_lengthTolerance)
            continue;
        (d > 0.0 ? above : below) += 1;
    }
    const CPoint3d faceCentre = pFace->GetBoundingBox().GetCenter();
    const int centreCode = NnsBoxCode(inverse * faceCentre, box, 0);
    const std::vector<CPoint3d> loop = OuterLoop(faceElement, false);
    // The face's plane cuts the box. The face itself runs through it if a loop point is inside the
    // box or a box corner projects into the face; then the distances of the centres decide.
    if (above > 0 && below > 0)
    {
        bool bInside = false;
        for (const CPoint3d& p : loop)
            if (NnsBoxCode(inverse * p, box, centreCode) == 0)
                bInside = true;
        if (!bInside)
        {
            CFaceClassifier classifier(pFace);
            for (int i = 0; i < 8 && !bInside; ++i)
                bInside = classifier.ClassifyPoint(pF.ProjectPoint(t * NnsBoxCorner(box, i))) == FC_PT_INSIDE;
        }
        if (bInside)
        {
            const double difference = DistanceOf(faceCentre) - DistanceOf(t * box.GetCenter());
            const int sign = difference > 0.0 ? 1 : difference < 0.0 ? -1 : 0;
            return bReversed ? -sign : sign;
        }
    }
    else
    {
        // The whole box is on one side. A box on the eye's side belongs after the face, one beyond
        // it before; if that is how they stand, the order is kept.
        const bool bNegative = below > 0;
        if ((above == 0 && below == 0) || bNegative != bReversed)
            return 1;
    }
    const int e = NnsBoxCode(EyeIn(t, box), box, 0);
    bool bStopped = false;
    for (const CPoint3d& p : loop)
    {
        const int k = NnsBoxCode(inverse * p, box, centreCode);
        // With bReversed the face has to be beyond the box for a change, otherwise on the eye's
        // side of it; one loop point is enough to go on to the screen test.
        if (bReversed ? IsConflict(e, k, m_bPerspective) : IsInRegion(e, k))
        {
            bStopped = true;
            break;
        }
    }
    if (!bStopped)
        return 1;
    return PolygonCoversBox(faceElement, instanceElement) ? -1 : 1;
}

bool CSimpleNNSSort::PolygonCoversBox(const Element& faceElement, const Element& instanceElement)
{
    std::vector<CPoint2d> polygon = NnsFlat(ScreenPolygon(faceElement));
    if (polygon.size() < 3)
        return false;
    CPolygon2d outline;
    for (const CPoint2d& p : polygon)
        outline.AddPoint(p);
    auto covers = [&](const CPoint3d& model)
    {
        CPoint3d screen;
        return m_pView->ModelToScreen(model, &screen) &&
               outline.Classify(CPoint2d(screen.m_x, screen.m_y)) != 8;
    };
    auto* pInstance = static_cast<CComponentInstance*>(instanceElement.pEntity);
    if (!instanceElement.bClipped)
    {
        const CBoundingBox3d box = NnsDefinitionBox(pInstance);
        const CTransformation& t = pInstance->GetTransform();
        for (int i = 0; i < 8; ++i)
            if (covers(t * NnsBoxCorner(box, i)))
                return true;
        return false;
    }
    for (int edge = 0; edge < 12; ++edge)
    {
        CPoint3d a, b;
        bool bClipped = false;
        if (InstanceBoxEdge(pInstance, edge, a, b, bClipped) && (covers(a) || covers(b)))
            return true;
    }
    return false;
}

// Element i is drawn before j as the order stands. The result 1 keeps that order, -1 asks for j to
// go behind i, and 0 leaves the pair undecided, which Draw treats like 1.
int CSimpleNNSSort::Compare(int i, int j)
{
    const Element& a = m_pEd[static_cast<size_t>(i)];
    const Element& b = m_pEd[static_cast<size_t>(j)];
    const int typeA = a.pEntity->GetEntityType(), typeB = b.pEntity->GetEntityType();
    // An image is both planar and a placement: against a face or another image it is compared as a
    // plane, against a component or group by its box.
    if (IsNnsPlanar(a.pEntity) && IsNnsPlanar(b.pEntity))
        return ComparePlanar(a, b);
    if (typeA == KVR_Face && (typeB == KVR_ComponentInstance || typeB == KVR_Group))
        return CompareFaceInstance(a, b, false);
    if ((typeA == KVR_ComponentInstance || typeA == KVR_Group) && typeB == KVR_Face)
        return CompareFaceInstance(b, a, true);
    if (IsNnsPlacement(a.pEntity) && IsNnsPlacement(b.pEntity))
        return CompareInstances(a, b);
    return 0;
}

bool CSimpleNNSSort::CompareDepth(const Element& a, const Element& b)
{
    if (a.screen.GetMax(2) != b.screen.GetMax(2))
        return a.screen.GetMax(2) < b.screen.GetMax(2);
    return a.screen.GetMin(2) < b.screen.GetMin(2);
}

void CSimpleNNSSort::Draw(IModelView* pView)
{
    if (pView == nullptr || pView->IsDrawAborted())
        return;
    std::stable_sort(m_pEd.begin(), m_pEd.end(), CompareDepth);
    const double tol = g_lengthTolerance;
    auto overlap = [](double lowA, double highA, double lowB, double highB)
    { return std::max(0.0, std::min(highA, highB) - std::max(lowA, lowB)); };
    const int count = static_cast<int>(m_pEd.size());
    // Settles the order from the back: once i goes down, no later step touches the positions above
    // it.
    for (int i = count - 1; i >= 1; --i)
    {
        bool bRestart = true;
        bool bMoved = true;
        while (bMoved)
        {
            bMoved = false;
            // After a move the element that stood at i is at i - 1 and has just been compared with
            // the one now at i, so the scan starts below it. With i = 4 and j = 1, A B C D E
            // becomes A C D E B, and B is next compared with D.
            for (int j = bRestart ? i - 1 : i - 2; j >= 0; --j)
            {
                if (pView->IsDrawAborted())
                    return;
                const Element& ei = m_pEd[static_cast<size_t>(i)];
                const Element& ej = m_pEd[static_cast<size_t>(j)];
                // Elements not yet moved are still in order of far depth, so when j ends before i
                // begins, the unmoved ones below it do too. A moved j stands out of that order and
                // cannot end the scan.
                if (!ej.bSwapped && ei.screen.GetMin(2) > ej.screen.GetMax(2))
                    break;
                if (overlap(ei.screen.GetMin(0), ei.screen.GetMax(0), ej.screen.GetMin(0),
                            ej.screen.GetMax(0)) < tol ||
                    overlap(ei.screen.GetMin(1), ei.screen.GetMax(1), ej.screen.GetMin(1),
                            ej.screen.GetMax(1)) < tol)
                    continue;
                int rv = Compare(i, j);
                if (rv == 1 || rv == 0)
                    continue;
                if (rv != -1)
                {
                    AfxAssertFailedLine(__FILE__, __LINE__, "rv == -1");
                    rv = -1;
                }
                if (m_pEd[static_cast<size_t>(j)].bSwapped)
                    continue;
                // j goes behind i; it can move only once, so cycles end.
                Element moved = m_pEd[static_cast<size_t>(j)];
                std::move(m_pEd.begin() + j + 1, m_pEd.begin() + i + 1, m_pEd.begin() + j);
                moved.bSwapped = true;
                m_pEd[static_cast<size_t>(i)] = moved;
                bRestart = false;
                bMoved = true;
                break;
            }
        }
    }
    for (int k = count - 1; k >= 0; --k)
    {
        if (pView->IsDrawAborted())
            return;
        m_pEd[static_cast<size_t>(k)].pEntity->Draw(pView);
    }
}

// ---- the sorter

CTransparencySorter::~CTransparencySorter() = default;

// Must succeed before Add and Draw have any effect. Kind 1 sorts by box centres, kind 2 by pairs;
// capacity is the most elements the sorter will take.
bool CTransparencySorter::Init(int kind, int capacity, IModelView* pView)
{
    KV_ASSERT(pView);
    if (pView == nullptr)
        return false;
    if (kind == 1)
        m_pImpl = std::make_unique<CBboxCenterSort>(pView, capacity);
    else if (kind == 2)
        m_pImpl = std::make_unique<CSimpleNNSSort>(pView, capacity);
    else
        KV_ASSERT(0);
    return m_pImpl != nullptr;
}

void CTransparencySorter::Add(CFace* pFace, CComponentInstance* pInstance)
{
    if (m_pImpl != nullptr)
        m_pImpl->Add(pFace, pInstance);
}

void CTransparencySorter::Draw(IModelView* pView)
{
    if (m_pImpl != nullptr)
        m_pImpl->Draw(pView);
}
