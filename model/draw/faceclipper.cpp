/*
 * Turns a planar face into loops of points that can be clipped, projected, hit-tested and drawn,
 * and slices such a polygon with a plane into stretches along the line where the two planes meet.
 * SetFace loads the points; the other operations work on whatever loops it and earlier clips have
 * left. Points and edges are parallel arrays cut up by the loop ends, and the edge stored with a
 * point is the piece arriving at it from the point before. Loop 0 is treated as the outer boundary
 * and later loops as holes. The slicing class only reads the clipper, keeps its stretches as
 * parameters on one line, and resolves overlaps last.
 */
#include "model/draw/faceclipper.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/cexception.h"
#include "geometry/lineutils.h"
#include "geometry/point2d.h"
#include "geometry/tolerance.h"
#include "model/algorithms/facetesselator.h"
#include "model/components/opening.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "viewapi/isketchview.h"

using namespace tavrel::geometry;

namespace
{

constexpr const char* kClipperSource = "model/faceclipper";

// -1 below, 0 on, +1 above the plane, within the length tolerance.
int SideOf(const CPlane& plane, const CPoint3d& p)
{
    const double value = plane.SignedDistanceTo(p);
    // Distances strictly inside the tolerance count as on the plane, so callers see three states
    // and can treat a grazing vertex differently from a true crossing.
    if (std::fabs(value) < g_lengthTolerance)
        return 0;
    return value > 0.0 ? 1 : -1;
}

// Where the line from p towards q meets the plane; p itself when they are parallel.
CPoint3d IntersectSegmentWithPlane(const CPoint3d& p, const CPoint3d& q, const CPlane& plane)
{
    const double dp = plane.SignedDistanceTo(p);
    const double dq = plane.SignedDistanceTo(q);
    if (std::fabs(dp - dq) <= g_zeroLengthSquared)
        return p;
    // The signed distances give the fraction of the way from p: with dp = 3 and dq = -1, t = 3 /
    // 4, three quarters of the way to q. Ends on opposite sides keep t between 0 and 1.
    const double t = dp / (dp - dq);
    return CPoint3d(p.m_x + t * (q.m_x - p.m_x), p.m_y + t * (q.m_y - p.m_y), p.m_z + t * (q.m_z - p.m_z));
}

void TessBegin(GLenum type)
{
    glBegin(type);
}

void TessVertex(void* pVertex)
{
    glVertex3dv(static_cast<const GLdouble*>(pVertex));
}

void TessEnd()
{
    glEnd();
}

// Registered only so that the tessellator hands out independent triangles.
void TessEdgeFlag(GLboolean, void*) {}

// GLU calls this where contours cross or points merge and a vertex is needed that the input lacks.
// Only the position is used, laid out as three doubles like the input vertices, so TessVertex can
// read both kinds. The array goes into the list passed as polygon data, which keeps ownership.
void TessCombine(GLdouble position[3], void* [4], GLfloat[4], void** ppOut, void* pData)
{
    *ppOut = nullptr;
    if (pData == nullptr)
        return;
    auto* pVertex = new double[3]{position[0], position[1], position[2]};
    static_cast<std::vector<double*>*>(pData)->push_back(pVertex);
    *ppOut = pVertex;
}

template <typename F> _GLUfuncptr TessCallback(F function)
{
    return reinterpret_cast<_GLUfuncptr>(function);
}

} // namespace

CFaceClipper::CFaceClipper() : m_bConvex(false) {}

CFaceClipper::CFaceClipper(CFace* pFace, IModelView* pView, bool bOuterOnly) : m_bConvex(false)
{
    SetFace(pFace, pView, bOuterOnly);
}

// Vertices made by TessCombine pile up over all the draws of this object and are released here,
// well after GLU has finished with their addresses.
CFaceClipper::~CFaceClipper()
{
    for (double* pVertex : m_tessVertices)
        delete[] pVertex;
}

