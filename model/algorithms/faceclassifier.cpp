/*
 * Reduces questions about a face to point-in-polygon tests on one cached array of 2D points.
 * Update builds the frame and then fills the array in the order the face enumerates its vertices,
 * so readers reach a loop by adding up the edge counts of the loops before it. Comparing two faces
 * feeds the cached points of one classifier straight into the other, which relies on coplanar
 * faces getting the same frame. Loop and face comparisons test both directions, because points
 * that all lie outside a polygon may still surround it. Without a face the status queries return
 * FC_NO_FACE.
 */
#include "model/algorithms/faceclassifier.h"

#include <algorithm>
#include <vector>

#include "foundation/cexception.h"
#include "geometry/lineutils.h"
#include "geometry/plane.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "geometry/vector3d.h"
#include "model/topology/face.h"
#include "model/topology/faceenumerators.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"

using namespace tavrel::geometry;

namespace
{

bool IsOnBoundary(int status)
{
    // The mask is 2 | 4 = 6, so a vertex hit gives 4 & 6 = 4, while FC_PT_OUTSIDE gives 8 & 6 = 0
    // and FC_NO_FACE gives 0.
    return (status & (FC_PT_ON_EDGE | FC_PT_ON_VERTEX)) != 0;
}

// The loop's vertex positions, transformed when asked.
std::vector<CPoint3d> LoopPositions(CLoop* pLoop, const CTransformation* pTransform)
{
    std::vector<CPoint3d> points;
    CEnumVertexLoop vertices(pLoop);
    CVertex* pVertex = nullptr;
    while (vertices.Next(pVertex))
    {
        CPoint3d p = pVertex->GetPosition();
        if (pTransform != nullptr)
            pTransform->Transform(p);
        points.push_back(p);
    }
    return points;
}

bool SamePlane(const CFace* pA, const CFace* pB)
{
    return pA->GetPlane().IsEqual(pB->GetPlane(), false, g_lengthTolerance);
}

} // namespace

CFaceClassifier::CFaceClassifier() : m_pFace(nullptr), m_points(nullptr), m_count(0), m_capacity(0) {}

CFaceClassifier::CFaceClassifier(CFace* pFace) : CFaceClassifier()
{
    SetFace(pFace);
}

CFaceClassifier::~CFaceClassifier()
{
    delete[] m_points;
}

// The face is borrowed, not owned. A null face makes Update return early and leaves older points
// in place; status queries test m_pFace before they use them.
void CFaceClassifier::SetFace(CFace* pFace)
{
    m_pFace = pFace;
    Update();
}

void CFaceClassifier::Update()
{
    if (m_pFace == nullptr)
        return;
    // The frame comes first because Project reads m_origin and both axes.
    ComputeFrame();
    ProjectLoops();
}

void CFaceClassifier::ComputeFrame()
{
    // The canonical orientation gives both sides of one plane the same frame.
    CPlane plane = m_pFace->GetPlane();
    plane.Orient();
    m_origin = plane.GetPoint();
    GetPerpendicularAxes(CVector3d(plane.GetNormal()), m_xAxis, m_yAxis);
}

// Dots the offset from the origin with each axis, so height above the plane is dropped: in a frame
// at the world origin with axes X and Y, (3, 4, 7) becomes (3, 4). Whether a point is on the plane
// is for the caller to check.
CPoint2d CFaceClassifier::Project(const CPoint3d& p) const
{
    CVector3d d = p - m_origin;
    return CPoint2d(d.Dot(CVector3d(m_xAxis)), d.Dot(CVector3d(m_yAxis)));
}

void CFaceClassifier::ProjectLoops()
{
    int n = m_pFace->CountEdges();
    m_count = n;
    // The buffer is reused while it is large enough and replaced when the face has outgrown it.
    if (m_points != nullptr && n > m_capacity)
    {
        delete[] m_points;
        m_points = nullptr;
    }
    if (m_points == nullptr)
    {
        // At least one element is allocated, so a face without edges still has a non-null array
        // for GetLoopPoints to return.
        m_points = new CPoint2d[std::max(n, 1)]();
        m_capacity = n;
    }
    CEnumVertexFace vertices(m_pFace);
    CVertex* pVertex = nullptr;
    int i = 0;
    while (i < n && vertices.Next(pVertex))
    {
        m_points[i] = Project(pVertex->GetPosition());
        m_bounds.Add(m_points[i]);
        ++i;
    }
    // The walk stops at n points, and a shorter walk lowers the count, so m_count covers just the
    // points written.
    m_count = i;
}

int CFaceClassifier::OuterLoopCount() const
{
    CLoop* pOuter = m_pFace != nullptr ? m_pFace->GetOuterLoop() : nullptr;
    // Callers read this many points from the front of m_points, so the outer loop must be the
    // face's first loop. The minimum keeps them within the cache.
    return pOuter != nullptr ? std::min(pOuter->CountEdges(), m_count) : 0;
}

