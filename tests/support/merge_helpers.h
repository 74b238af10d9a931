// Pieces shared by the tests of the merge controller and the face finder: loose edges and faces in
// the active model's root component, inside undo operations, and a snapshot of its topology.
#pragma once

#include <string>
#include <vector>

#include "geometry/point3d.h"
#include "model/components/component.h"
#include "model/entity/entityset.h"
#include "tests/support/model_helpers.h"

class CEdge;
class CFace;
class CLoop;
class CVertex;

class TopologyTest : public ::ModelTest
{
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // Public so that tables of cases can build through the fixture.

    CComponent* Root() const { return m_pModel->GetRootComponent(); }
    // Commits the open operation and starts the next one.
    void NextOperation();
    // An edge over two new vertices, added to the root component.
    CEdge* Edge(const tavrel::geometry::CPoint3d& a, const tavrel::geometry::CPoint3d& b);
    CEdge* Edge(CVertex* pStart, CVertex* pEnd);
    // A closed polygon over shared new vertices and a face on it, all added to the root.
    CFace* Polygon(const std::vector<tavrel::geometry::CPoint3d>& corners);
    // Edges over shared new vertices, closing the polygon, without a face.
    std::vector<CEdge*> Ring(const std::vector<tavrel::geometry::CPoint3d>& corners);
    // A hole in the face from a ring of new edges (no face fills it).
    CLoop* Hole(CFace* pFace, const std::vector<tavrel::geometry::CPoint3d>& corners);
    // The start vertex of the outer loop's use at that position.
    static CVertex* Corner(CFace* pFace, int index);
    // Merge over the entities, as the edge-drawing callers do it (no glue, outside faces as asked).
    bool Merge(CEntitySet& entities, bool bKeepOutsideFaces = false, bool bIntersectEdges = true);
    bool Merge(const std::vector<CEdge*>& edges, bool bKeepOutsideFaces = false, bool bIntersectEdges = true);

    int CountEdges() const;
    int CountFaces() const;
    std::vector<CFace*> Faces() const;
    std::vector<CEdge*> Edges() const;
    CEdge* FindEdge(const tavrel::geometry::CPoint3d& a, const tavrel::geometry::CPoint3d& b) const;

    // Every element with its id, vertices and loops, sorted: equal snapshots mean the same topology
    // with the same objects.
    std::vector<std::string> Snapshot() const;
    // The geometry alone, sorted: equal for the same result reached in any order.
    std::vector<std::string> Shape() const;
};