// The origin and the two axes are derived from the plane and serve ContainsPoint as its 2D frame.
// Changing the plane through this method keeps the three in step.
void CFaceClipper::SetPlane(const CPlane& plane)
{
    m_plane = plane;
    m_origin = plane.GetPoint();
    GetPerpendicularAxes(CVector3d(plane.GetNormal()), m_xAxis, m_yAxis);
}

// A null face leaves the lists empty, which Draw and ContainsPoint take as nothing to do, while
// the plane and the convex flag keep their former values.
void CFaceClipper::SetFace(CFace* pFace, IModelView* pView, bool bOuterOnly)
{
    m_points.clear();
    m_edges.clear();
    m_loopEnds.clear();
    if (pFace == nullptr)
        return;
    SetPlane(pFace->GetPlane());
    const int nLoops = bOuterOnly ? std::min(1, pFace->CountLoops()) : pFace->CountLoops();
    // The test uses the face's full loop count, not nLoops: a face with holes counts as not convex
    // even when only its outer loop is loaded, and is then tessellated.
    m_bConvex = pFace->CountLoops() == 1 && pFace->GetLoop(0) != nullptr && pFace->GetLoop(0)->IsConvex();
    size_t total = 0;
    for (int i = 0; i < nLoops; ++i)
        if (CLoop* pLoop = pFace->GetLoop(i); pLoop != nullptr)
            total += static_cast<size_t>(pLoop->CountEdges());
    m_points.reserve(total);
    m_edges.reserve(total);
    m_loopEnds.reserve(static_cast<size_t>(nLoops));
    const CTransformation identity;
    for (int i = 0; i < nLoops; ++i)
        AddLoop(identity, pFace->GetLoop(i), true, false);
    if (bOuterOnly)
        return;
    // The openings glued instances cut into the face: holes without model edges of the face.
    std::unique_ptr<CEnumOpeningLoopFace> openings(
        EnumOpeningLoops(pFace, dynamic_cast<ISketchView*>(pView)));
    COpeningLoop* pOpening = nullptr;
    bool bAny = false;
    while (openings != nullptr && openings->Next(pOpening))
    {
        if (pOpening == nullptr)
            continue;
        AddLoop(pOpening->GetTransformation(), pOpening->GetLoop(), false, pOpening->GetFlip());
        bAny = true;
    }
    // An opening makes a hole, which the single glBegin path in Draw cannot leave out, so even a
    // convex face must go through the tessellator from here on.
    if (bAny)
        m_bConvex = false;
}

// Appends one loop, transformed by t. Loops of fewer than three uses add nothing. Without
// bWithEdges the points carry null edges, so later steps do not take an opening's outline for
// edges of the face.
void CFaceClipper::AddLoop(const CTransformation& t, CLoop* pLoop, bool bWithEdges, bool bReverse)
{
    if (pLoop == nullptr || pLoop->GetFirstEdgeUse() == nullptr)
        return;
    std::vector<CEdgeUse*> uses;
    CEdgeUse* pFirst = pLoop->GetFirstEdgeUse();
    CEdgeUse* pUse = pFirst;
    const int count = pLoop->CountEdges();
    // The walk is bounded by the edge count because the uses may form a ring; a null link ends it
    // early.
    for (int k = 0; k < count && pUse != nullptr; ++k, pUse = pUse->GetNext())
        uses.push_back(pUse);
    if (uses.size() < 3)
        return;
    const int first = static_cast<int>(m_points.size());
    const size_t n = uses.size();
    for (size_t k = 0; k < n; ++k)
    {
        // Walking backwards, the piece arriving at a point is the use that leaves it.
        CEdgeUse* pArriving = bReverse ? uses[n - 1 - k] : uses[(k + n - 1) % n];
        // With four uses, the forward walk begins at the end of use 3, which is where use 0
        // starts. The backward walk begins at the start of use 3, then the start of use 2, and so
        // on. Either way the stored edge joins the point to the one stored before it.
        CVertex* pVertex = bReverse ? pArriving->GetStart() : pArriving->GetEnd();
        if (pVertex == nullptr)
            continue;
        AddPoint(t * pVertex->GetPosition(), bWithEdges ? pArriving->GetEdge() : nullptr);
    }
    CloseLoop(first);
}