int CFaceClassifier::Classify(const CPoint2d& p, bool outerOnly) const
{
    if (m_pFace == nullptr)
        return FC_NO_FACE;
    if (!m_bounds.Contains(p))
        return FC_PT_OUTSIDE;
    // For a 10 by 10 square with a hole from 4 to 6, (2, 2) is inside the outer loop and outside
    // the hole, so it stays inside; (5, 5) is inside the hole and turns into outside. A point on a
    // hole's border keeps its edge or vertex status.
    int status = FC_PT_OUTSIDE;
    int cursor = 0;
    for (int l = 0; l < m_pFace->CountLoops(); ++l)
    {
        CLoop* pLoop = m_pFace->GetLoop(l);
        int n = pLoop != nullptr ? pLoop->CountEdges() : 0;
        // A face changed since the last Update is classified as far as its cached points go.
        if (pLoop == nullptr || cursor + n > m_count)
            break;
        status = ClassifyPointInPolygon(p, m_points + cursor, n);
        if (pLoop->IsOuter())
        {
            if (status != FC_PT_INSIDE)
                break;
        }
        else if (status == FC_PT_OUTSIDE)
        {
            status = FC_PT_INSIDE;
        }
        else
        {
            if (status == FC_PT_INSIDE)
                status = FC_PT_OUTSIDE;
            break;
        }
        cursor += n;
        if (outerOnly)
            break;
    }
    return status;
}

int CFaceClassifier::ClassifyProjected(const CPoint3d& p) const
{
    return Classify(Project(p), false);
}

// Holes are ignored here: a point in a hole is FC_PT_INSIDE, where ClassifyProjected says
// FC_PT_OUTSIDE.
int CFaceClassifier::ClassifyPoint(const CPoint3d& p) const
{
    if (m_pFace == nullptr)
        return FC_NO_FACE;
    CPoint2d q = Project(p);
    if (!m_bounds.Contains(q))
        return FC_PT_OUTSIDE;
    return ClassifyPointInPolygon(q, m_points, OuterLoopCount());
}

// Finds the loop by identity and returns a pointer into m_points, which a later Update may
// overwrite or free.
const CPoint2d* CFaceClassifier::GetLoopPoints(CLoop* pLoop) const
{
    if (m_pFace == nullptr)
        return nullptr;
    int cursor = 0;
    for (int l = 0; l < m_pFace->CountLoops(); ++l)
    {
        CLoop* pCandidate = m_pFace->GetLoop(l);
        if (pCandidate == pLoop)
            return cursor < m_count || m_count == 0 ? m_points + cursor : nullptr;
        cursor += pCandidate != nullptr ? pCandidate->CountEdges() : 0;
    }
    return nullptr;
}

int CFaceClassifier::ClassifyLoop(CLoop* pLoop, const CTransformation* pTransform) const
{
    if (m_pFace == nullptr || pLoop == nullptr || pLoop->CountEdges() < 1)
        return FC_NO_FACE;
    std::vector<CPoint3d> positions = LoopPositions(pLoop, pTransform);
    // Point statuses are non-zero, so 0 can mean that no point has been classified yet.
    int status = 0;
    for (const CPoint3d& p : positions)
    {
        int s = ClassifyPoint(p);
        if (IsOnBoundary(s))
            return FC_LOOP_CROSSING;
        if (status == 0)
            status = s;
        else if (s != status)
            return FC_LOOP_CROSSING;
    }
    KV_ASSERT(status == FC_PT_INSIDE || status == FC_PT_OUTSIDE);
    std::vector<CPoint2d> polygon;
    polygon.reserve(positions.size());
    for (const CPoint3d& p : positions)
        polygon.push_back(Project(p));
    // The reverse test: if the loop's points are inside the face, the face's points must be
    // outside the loop, and the other way round. A loop that lies wholly beside the face fails
    // this and is reported as FC_LOOP_CROSSING, like one that touches the border.
    int expected = status == FC_PT_INSIDE ? FC_PT_OUTSIDE : FC_PT_INSIDE;
    for (int i = 0; i < m_count; ++i)
    {
        if (ClassifyPointInPolygon(m_points[i], polygon.data(), static_cast<int>(polygon.size())) != expected)
            return FC_LOOP_CROSSING;
    }
    return status == FC_PT_INSIDE ? FC_LOOP_INSIDE : FC_LOOP_AROUND;
}

