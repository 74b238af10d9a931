// CVertex: a point of the boundary representation and the edges that start or end there. A vertex
// is not a drawing element and lives as long as some edge uses it; the edge list is rebuilt by the
// edges themselves when a model is read.
#pragma once

#include <vector>

#include "geometry/point3d.h"
#include "model/entity/entityinherit.h"
#include "model/entity/simplearray.h"
#include "model/topology/enumtopology.h"

class CComponent;
class CEntitySet;
class CEntityIterator;

namespace tavrel::geometry
{
class CPlane;
class CUnitVector3d;
class CVector3d;
} // namespace tavrel::geometry

class CVertex : public CEntityInherit<CEntity, CVertex, KVR_Vertex>
{
    DECLARE_SERIAL(CVertex)
    friend CEntityInherit;

public:
    // A vertex of a model's solids meets three or four edges: those are kept in the vertex itself.
    using CEdgeArray = CShortArray<CEdge*, 4>;

    CVertex();
    explicit CVertex(const tavrel::geometry::CPoint3d& position);
    CVertex& operator=(const CVertex&) = delete;
    ~CVertex() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    void Transform(const tavrel::geometry::CTransformation& transform) override;
    CEntity* GetParent() const override;

    const tavrel::geometry::CPoint3d& GetPosition() const { return m_position; }
    void SetPosition(const tavrel::geometry::CPoint3d& position);

    int CountEdges() const;
    bool HasEdges() const;
    CEdge* GetEdge(int index) const;
    bool HasEdge(CEdge* pEdge) const;
    bool IsFirstEdge(CEdge* pEdge) const;
    CEdge* GetOtherEdge(CEdge* pEdge) const;
    CEdge* FindEdgeTo(CVertex* pOther) const;
    bool HasFace(CFace* pFace) const;
    CEdgeUse* FindEdgeUseInLoop(CLoop* pLoop) const;
    CEdgeUse* FindEdgeUseInFace(CFace* pFace) const;
    // True when exactly two edges belong to a curve and both to the same one.
    bool FindCurveEdgePair(CEdge*& rpFirst, CEdge*& rpSecond) const;
    const CEdgeArray& GetEdges() const { return m_edges; }

    CEnumEdge* EnumEdges() const;
    CEnumFace* EnumFaces() const;
    int CountFaces() const;
    CEnumLoop* EnumLoops() const;
    int CountLoops() const;

    // With bSplitCurve, a curve passing through this vertex is split first: a third edge meets it.
    void AddEdge(CEdge* pEdge, bool bSplitCurve);
    void RemoveEdge(CEdge* pEdge, bool bJoinArcs);
    void Merge(CVertex* pOther);
    // Erases a vertex without edges; joins two collinear edges when asked (the owner is passed on to
    // the join). True when it went away.
    bool Dissolve(CComponent* pOwner, bool bJoinCollinear);
    bool EraseIfUnused(CComponent* pOwner, bool bMergeCollinear) { return Dissolve(pOwner, bMergeCollinear); }
    void ReleaseEdgeCurves();
    bool GetPerpendicularEdgeDirection(const tavrel::geometry::CVector3d& vector,
                                       tavrel::geometry::CUnitVector3d* pDirection) const;

protected:
    // The undo snapshot.
    CVertex(const CVertex& other);

private:
    // Two arcs of one circle that now meet end to end here become one arc curve.
    void JoinArcsAt();

private:
    void SwapOwn(CVertex& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    tavrel::geometry::CPoint3d m_position;
    CEdgeArray m_edges;
};

// The edge count of a vertex that may be NULL.
inline int CountVertexEdges(const CVertex* pVertex)
{
    return pVertex != nullptr ? pVertex->CountEdges() : 0;
}

class CEnumEdgeArray : public CEnumEdge
{
public:
    explicit CEnumEdgeArray(const CVertex::CEdgeArray* pEdges) : m_pEdges(pEdges) {}
    void Reset() override { m_index = 0; }
    bool Next(CEdge*& out) override;

private:
    const CVertex::CEdgeArray* m_pEdges;
    int m_index = 0;
};

class CEnumVertexSet : public CEnumVertex
{
public:
    explicit CEnumVertexSet(const CEntitySet* pSet);
    ~CEnumVertexSet() override;
    void Reset() override;
    bool Next(CVertex*& out) override;

private:
    CEntityIterator* m_pIterator;
};

// The distinct faces (loops) around a vertex, gathered when the enumerator is made.
class CEnumFaceVertex : public CEnumFace
{
public:
    explicit CEnumFaceVertex(const CVertex* pVertex);
    void Reset() override { m_index = 0; }
    bool Next(CFace*& out) override;
    int GetCount() const { return static_cast<int>(m_faces.size()); }

private:
    std::vector<CFace*> m_faces;
    size_t m_index = 0;
};

class CEnumLoopVertex : public CEnumLoop
{
public:
    explicit CEnumLoopVertex(const CVertex* pVertex);
    void Reset() override { m_index = 0; }
    bool Next(CLoop*& out) override;
    int GetCount() const { return static_cast<int>(m_loops.size()); }

private:
    std::vector<CLoop*> m_loops;
    size_t m_index = 0;
};

// 0 all on the plane; 1 fewer than three independent points; 2 no plane; 3 a point off the plane.
int FitPlaneToVertices(CEnumVertex* pEnum, tavrel::geometry::CPlane& plane);