void CFaceClipper::AddPoint(const CPoint3d& point, CEdge* pEdge)
{
    m_points.push_back(point);
    m_edges.push_back(pEdge);
}

// Seals the points added since first as a loop. One or two points enclose no area, so they are
// taken back from both arrays and no loop is recorded; the loops after it then move down by one
// index.
void CFaceClipper::CloseLoop(int first)
{
    const int count = static_cast<int>(m_points.size()) - first;
    if (count <= 0)
        return;
    if (count < 3)
    {
        m_points.resize(static_cast<size_t>(first));
        m_edges.resize(static_cast<size_t>(first));
        return;
    }
    // The stored end is exclusive, and it is also where the next loop starts.
    m_loopEnds.push_back(static_cast<int>(m_points.size()));
}

int CFaceClipper::GetLoopPointCount(int loop) const
{
    if (loop < 0 || loop >= GetLoopCount())
        return 0;
    return m_loopEnds[static_cast<size_t>(loop)] - LoopStart(loop);
}

const CPoint3d& CFaceClipper::GetPoint(int loop, int index) const
{
    return m_points[static_cast<size_t>(LoopStart(loop) + index)];
}

CEdge* CFaceClipper::GetEdge(int loop, int index) const
{
    if (m_points.size() != m_edges.size())
    {
        AfxAssertFailedLine(kClipperSource, __LINE__, "m_points.size() == m_edges.size()");
        return nullptr;
    }
    return m_edges[static_cast<size_t>(LoopStart(loop) + index)];
}

// Point 0 is reached from the last point of its loop, as loops are closed without repeating a
// point. The indices are not checked, so the loop must exist and index must lie below its point
// count.
CEdge* CFaceClipper::GetEdgePoints(int loop, int index, CPoint3d& previous, CPoint3d& point) const
{
    const int count = GetLoopPointCount(loop);
    point = GetPoint(loop, index);
    previous = GetPoint(loop, index == 0 ? count - 1 : index - 1);
    return GetEdge(loop, index);
}