int CFaceClassifier::ClassifyLoopOf(const CFaceClassifier& other, CLoop* pLoop, bool outerOnly) const
{
    if (m_pFace == nullptr || other.m_pFace == nullptr)
        return FC_NO_FACE;
    // The other classifier's 2D points are used as they are, so both faces must lie in one plane.
    const CPoint2d* points = other.GetLoopPoints(pLoop);
    if (points == nullptr)
        return FC_NO_FACE;
    int n = pLoop->CountEdges();
    // A loop that grew since the other classifier's last update has no cached points for its tail.
    if ((points - other.m_points) + n > other.m_count)
        return FC_NO_FACE;
    CBoundingBox2d bounds;
    int state = 0;
    for (int i = 0; i < n; ++i)
    {
        bounds.Add(points[i]);
        int s = Classify(points[i], outerOnly);
        if (IsOnBoundary(s))
            continue;
        if (state == 0)
            state = s == FC_PT_INSIDE ? FC_LOOP_INSIDE : FC_LOOP_AROUND;
        else if ((state == FC_LOOP_INSIDE) != (s == FC_PT_INSIDE))
            return FC_LOOP_CROSSING;
    }
    // With every point on the border there is nothing to decide by, and the caller gets
    // FC_NO_FACE.
    if (state == 0)
        return FC_NO_FACE;
    if (m_count == 0)
        return state;
    for (int i = 0; i < m_count; ++i)
    {
        // The box test spares the polygon test for distant points. Points on the loop's border
        // contradict neither state.
        int s = bounds.Contains(m_points[i]) ? ClassifyPointInPolygon(m_points[i], points, n) : FC_PT_OUTSIDE;
        if (state == FC_LOOP_INSIDE && s == FC_PT_INSIDE)
            return FC_LOOP_CROSSING;
        if (state == FC_LOOP_AROUND && s == FC_PT_OUTSIDE)
            return FC_LOOP_CROSSING;
    }
    return state;
}

int CFaceClassifier::ClassifyFace(const CFaceClassifier& fc, bool outerOnly) const
{
    if (m_pFace == nullptr || fc.m_pFace == nullptr)
        return FC_NO_FACE;
    if (!SamePlane(m_pFace, fc.m_pFace))
        AfxAssertFailedLine(__FILE__, __LINE__, "m_pFace->GetPlane() == fc.m_pFace->GetPlane()");
    if (!m_bounds.Intersects(fc.m_bounds))
        return FC_FACE_DISJOINT;
    int count1 = outerOnly ? fc.OuterLoopCount() : fc.m_count;
    int count2 = outerOnly ? OuterLoopCount() : m_count;
    // stat1 says where the other face's points lie in this one, stat2 where this face's points lie
    // in the other. With this face 10 by 10 and the other from 4 to 6 within it, stat1 is inside
    // and stat2 outside, which gives FC_FACE_CONTAINS.
    int stat1 = 0;
    for (int i = 0; i < count1; ++i)
    {
        int s = Classify(fc.m_points[i], outerOnly);
        if (IsOnBoundary(s))
            return FC_FACE_TOUCHING;
        if (stat1 == 0)
            stat1 = s;
        else if (s != stat1)
            return FC_FACE_OVERLAPPING;
    }
    KV_ASSERT(stat1 == FC_PT_INSIDE || stat1 == FC_PT_OUTSIDE);
    int stat2 = 0;
    for (int i = 0; i < count2; ++i)
    {
        int s = fc.Classify(m_points[i], outerOnly);
        if (IsOnBoundary(s))
            return FC_FACE_TOUCHING;
        if (stat1 == FC_PT_INSIDE && s == FC_PT_INSIDE)
            return FC_FACE_OVERLAPPING;
        if (stat2 == 0)
            stat2 = s;
        else if (s != stat2)
            return FC_FACE_OVERLAPPING;
    }
    KV_ASSERT(stat2 == FC_PT_INSIDE || stat2 == FC_PT_OUTSIDE);
    if (stat1 == FC_PT_OUTSIDE && stat2 == FC_PT_OUTSIDE)
        return FC_FACE_DISJOINT;
    if (stat1 == FC_PT_OUTSIDE && stat2 == FC_PT_INSIDE)
        return FC_FACE_INSIDE;
    if (stat1 == FC_PT_INSIDE && stat2 == FC_PT_OUTSIDE)
        return FC_FACE_CONTAINS;
    KV_ASSERT(0);
    return FC_FACE_OVERLAPPING;
}

int CFaceClassifier::ClassifyFace(CFace* pOther) const
{
    CFaceClassifier other(pOther);
    return ClassifyFace(other, false);
}

// Border points count as not inside, and so do points in a hole of the outer face. An inner face
// without vertices gives true.
bool IsFaceInsideFace(CFace* pInner, CFace* pOuter)
{
    if (pInner == nullptr || pOuter == nullptr || !SamePlane(pInner, pOuter))
        return false;
    CFaceClassifier classifier(pOuter);
    CEnumVertexFace vertices(pInner);
    CVertex* pVertex = nullptr;
    while (vertices.Next(pVertex))
    {
        if (classifier.ClassifyProjected(pVertex->GetPosition()) != FC_PT_INSIDE)
            return false;
    }
    return true;
}
