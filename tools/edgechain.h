// CEdgeChain: a run of connected model edges in walking order, the working object of offset-type
// edits and of the stretch helper. It answers questions about the run (closed or open, its vertices,
// collinear stretches, the edge nearest a point) and computes its offset: the polyline at a distance
// beside the edges within the chain's plane, drawn as feedback, made into new edges that carry the
// chain's curves along, or used to move such edges when the distance changes.
//
// Each edge is passed from its start to its end vertex or the other way; it is "reversed" when the
// chain passes it from end to start. A positive offset lies on the left of an edge's chain direction
// seen from the side the plane normal points to (normal x direction). The chain never owns edges,
// vertices or curves.
#pragma once

#include <vector>

#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/ray3d.h"
#include "geometry/vector3d.h"
#include "model/topology/enumtopology.h"

class CEdge;
class CEntity;
class CEntitySet;
class CLoop;
class CVertex;
class ISketchView;

class CEdgeChain
{
public:
    // maxEdge: the fixed capacity of the edge array; 0 lets InitFromLoop and InitFromEdgeSet size it.
    explicit CEdgeChain(int maxEdge = 0);
    CEdgeChain(const CEdgeChain& other);
    CEdgeChain& operator=(const CEdgeChain& other);
    virtual ~CEdgeChain();

    // Drops the array: no edges, no capacity, neither valid nor planar.
    void Clear();

    // ---- building
    // Grows the run at its insertion point, or starts a new head at the front when the edge does not
    // connect there; answers whether every two consecutive edges share a vertex. False and unchanged
    // on a full array.
    bool AddEdge(CEdge* pEdge);
    // An empty chain only. False for an empty loop, and (chain cleared) when a fixed capacity is too
    // small for the loop.
    bool InitFromLoop(CLoop* pLoop);
    // An empty chain only. The set's edges ordered into a walk; false (chain cleared) for a non-edge,
    // a set that cannot be walked edge to edge, or a fixed capacity too small for the set.
    bool InitFromEdgeSet(CEntitySet* pSet);
    void UpdatePlane();
    // Fits the plane of the vertices; false (plane untouched) for fewer than three vertices, no fit or
    // a vertex off the fitted plane.
    bool ComputePlane(tavrel::geometry::CPlane& plane) const;

    // ---- queries
    int GetNumEdges() const { return m_numEdge; }
    // The vertex count of the walk: one per edge for a closed chain, one more for an open one, none
    // for an empty chain.
    int GetNumVertices() const;
    // Null (with the failed assertion reported) for an index out of range.
    CEdge* GetEdge(int index, bool& bReversed) const;
    CVertex* GetVertex(int index) const;
    bool IsClosed() const;
    bool IsValid() const { return m_valid; }
    bool IsPlanar() const { return m_planar; }
    const tavrel::geometry::CPlane& GetPlane() const { return m_plane; }
    bool HasSameEndVertices(const CEdgeChain& other) const;
    // The vertex when exactly one of its edges is in the set, else null; it does not look at the chain.
    CVertex* GetEndVertexInSet(CVertex* pVertex, const CEntitySet* pSet) const;
    tavrel::geometry::CRay3d GetEdgeRay(const CEdge* pEdge, bool bReversed) const;
    bool AreEdgesCollinear(int first, int last, tavrel::geometry::CRay3d& line) const;
    bool AreAllEdgesCollinear(tavrel::geometry::CRay3d& line) const;
    // The distance from the point to the edge's infinite line, positive on the left side.
    double GetSignedDistanceToEdge(const tavrel::geometry::CPoint3d& point, int index) const;
    // The index of the edge nearest to the point projected into the chain's plane, -1 when the chain
    // is invalid, not planar or empty. With a view, edges are clipped by its active section planes
    // first. Ties go to the earlier edge.
    int FindClosestEdge(const tavrel::geometry::CPoint3d& point, tavrel::geometry::CPoint3d& closest,
                        ISketchView* pView) const;
    // A new enumerator at vertex 0; the caller deletes it. It must not outlive the chain.
    CEnumVertex* EnumVertices() const;
    // Fetches every edge so that a broken chain reports itself; changes nothing.
    void VerifyEdges() const;

    // ---- orientation
    void Reverse();
    void OrientNormalAwayFrom(const tavrel::geometry::CVector3d& v);

    // ---- offsets
    tavrel::geometry::CPoint3d GetOffsetPoint(const tavrel::geometry::CRay3d& ray, double distance) const;
    tavrel::geometry::CRay3d GetOffsetRay(const tavrel::geometry::CRay3d& ray, double distance) const;
    // The offset polyline: one point per edge for a closed chain, one more for an open one (none for
    // an empty chain).
    int GetOffsetPoints(double distance, std::vector<tavrel::geometry::CPoint3d>& points) const;
    // False (a and b untouched) when there is no such segment.
    bool GetOffsetSegment(int index, double distance, tavrel::geometry::CPoint3d& a,
                          tavrel::geometry::CPoint3d& b) const;
    // New vertices and edges along the offset polyline, with the chain's materials and curves carried
    // over; they go into no container: the caller places them. Answers the polyline's point count.
    int CreateOffsetEdges(double distance, std::vector<CEdge*>& newEdges) const;
    // Moves edges made by CreateOffsetEdges to a new distance (recorded for undo).
    void UpdateOffsetEdges(const std::vector<CEntity*>& offsetEdges, double distance) const;
    void DrawOffset(double distance, ISketchView* pView) const;

protected:
    // Reorders the array into a walk over the set's edges; false (array dropped) when there is none.
    bool OrderEdges(const CEntitySet* pSet);

private:
    // Takes the edge array of another chain as a copy of its own capacity.
    void CopyFrom(const CEdgeChain& other);
    // Makes room for n edges where the chain has no array; false when a fixed array is too small.
    bool ReserveFor(int n);
    // The chain-order start and end vertices of edge index.
    CVertex* GetChainStart(int index) const;
    CVertex* GetChainEnd(int index) const;

    CEdge** m_edges;
    int m_maxEdge;
    int m_numEdge;
    int m_insertAfter;
    bool m_valid;
    bool m_planar;
    tavrel::geometry::CPlane m_plane;
};

// The vertices of a chain in walking order, read live from the chain.
class CEnumVertexEdgeChain : public CEnumVertex
{
public:
    explicit CEnumVertexEdgeChain(const CEdgeChain* pChain) : m_pChain(pChain) {}
    void Reset() override { m_index = 0; }
    bool Next(CVertex*& out) override;

private:
    const CEdgeChain* m_pChain;
    int m_index = 0;
};