// Keeps the part of each loop above the plane, walking its sides and adding a point at each
// crossing. The square (0,0), (4,0), (4,4), (0,4) cut at x = 1 with the normal along +x becomes
// (1,0), (4,0), (4,4), (1,4). The point (1,0) gets a null edge because the side arriving there is
// the cut itself. pCut reports true crossings only, not a vertex that merely touches the plane.
bool CFaceClipper::ClipToPlane(const CPlane& plane, bool* pCut)
{
    std::vector<CPoint3d> oldPoints;
    std::vector<CEdge*> oldEdges;
    std::vector<int> oldEnds;
    oldPoints.swap(m_points);
    oldEdges.swap(m_edges);
    oldEnds.swap(m_loopEnds);
    m_points.reserve(oldPoints.size() + 4);
    m_edges.reserve(oldPoints.size() + 4);
    bool bCut = false;
    int start = 0;
    for (size_t loop = 0; loop < oldEnds.size(); ++loop)
    {
        const int end = oldEnds[loop];
        if (end - start < 1)
        {
            start = end;
            continue;
        }
        // Starting from the loop's last point lets the closing side be handled like any other.
        CPoint3d prev = oldPoints[static_cast<size_t>(end - 1)];
        int s = SideOf(plane, prev);
        const int first = static_cast<int>(m_points.size());
        bool bKeptAbove = false;
        for (int k = start; k < end; ++k)
        {
            const CPoint3d& cur = oldPoints[static_cast<size_t>(k)];
            CEdge* pEdge = oldEdges[static_cast<size_t>(k)];
            // A repeated point is skipped without moving prev, so a run of tiny steps is measured
            // from the last point that counted.
            if (cur.IsEqual(prev, g_lengthTolerance))
                continue;
            const int c = SideOf(plane, cur);
            if (c == 0)
            {
                // Arriving from below, the piece runs along the cut.
                AddPoint(cur, s == -1 ? nullptr : pEdge);
            }
            else if (c < 0)
            {
                if (s == 1)
                {
                    AddPoint(IntersectSegmentWithPlane(prev, cur, plane), pEdge);
                    bCut = true;
                }
            }
            else
            {
                if (s == -1)
                {
                    AddPoint(IntersectSegmentWithPlane(prev, cur, plane), nullptr);
                    bCut = true;
                }
                AddPoint(cur, pEdge);
                bKeptAbove = true;
            }
            s = c;
            prev = cur;
        }
        CloseLoop(first);
        // An outer loop with no point strictly above the plane has no area left, even if some
        // points lie on the plane. Holes are not looked at then, and the lists no longer hold the
        // former polygon. A hole that is clipped away is simply dropped by CloseLoop.
        if (loop == 0 && (m_points.empty() || !bKeptAbove))
        {
            if (pCut != nullptr)
                *pCut = bCut;
            return false;
        }
        start = end;
    }
    if (pCut != nullptr)
        *pCut = bCut;
    return !m_points.empty();
}

// Both planes are checked before any point moves. A target plane along the direction has no single
// intersection, and a face seen edge-on would collapse to a line.
bool CFaceClipper::ProjectAlong(const CUnitVector3d& direction, const CPlane& plane)
{
    const CUnitVector3d n = plane.GetNormal();
    if (std::fabs(n.Dot(CVector3d(direction))) <= g_lengthTolerance ||
        std::fabs(m_plane.GetNormal().Dot(CVector3d(direction))) <= g_lengthTolerance)
        return false;
    for (CPoint3d& p : m_points)
    {
        CPoint3d image;
        if (!plane.Intersect(p, direction, image))
            return false;
        p = image;
    }
    // The image keeps the face's sense, so its winding and normal still agree.
    SetPlane(CPlane(plane.GetPoint(), n.Dot(CVector3d(m_plane.GetNormal())) >= 0.0 ? n : -n));
    return true;
}

// Not const: the plane is oriented first and stays so, which also changes the normal a later Draw
// uses. The distance of the point from the plane is not tested.
bool CFaceClipper::ContainsPoint(const CPoint3d& point)
{
    if (m_points.empty())
        return false;
    CPlane oriented = m_plane;
    oriented.Orient();
    SetPlane(oriented);
    auto toPlane = [this](const CPoint3d& p)
    {
        const CVector3d v = p - m_origin;
        return CPoint2d(v.Dot(CVector3d(m_xAxis)), v.Dot(CVector3d(m_yAxis)));
    };
    const CPoint2d target = toPlane(point);
    std::vector<CPoint2d> polygon;
    for (int loop = 0; loop < GetLoopCount(); ++loop)
    {
        polygon.clear();
        for (int k = 0; k < GetLoopPointCount(loop); ++k)
            polygon.push_back(toPlane(GetPoint(loop, k)));
        const int status = ClassifyPointInPolygon(target, polygon.data(), static_cast<int>(polygon.size()));
        // The point must be strictly inside the outer loop and strictly outside each hole, so any
        // other status, such as lying on a border, rejects it.
        if (loop == 0 ? status != kPointInside : status != kPointOutside)
            return false;
    }
    return true;
}

