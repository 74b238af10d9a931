#include "model/algorithms/octree.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "geometry/tolerance.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"

using namespace tavrel::geometry;

namespace
{

struct CRegistryEntry
{
    COctree* m_pOctree;
    COctree::Key m_key;
    CRegistryEntry* m_pNext;
};

// Newest first; main thread only.
CRegistryEntry* s_pRegistry = nullptr;

double Coord(const CPoint3d& p, int axis)
{
    return axis == 0 ? p.m_x : (axis == 1 ? p.m_y : p.m_z);
}

// Bit 4 x, bit 2 y, bit 1 z: the upper side when the point is at or above the splitting point.
int VertexOctant(const CPoint3d& q, const CPoint3d& p)
{
    return (q.m_x >= p.m_x ? 4 : 0) | (q.m_y >= p.m_y ? 2 : 0) | (q.m_z >= p.m_z ? 1 : 0);
}

// The edge octree puts a coordinate equal to the centre on the lower side.
int CellOctant(const CPoint3d& q, const CPoint3d& c)
{
    return (q.m_x > c.m_x ? 4 : 0) | (q.m_y > c.m_y ? 2 : 0) | (q.m_z > c.m_z ? 1 : 0);
}

CBoundingBox3d ChildCell(const CBoundingBox3d& cell, int octant)
{
    const CPoint3d lo = cell.GetMin();
    const CPoint3d hi = cell.GetMax();
    const CPoint3d c = cell.GetCenter();
    CBoundingBox3d child;
    child.Add(CPoint3d((octant & 4) ? c.m_x : lo.m_x, (octant & 2) ? c.m_y : lo.m_y,
                       (octant & 1) ? c.m_z : lo.m_z));
    child.Add(CPoint3d((octant & 4) ? hi.m_x : c.m_x, (octant & 2) ? hi.m_y : c.m_y,
                       (octant & 1) ? hi.m_z : c.m_z));
    return child;
}

} // namespace

// ---- COctree

COctree::~COctree()
{
    Clear();
}

void COctree::Clear()
{
    if (m_pRoot != nullptr)
    {
        // Items are read only while erasures reach this octree (recording on) or for vertices it made
        // itself, which nobody else owns until they receive edges.
        std::vector<CVertex*> unused;
        if (g_bUndoRecording)
        {
            for (COctreeNode* pNode : m_nodes)
                if (pNode != nullptr && pNode->m_pItem != nullptr && pNode->m_pItem->CountEdges() == 0)
                    unused.push_back(pNode->m_pItem);
        }
        else
        {
            // A set, not a search of the list per node: an octree may hold a whole page's points.
            const std::unordered_set<CVertex*> made(m_madeVertices.begin(), m_madeVertices.end());
            for (COctreeNode* pNode : m_nodes)
            {
                if (pNode == nullptr || pNode->m_pItem == nullptr)
                    continue;
                CVertex* pItem = pNode->m_pItem;
                if (made.count(pItem) != 0 && pItem->CountEdges() == 0)
                    unused.push_back(pItem);
            }
        }
        for (CVertex* pVertex : unused)
            pVertex->Erase();
    }
    m_madeVertices.clear();
    // Nodes are found through the list, the dropped ones through their parents.
    std::vector<COctreeNode*> all;
    if (m_pRoot != nullptr)
        all.push_back(m_pRoot);
    for (size_t i = 0; i < all.size(); ++i)
        for (COctreeNode* pChild : all[i]->m_children)
            if (pChild != nullptr)
                all.push_back(pChild);
    for (COctreeNode* pNode : all)
        delete pNode;
    m_pRoot = nullptr;
    m_nodes.clear();
}

COctree* COctree::GetInstance(Key key)
{
    for (CRegistryEntry* pEntry = s_pRegistry; pEntry != nullptr; pEntry = pEntry->m_pNext)
        if (pEntry->m_key == key)
            return pEntry->m_pOctree;
    auto* pOctree = new COctree;
    s_pRegistry = new CRegistryEntry{pOctree, key, s_pRegistry};
    if (g_pActiveUndoManager != nullptr)
        g_pActiveUndoManager->AddListener(pOctree);
    return pOctree;
}

void COctree::DeleteInstances()
{
    while (CRegistryEntry* pEntry = s_pRegistry)
    {
        s_pRegistry = pEntry->m_pNext;
        if (g_pActiveUndoManager != nullptr)
            g_pActiveUndoManager->RemoveListener(pEntry->m_pOctree);
        delete pEntry->m_pOctree;
        delete pEntry;
    }
}

