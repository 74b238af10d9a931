// COctree: the point index that makes coincident points of one operation share one CVertex, kept per
// entity container in a process-wide registry. CEdgeOctree: a region octree of edges over a fixed box
// that answers which edges cross a query box.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/point3d.h"
#include "model/entity/dbtalker.h"

class CEdge;
class CVertex;

class COctreeNode
{
public:
    explicit COctreeNode(CVertex* pItem, COctreeNode* pParent) : m_pItem(pItem), m_pParent(pParent) {}

    CVertex* m_pItem;
    COctreeNode* m_children[8] = {};
    COctreeNode* m_pParent;
};

class COctree : public CDBListener
{
public:
    // Registry keys name containers; pointer-sized so that an address fits whole.
    using Key = std::uintptr_t;

    COctree() = default;
    ~COctree() override;
    COctree(const COctree&) = delete;
    COctree& operator=(const COctree&) = delete;

    // The registered octree of the key, made (and listening to the active undo manager) on first use.
    static COctree* GetInstance(Key key);
    static COctree* GetInstance(const void* pContainer)
    {
        return GetInstance(reinterpret_cast<Key>(pContainer));
    }
    // Deletes every registered octree; the registry is empty afterwards.
    static void DeleteInstances();

    // The vertex within tolerance of the point, or a new vertex there.
    CVertex* FindOrInsert(const tavrel::geometry::CPoint3d& point);
    // The vertex filed within tolerance of the vertex's position, or the vertex itself, now filed.
    CVertex* FindOrInsert(CVertex* pVertex);
    // Empties the vector, appends every filed vertex inside the closed box and answers the count.
    int GetVerticesInBox(const tavrel::geometry::CBoundingBox3d& box, std::vector<CVertex*>& vertices) const;

    // Every node in creation order; users may null an entry to drop it from their later walks.
    std::vector<COctreeNode*>& GetNodes() { return m_nodes; }

    void OnEntityErased(CEntity* pEntity) override;

private:
    COctreeNode* FindNode(COctreeNode* pNode, bool bInsert);
    COctreeNode* Insert(COctreeNode* pParent, int octant);
    void CollectInBox(const COctreeNode* pNode, const tavrel::geometry::CBoundingBox3d& box,
                      std::vector<CVertex*>& vertices) const;
    void Clear();

    COctreeNode* m_pRoot = nullptr;
    std::vector<COctreeNode*> m_nodes;
    tavrel::geometry::CPoint3d m_searchPoint;
    CVertex* m_pSearchItem = nullptr;
    // Vertices this octree made (at a free point or as a replacement); those still without edges
    // go with the octree.
    std::vector<CVertex*> m_madeVertices;
};

class CEdgeOctreeNode
{
public:
    std::vector<CEdge*> m_edges;
    CEdgeOctreeNode* m_children[8] = {};
};

class CEdgeOctree
{
public:
    static constexpr int kMaxDepth = 10;

    CEdgeOctree() = default;
    explicit CEdgeOctree(const tavrel::geometry::CBoundingBox3d& bounds) : m_bounds(bounds) {}
    ~CEdgeOctree() { Clear(); }
    CEdgeOctree(const CEdgeOctree&) = delete;
    CEdgeOctree& operator=(const CEdgeOctree&) = delete;

    // Set before the first insertion and not changed afterwards.
    void SetBounds(const tavrel::geometry::CBoundingBox3d& bounds) { m_bounds = bounds; }
    const tavrel::geometry::CBoundingBox3d& GetBounds() const { return m_bounds; }

    bool Insert(CEdge* pEdge);
    // Adds the filed edges whose segments cross the box; answers the set's size (not emptied first).
    template <class Set> int GetEdgesInBox(const tavrel::geometry::CBoundingBox3d& box, Set& edges) const
    {
        std::vector<CEdge*> found;
        Collect(m_pRoot, m_bounds, box, found);
        edges.insert(found.begin(), found.end());
        return static_cast<int>(edges.size());
    }
    void Clear();
    // The depth at which the edge is filed, -1 when it is not (tests and diagnostics).
    int GetDepthOf(const CEdge* pEdge) const;

private:
    static void Collect(const CEdgeOctreeNode* pNode, const tavrel::geometry::CBoundingBox3d& cell,
                        const tavrel::geometry::CBoundingBox3d& box, std::vector<CEdge*>& found);
    static void DeleteNode(CEdgeOctreeNode* pNode);

    CEdgeOctreeNode* m_pRoot = nullptr;
    tavrel::geometry::CBoundingBox3d m_bounds;
};