void CFaceClipper::Draw(bool bReverse)
{
    if (m_loopEnds.empty())
        return;
    CUnitVector3d normal = m_plane.GetNormal();
    if (bReverse)
        normal = -normal;
    // The flag stays valid after ClipToPlane and ProjectAlong, since a convex loop cut by a plane
    // or projected along a direction remains convex. It also implies a single loop, so drawing
    // loop 0 is enough.
    if (!m_bConvex)
    {
        Tessellate(bReverse, normal);
        return;
    }
    const int n = GetLoopPointCount(0);
    if (n < 3)
        return;
    glBegin(n == 3 ? GL_TRIANGLES : n == 4 ? GL_QUADS : GL_POLYGON);
    glNormal3d(normal.m_x, normal.m_y, normal.m_z);
    for (int k = 0; k < n; ++k)
    {
        const CPoint3d& p = GetPoint(0, bReverse ? n - 1 - k : k);
        glVertex3d(p.m_x, p.m_y, p.m_z);
    }
    glEnd();
}

void CFaceClipper::Tessellate(bool bReverse, const CUnitVector3d& normal)
{
    GLUtesselator* pTess = gluNewTess();
    if (pTess == nullptr)
        return;
    gluTessCallback(pTess, GLU_TESS_BEGIN, TessCallback(TessBegin));
    gluTessCallback(pTess, GLU_TESS_VERTEX, TessCallback(TessVertex));
    gluTessCallback(pTess, GLU_TESS_END, TessCallback(TessEnd));
    gluTessCallback(pTess, GLU_TESS_EDGE_FLAG_DATA, TessCallback(TessEdgeFlag));
    gluTessCallback(pTess, GLU_TESS_COMBINE_DATA, TessCallback(TessCombine));
    // Without a normal set, GLU works one out from the points, which is the fallback when this one
    // is not finite.
    if (std::isfinite(normal.m_x) && std::isfinite(normal.m_y) && std::isfinite(normal.m_z))
        gluTessNormal(pTess, normal.m_x, normal.m_y, normal.m_z);
    glNormal3d(normal.m_x, normal.m_y, normal.m_z);
    // Only regions with a positive winding number are filled: the outer loop counts +1, and a hole
    // running the other way brings it to 0. For bReverse the normal and the point order flip
    // together, which keeps these signs.
    gluTessProperty(pTess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_POSITIVE);
    // GLU keeps the addresses until the polygon ends: one stable copy of every point.
    std::vector<double> coords(m_points.size() * 3);
    for (size_t i = 0; i < m_points.size(); ++i)
    {
        coords[3 * i] = m_points[i].m_x;
        coords[3 * i + 1] = m_points[i].m_y;
        coords[3 * i + 2] = m_points[i].m_z;
    }
    if (!HasFiniteCoordinates(coords.data(), m_points.size(), 3))
    {
        gluDeleteTess(pTess);
        return;
    }
    gluTessBeginPolygon(pTess, &m_tessVertices);
    for (int loop = 0; loop < GetLoopCount(); ++loop)
    {
        const int start = LoopStart(loop);
        const int n = GetLoopPointCount(loop);
        gluTessBeginContour(pTess);
        for (int k = 0; k < n; ++k)
        {
            double* pVertex = &coords[3 * static_cast<size_t>(start + (bReverse ? n - 1 - k : k))];
            // The same address serves as coordinates and as vertex data, so TessVertex gets back a
            // pointer to three doubles.
            gluTessVertex(pTess, pVertex, pVertex);
        }
        gluTessEndContour(pTess);
    }
    gluTessEndPolygon(pTess);
    gluDeleteTess(pTess);
}

// ---- segment lists

CFaceSegmentList::CFaceSegmentList()
    : m_crossings(0), m_line(CPoint3d(0.0, 0.0, 0.0), CUnitVector3d(0.0, 0.0, 1.0))
{
    m_segments.reserve(16);
}