COctreeNode* COctree::Insert(COctreeNode* pParent, int octant)
{
    if (m_pSearchItem == nullptr)
    {
        m_pSearchItem = new CVertex(m_searchPoint);
        m_madeVertices.push_back(m_pSearchItem);
    }
    auto* pNode = new COctreeNode(m_pSearchItem, pParent);
    if (pParent != nullptr)
        pParent->m_children[octant] = pNode;
    else
        m_pRoot = pNode;
    m_nodes.push_back(pNode);
    return pNode;
}

COctreeNode* COctree::FindNode(COctreeNode* pNode, bool bInsert)
{
    if (pNode == nullptr)
        return nullptr;
    const CPoint3d& p = pNode->m_pItem->GetPosition();
    const CPoint3d& q = m_searchPoint;
    const double tol = g_lengthTolerance;
    const bool nearX = std::fabs(p.m_x - q.m_x) < tol;
    const bool nearY = std::fabs(p.m_y - q.m_y) < tol;
    const bool nearZ = std::fabs(p.m_z - q.m_z) < tol;
    const int o = VertexOctant(q, p);
    if (nearX || nearY || nearZ)
    {
        if (nearX && nearY && nearZ && q.IsEqual(p, tol))
            return pNode;
        // The children across each near splitting plane may hold the point too.
        static const int kX[] = {4};
        static const int kY[] = {2};
        static const int kZ[] = {1};
        static const int kXY[] = {4, 6, 2};
        static const int kXZ[] = {4, 5, 1};
        static const int kYZ[] = {2, 3, 1};
        static const int kXYZ[] = {4, 6, 7, 3, 1, 5, 2};
        const int* flips = nullptr;
        int count = 0;
        auto pick = [&](const int* table, int n)
        {
            flips = table;
            count = n;
        };
        if (nearX && nearY && nearZ)
            pick(kXYZ, 7);
        else if (nearX && nearY)
            pick(kXY, 3);
        else if (nearX && nearZ)
            pick(kXZ, 3);
        else if (nearY && nearZ)
            pick(kYZ, 3);
        else if (nearX)
            pick(kX, 1);
        else if (nearY)
            pick(kY, 1);
        else
            pick(kZ, 1);
        for (int i = 0; i < count; ++i)
            if (COctreeNode* pFound = FindNode(pNode->m_children[o ^ flips[i]], false))
                return pFound;
    }
    if (pNode->m_children[o] != nullptr)
        return FindNode(pNode->m_children[o], bInsert);
    if (!bInsert)
        return nullptr;
    return Insert(pNode, o);
}

CVertex* COctree::FindOrInsert(const CPoint3d& point)
{
    m_searchPoint = point;
    m_pSearchItem = nullptr;
    COctreeNode* pNode = m_pRoot == nullptr ? Insert(nullptr, 0) : FindNode(m_pRoot, true);
    return pNode != nullptr ? pNode->m_pItem : nullptr;
}

CVertex* COctree::FindOrInsert(CVertex* pVertex)
{
    if (pVertex == nullptr)
        return nullptr;
    m_searchPoint = pVertex->GetPosition();
    m_pSearchItem = pVertex;
    COctreeNode* pNode = m_pRoot == nullptr ? Insert(nullptr, 0) : FindNode(m_pRoot, true);
    m_pSearchItem = nullptr;
    return pNode != nullptr ? pNode->m_pItem : nullptr;
}

int COctree::GetVerticesInBox(const CBoundingBox3d& box, std::vector<CVertex*>& vertices) const
{
    vertices.clear();
    if (!box.IsEmpty())
        CollectInBox(m_pRoot, box, vertices);
    return static_cast<int>(vertices.size());
}

