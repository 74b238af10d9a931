// CPerimeterFinder: the outline a component's geometry cuts in its gluing plane. It copies the edges
// that lie in the plane, builds faces from the copies, merges them into the outermost regions and
// keeps their outer loops. The copies belong to no component and go with the finder.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "model/entity/entityset.h"

class CComponentInstance;
class CEdge;
class CEntity;
class CFace;
class CVertex;
namespace platform::glu
{
class Tessellator;
}
namespace tavrel::geometry
{
class CPlane;
class CPoint3d;
class CTransformation;
} // namespace tavrel::geometry

class CPerimeterFinder
{
public:
    CPerimeterFinder();
    virtual ~CPerimeterFinder();
    CPerimeterFinder(const CPerimeterFinder&) = delete;
    CPerimeterFinder& operator=(const CPerimeterFinder&) = delete;

    // Erases every copy and empties the lists.
    void Clear();
    // The plane is the one through the axes' origin across their z axis.
    void Run(IEntityContainer* pContainer, const tavrel::geometry::CTransformation& axes);

    int CountFaces() const { return static_cast<int>(m_faces.size()); }
    CFace* GetFace(int index) const;
    int CountInstances() const { return static_cast<int>(m_instances.size()); }
    CComponentInstance* GetInstance(int index) const;
    int IndexOfEdge(CEdge* pEdge) const;
    // The container's edge an edge of the finder was copied from; null for another edge.
    CEdge* GetSourceEdge(CEdge* pCopy) const;
    int IndexOfFace(CFace* pFace) const;
    int CountFaceVertices(int face) const;
    // The outer loop's vertices of the face, transformed, one after the other.
    void GetFacePoints(int face, const tavrel::geometry::CTransformation& t,
                       tavrel::geometry::CPoint3d* pOut) const;
    // Passes every face as a contour; answers the point buffer (the caller deletes it after the
    // tessellation), null without faces.
    double* FeedTessellator(platform::glu::Tessellator& tess, const tavrel::geometry::CTransformation& t,
                            bool bReverse) const;

    const std::vector<CEntity*>& GetEdges() const { return m_edges; }

private:
    void Collect(IEntityContainer* pContainer, const tavrel::geometry::CPlane& plane);
    void Compute(const tavrel::geometry::CPlane& plane);
    CEdge* AddEdgeCopy(CEdge* pEdge, std::map<CVertex*, CVertex*>& copies);
    void RemoveDanglingChain(CVertex* pVertex);
    void RemoveEdge(CEdge* pEdge);
    void RemoveFace(CFace* pFace);
    void RemoveUnusedEdges();
    void RemoveNestedFaces();
    void Compact();
    CEdge* EdgeAt(size_t index) const;

    std::vector<CEntity*> m_edges;
    std::vector<CEntity*> m_faces;
    std::vector<CEntity*> m_instances;
    // Each copy's source edge, so that an outline can be found again among the container's edges.
    std::map<CEdge*, CEdge*> m_sources;
};

// The finder's faces as an entity iterator, in stored order.
class CIterateFaces : public IEntityIterator
{
public:
    explicit CIterateFaces(const std::vector<CEntity*>* pFaces) : m_pFaces(pFaces) {}
    void Reset() override { m_index = 0; }
    bool Next(CEntity*& out) override;

private:
    const std::vector<CEntity*>* m_pFaces;
    int m_index = 0;
};