// Tells whether a covers b, whichever way each of them runs: {10, 0} contains {2, 5}.
bool CFaceSegmentList::IntervalContains(const Segment& a, const Segment& b)
{
    const double aLow = std::min(a.start, a.end), aHigh = std::max(a.start, a.end);
    const double bLow = std::min(b.start, b.end), bHigh = std::max(b.start, b.end);
    return bLow >= aLow - g_lengthTolerance && bHigh <= aHigh + g_lengthTolerance;
}

// Removes b from a and returns how many pieces remain, 0 to 2, leaving out slivers below the
// tolerance. Pieces keep a's direction and edge: {10, 0} less {3, 5} gives {3, 0} and {10, 5}. A
// single piece is put in first, whichever end it comes from.
int CFaceSegmentList::SubtractInterval(const Segment& a, const Segment& b, Segment& first, Segment& second)
{
    auto isEmpty = [](const Segment& i) { return std::fabs(i.end - i.start) < g_lengthTolerance; };
    if (!IntervalContains(a, b))
        AfxAssertFailedLine(kClipperSource, __LINE__, "Contains(b)");
    if (isEmpty(a))
        AfxAssertFailedLine(kClipperSource, __LINE__, "!IsEmpty()");
    if (isEmpty(b))
        AfxAssertFailedLine(kClipperSource, __LINE__, "!b.IsEmpty()");
    const double aLow = std::min(a.start, a.end), aHigh = std::max(a.start, a.end);
    const double bLow = std::min(b.start, b.end), bHigh = std::max(b.start, b.end);
    const bool bReversed = a.start > a.end;
    auto piece = [&](double low, double high) {
        return bReversed ? Segment{high, low, a.pEdge} : Segment{low, high, a.pEdge};
    };
    int count = 0;
    Segment* out[2] = {&first, &second};
    if (bLow - aLow >= g_lengthTolerance)
        *out[count++] = piece(aLow, bLow);
    if (aHigh - bHigh >= g_lengthTolerance)
        *out[count++] = piece(bHigh, aHigh);
    return count;
}

void CFaceSegmentList::AddSegment(const CPoint3d& p, const CPoint3d& q, bool bReverse, CEdge* pEdge)
{
    if (p.IsEqual(q, g_lengthTolerance))
        return;
    double start = m_line.GetParameter(p);
    double end = m_line.GetParameter(q);
    // A side that crosses the line within the plane's tolerance covers no stretch of it: kept, it
    // would be drawn as a piece without length and cut the chord it lies in at a point.
    if (std::fabs(end - start) < g_lengthTolerance)
        return;
    if (bReverse)
        std::swap(start, end);
    m_segments.push_back(Segment{start, end, pEdge});
}

// Crossings pair up in the order they are met: an even one waits in m_pending, the next closes the
// chord. This relies on each closed loop delivering an even number of them.
void CFaceSegmentList::AddCrossing(const CPoint3d& point, bool bReverse)
{
    if (m_crossings % 2 == 0)
        m_pending = point;
    else
        AddSegment(m_pending, point, bReverse, nullptr);
    ++m_crossings;
}

// A null result does not by itself mean failure, as chords through the interior have no edge. For
// a bad index start and end are left untouched.
CEdge* CFaceSegmentList::GetSegment(int index, CPoint3d& start, CPoint3d& end) const
{
    if (index < 0 || index >= GetSegmentCount())
    {
        KV_ASSERT(index >= 0 && index < GetSegmentCount());
        return nullptr;
    }
    const Segment& segment = m_segments[static_cast<size_t>(index)];
    start = m_line.GetPoint(segment.start);
    end = m_line.GetPoint(segment.end);
    return segment.pEdge;
}