void COctree::CollectInBox(const COctreeNode* pNode, const CBoundingBox3d& box,
                           std::vector<CVertex*>& vertices) const
{
    // Depth follows insertion order, so the walk keeps its own stack.
    std::vector<const COctreeNode*> stack;
    if (pNode != nullptr)
        stack.push_back(pNode);
    const CPoint3d lo = box.GetMin();
    const CPoint3d hi = box.GetMax();
    while (!stack.empty())
    {
        const COctreeNode* pCurrent = stack.back();
        stack.pop_back();
        const CPoint3d& p = pCurrent->m_pItem->GetPosition();
        bool inside = true;
        int skipUpper = 0;
        int skipLower = 0;
        static const int kBits[3] = {4, 2, 1};
        for (int axis = 0; axis < 3; ++axis)
        {
            const double v = Coord(p, axis);
            if (v > Coord(hi, axis))
            {
                inside = false;
                skipUpper |= kBits[axis];
            }
            else if (v < Coord(lo, axis))
            {
                inside = false;
                skipLower |= kBits[axis];
            }
        }
        if (inside)
            vertices.push_back(pCurrent->m_pItem);
        for (int i = 7; i >= 0; --i)
        {
            const COctreeNode* pChild = pCurrent->m_children[i];
            if (pChild == nullptr || (i & skipUpper) != 0 || (~i & skipLower) != 0)
                continue;
            stack.push_back(pChild);
        }
    }
}

void COctree::OnEntityErased(CEntity* pEntity)
{
    auto* pVertex = dynamic_cast<CVertex*>(pEntity);
    if (pVertex == nullptr || m_pRoot == nullptr)
        return;
    m_searchPoint = pVertex->GetPosition();
    m_pSearchItem = pVertex;
    COctreeNode* pNode = FindNode(m_pRoot, false);
    m_pSearchItem = nullptr;
    if (pNode == nullptr || pNode->m_pItem != pVertex)
        return;
    // The node keeps its splitting point; later searches there answer the replacement.
    pNode->m_pItem = new CVertex(m_searchPoint);
    m_madeVertices.push_back(pNode->m_pItem);
    std::erase(m_madeVertices, pVertex);
}

// ---- CEdgeOctree

bool CEdgeOctree::Insert(CEdge* pEdge)
{
    if (pEdge == nullptr || pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
        return true;
    const CPoint3d& a = pEdge->GetStart()->GetPosition();
    const CPoint3d& b = pEdge->GetEnd()->GetPosition();
    CBoundingBox3d cell = m_bounds;
    CEdgeOctreeNode** ppNode = &m_pRoot;
    for (int depth = 0;; ++depth)
    {
        if (*ppNode == nullptr)
            *ppNode = new CEdgeOctreeNode;
        const CPoint3d c = cell.GetCenter();
        const int oa = CellOctant(a, c);
        const int ob = CellOctant(b, c);
        if (oa != ob || depth >= kMaxDepth)
        {
            (*ppNode)->m_edges.push_back(pEdge);
            return true;
        }
        cell = ChildCell(cell, oa);
        ppNode = &(*ppNode)->m_children[oa];
    }
}

void CEdgeOctree::Collect(const CEdgeOctreeNode* pNode, const CBoundingBox3d& cell, const CBoundingBox3d& box,
                          std::vector<CEdge*>& found)
{
    if (pNode == nullptr)
        return;
    for (CEdge* pEdge : pNode->m_edges)
    {
        if (pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
            continue;
        if (box.IntersectsSegment(pEdge->GetStart()->GetPosition(), pEdge->GetEnd()->GetPosition()))
            found.push_back(pEdge);
    }
    for (int i = 0; i < 8; ++i)
    {
        if (pNode->m_children[i] == nullptr)
            continue;
        const CBoundingBox3d child = ChildCell(cell, i);
        if (box.Intersects(child))
            Collect(pNode->m_children[i], child, box, found);
    }
}

int CEdgeOctree::GetDepthOf(const CEdge* pEdge) const
{
    std::vector<std::pair<const CEdgeOctreeNode*, int>> stack;
    if (m_pRoot != nullptr)
        stack.emplace_back(m_pRoot, 0);
    while (!stack.empty())
    {
        auto [pNode, depth] = stack.back();
        stack.pop_back();
        if (std::find(pNode->m_edges.begin(), pNode->m_edges.end(), pEdge) != pNode->m_edges.end())
            return depth;
        for (const CEdgeOctreeNode* pChild : pNode->m_children)
            if (pChild != nullptr)
                stack.emplace_back(pChild, depth + 1);
    }
    return -1;
}

void CEdgeOctree::DeleteNode(CEdgeOctreeNode* pNode)
{
    if (pNode == nullptr)
        return;
    for (CEdgeOctreeNode* pChild : pNode->m_children)
        DeleteNode(pChild);
    delete pNode;
}

void CEdgeOctree::Clear()
{
    DeleteNode(m_pRoot);
    m_pRoot = nullptr;
}
