// CFaceClipper: a face turned into a plain polygon, loop after loop (outer first), that section planes
// can cut and that can be drawn and tested without touching the model. Every point remembers the model
// edge of the boundary piece arriving at it (null for pieces cut along a plane), so clipped outlines
// still tell which of their sides are real edges.
#pragma once

#include <vector>

#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/ray3d.h"
#include "geometry/transformation.h"
#include "geometry/unitvector3d.h"

class CEdge;
class CFace;
class CLoop;
class IModelView;

class CFaceClipper
{
public:
    CFaceClipper();
    // SetFace(pFace, pView, bOuterOnly).
    CFaceClipper(CFace* pFace, IModelView* pView, bool bOuterOnly);
    ~CFaceClipper();
    CFaceClipper(const CFaceClipper&) = delete;
    CFaceClipper& operator=(const CFaceClipper&) = delete;

    void SetFace(CFace* pFace, IModelView* pView, bool bOuterOnly);
    // Each point is where the previous use ends, with that use's edge when bWithEdges.
    void AddLoop(const tavrel::geometry::CTransformation& t, CLoop* pLoop, bool bWithEdges, bool bReverse);
    void AddPoint(const tavrel::geometry::CPoint3d& point, CEdge* pEdge);
    // Ends the loop begun at index first; fewer than three points are dropped.
    void CloseLoop(int first);

    int GetLoopCount() const { return static_cast<int>(m_loopEnds.size()); }
    int GetLoopPointCount(int loop) const;
    const tavrel::geometry::CPoint3d& GetPoint(int loop, int index) const;
    CEdge* GetEdge(int loop, int index) const;
    // The piece arriving at the point: from the previous point of its loop (wrapping), and its edge.
    CEdge* GetEdgePoints(int loop, int index, tavrel::geometry::CPoint3d& previous,
                         tavrel::geometry::CPoint3d& point) const;
    int GetPointCount() const { return static_cast<int>(m_points.size()); }
    bool IsConvex() const { return m_bConvex; }
    const tavrel::geometry::CPlane& GetPlane() const { return m_plane; }

    // Keeps the side where the plane's value is positive; false when nothing is left, and then the
    // polygon must not be used. pCut tells whether the plane cut a piece.
    bool ClipToPlane(const tavrel::geometry::CPlane& plane, bool* pCut);
    // Moves every point along the direction onto the plane; false when the direction runs in the
    // target plane, or the polygon's own plane, so that the image would be degenerate.
    bool ProjectAlong(const tavrel::geometry::CUnitVector3d& direction,
                      const tavrel::geometry::CPlane& plane);
    // Inside the outer loop and outside the others; points on a boundary are not inside.
    bool ContainsPoint(const tavrel::geometry::CPoint3d& point);
    // Straight to GL; the caller has no primitive open.
    void Draw(bool bReverse);

private:
    void SetPlane(const tavrel::geometry::CPlane& plane);
    int LoopStart(int loop) const { return loop == 0 ? 0 : m_loopEnds[static_cast<size_t>(loop - 1)]; }
    void Tessellate(bool bReverse, const tavrel::geometry::CUnitVector3d& normal);

    std::vector<tavrel::geometry::CPoint3d> m_points;
    std::vector<int> m_loopEnds;
    std::vector<double*> m_tessVertices;
    std::vector<CEdge*> m_edges;
    bool m_bConvex;
    tavrel::geometry::CPlane m_plane;
    tavrel::geometry::CPoint3d m_origin;
    tavrel::geometry::CUnitVector3d m_xAxis;
    tavrel::geometry::CUnitVector3d m_yAxis;
};

// The pieces of a line in which a plane cuts a face polygon: parameters on the line where the plane
// meets the polygon's plane, each with the model edge it runs along (null inside the face).
class CFaceSegmentList
{
public:
    struct Segment
    {
        double start;
        double end;
        CEdge* pEdge;
    };

    CFaceSegmentList();

    // False when the plane does not cut the polygon (parallel, a loop lying in the plane, no piece).
    bool SlicePolygon(const CFaceClipper& polygon, const tavrel::geometry::CPlane& plane);
    int GetSegmentCount() const { return static_cast<int>(m_segments.size()); }
    // The segment's end points and its edge; null with nothing written out of range.
    CEdge* GetSegment(int index, tavrel::geometry::CPoint3d& start, tavrel::geometry::CPoint3d& end) const;
    const tavrel::geometry::CRay3d& GetLine() const { return m_line; }
    // Unless p and q coincide: the segment from p to q on the line (the other way round with bReverse).
    void AddSegment(const tavrel::geometry::CPoint3d& p, const tavrel::geometry::CPoint3d& q, bool bReverse,
                    CEdge* pEdge);
    // The first of two crossings waits; the second closes an edgeless segment from it.
    void AddCrossing(const tavrel::geometry::CPoint3d& point, bool bReverse);

    // Intervals by two parameters in either order, compared with the length tolerance.
    static bool IntervalContains(const Segment& a, const Segment& b);
    // The parts of a outside b (b within a), 0, 1 or 2 of them, lower first, each oriented like a.
    static int SubtractInterval(const Segment& a, const Segment& b, Segment& first, Segment& second);

private:
    // Turns the raw crossings into the parts of the line inside the face.
    void ResolveSegments();

    tavrel::geometry::CPoint3d m_pending;
    int m_crossings;
    std::vector<Segment> m_segments;
    tavrel::geometry::CRay3d m_line;
};