bool CFaceSegmentList::SlicePolygon(const CFaceClipper& polygon, const CPlane& plane)
{
    if (!plane.Intersect(polygon.GetPlane(), m_line))
        return false;
    for (int loop = 0; loop < polygon.GetLoopCount(); ++loop)
    {
        const int n = polygon.GetLoopPointCount(loop);
        int first = 0;
        // The walk needs a starting side, so it begins at a point off the plane. A loop lying
        // wholly in the plane has none and ends the slice.
        while (first < n && SideOf(plane, polygon.GetPoint(loop, first)) == 0)
            ++first;
        if (first == n)
            return false;
        int s = SideOf(plane, polygon.GetPoint(loop, first));
        // Chords are paired from the first crossing met, which depends on the starting side.
        // Reversing when starting below makes a chord run from where the loop leaves the upper
        // side to where it returns, wherever the loop's first point is.
        const bool bReverse = s == -1;
        CPoint3d prev = polygon.GetPoint(loop, first);
        for (int j = 1; j <= n; ++j)
        {
            const int k = (first + j) % n;
            const CPoint3d& cur = polygon.GetPoint(loop, k);
            const int c = SideOf(plane, cur);
            if (c != 0)
            {
                // A crossing is counted when the loop enters or leaves the side strictly above,
                // which keeps the count even. A vertex touching from above counts twice at one
                // spot and AddSegment drops the empty chord; one touching from below counts not at
                // all. A side in the plane with the face above yields both a chord and an edge
                // segment, sorted out by ResolveSegments.
                if (s == 0 && c == 1)
                    AddCrossing(prev, bReverse);
                else if (s == -c)
                    AddCrossing(IntersectSegmentWithPlane(prev, cur, plane), bReverse);
                s = c;
            }
            else
            {
                if (s == 1)
                    AddCrossing(cur, bReverse);
                else if (s == 0)
                    AddSegment(prev, cur, bReverse, polygon.GetEdge(loop, k));
                s = 0;
            }
            prev = cur;
        }
        if (loop == 0 && m_segments.empty())
            return false;
    }
    ResolveSegments();
    return !m_segments.empty();
}

void CFaceSegmentList::ResolveSegments()
{
    // Segments along model edges first, in their order.
    size_t edgeless = 0;
    for (size_t i = 0; i < m_segments.size(); ++i)
        if (m_segments[i].pEdge != nullptr)
            std::swap(m_segments[i], m_segments[edgeless++]);

    // A hole's chord runs against the chord that contains it: exchanging their ends cuts that chord in
    // two around the hole.
    auto increasing = [](const Segment& segment) { return segment.start < segment.end; };
    for (size_t i = edgeless; i < m_segments.size(); ++i)
        for (size_t j = edgeless; j < m_segments.size(); ++j)
        {
            if (j == i || increasing(m_segments[j]) == increasing(m_segments[i]) ||
                !IntervalContains(m_segments[j], m_segments[i]))
                continue;
            // With the outer chord {0, 10} and the hole {6, 4}, the exchange leaves {0, 4} and {6,
            // 10}, both running the outer chord's way.
            std::swap(m_segments[i].end, m_segments[j].end);
            break;
        }

    // A model edge lying in the plane replaces the interior chord along the same stretch.
    for (size_t e = 0; e < edgeless; ++e)
    {
        if (m_segments[e].pEdge == nullptr)
            AfxAssertFailedLine(kClipperSource, __LINE__, "m_segments[i].pEdge != NULL");
        // Copied because push_back below may move the vector's storage while this edge is still
        // being compared.
        const Segment edge = m_segments[e];
        for (size_t i = edgeless; i < m_segments.size();)
        {
            if (!IntervalContains(m_segments[i], edge))
            {
                ++i;
                continue;
            }
            Segment lower{}, upper{};
            const int pieces = SubtractInterval(m_segments[i], edge, lower, upper);
            if (pieces == 0)
            {
                m_segments.erase(m_segments.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            m_segments[i] = lower;
            // The upper piece joins the end of the list and is visited later in this same pass.
            // Having lost the edge's stretch, it passes on unchanged, but a further edge can still
            // split it.
            if (pieces == 2)
                m_segments.push_back(upper);
            ++i;
        }
    }
}
