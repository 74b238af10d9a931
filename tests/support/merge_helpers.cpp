/*
 * Builds small pieces of topology in the root component of the active model, runs the merge
 * controller over them and reads the result back as lists or as sorted text. Changes fall into an
 * undo operation that SetUp opens, NextOperation swaps for a new one and TearDown commits. Ring
 * supplies the edges for both Polygon and Hole, and the Edge overload that takes vertices is where
 * new edges join the root. Snapshot and Shape walk the same elements and format them through Point
 * and LoopText, the first with ids, the second without.
 */
#include "tests/support/merge_helpers.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "geometry/plane.h"
#include "model/algorithms/mergecontroller.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"

using namespace tavrel::geometry;

void TopologyTest::SetUp()
{
    ::ModelTest::SetUp();
    // The base SetUp has to come first: m_pModel is null until it has made the model.
    m_pModel->GetUndoManager()->StartOperation(20001);
}

void TopologyTest::TearDown()
{
    // A test may have closed its operation itself, so only one still open is committed. This comes
    // before the base TearDown, which deletes the model and its undo manager.
    if (m_pModel->GetUndoManager()->GetCurrentOperation() != nullptr)
        m_pModel->GetUndoManager()->CommitOperation(3, true);
    ::ModelTest::TearDown();
}

void TopologyTest::NextOperation()
{
    m_pModel->GetUndoManager()->CommitOperation(3, true);
    m_pModel->GetUndoManager()->StartOperation(20001);
}

CEdge* TopologyTest::Edge(const CPoint3d& a, const CPoint3d& b)
{
    // The vertices are always new, so two calls that meet at a point leave two separate vertices
    // there. Pass the same CVertex to the other overload to make edges share one.
    return Edge(new CVertex(a), new CVertex(b));
}

CEdge* TopologyTest::Edge(CVertex* pStart, CVertex* pEnd)
{
    return static_cast<CEdge*>(Root()->AddEntity(new CEdge(pStart, pEnd, false)));
}

std::vector<CEdge*> TopologyTest::Ring(const std::vector<CPoint3d>& corners)
{
    std::vector<CVertex*> vertices;
    // One vertex is made for each corner before any edge, so that neighbouring edges share the
    // vertex between them.
    for (const CPoint3d& p : corners)
        vertices.push_back(new CVertex(p));
    std::vector<CEdge*> edges;
    // The modulo closes the ring: four corners give the edges 0-1, 1-2, 2-3 and 3-0, and edge i
    // starts at corner i.
    for (size_t i = 0; i < vertices.size(); ++i)
        edges.push_back(Edge(vertices[i], vertices[(i + 1) % vertices.size()]));
    return edges;
}

CLoop* TopologyTest::Hole(CFace* pFace, const std::vector<CPoint3d>& corners)
{
    std::vector<CEdge*> edges = Ring(corners);
    // The loop runs over edges that Ring has already put in the root, and it takes the face's own
    // normal. Nothing is added to the root for the loop itself.
    auto* pLoop = new CLoop(static_cast<int>(edges.size()), edges.data(), CVector3d(pFace->GetNormal()));
    pFace->AddLoop(pLoop);
    return pLoop;
}

CVertex* TopologyTest::Corner(CFace* pFace, int index)
{
    CEdgeUse* pUse = pFace->GetOuterLoop()->GetFirstEdgeUse();
    // Index 0 is the start of the first use; index 2 follows GetNext twice. The count follows the
    // loop's own order, which need not be that of the corners given to Polygon.
    for (int i = 0; i < index; ++i)
        pUse = pUse->GetNext();
    return pUse->GetStart();
}

CFace* TopologyTest::Polygon(const std::vector<CPoint3d>& corners)
{
    std::vector<CEdge*> edges = Ring(corners);
    CPlane plane;
    plane.FitToPoints(static_cast<int>(corners.size()), corners.data());
    auto* pFace = new CFace(static_cast<int>(edges.size()), edges.data(), plane);
    pFace->ComputePlane(nullptr, true);
    return static_cast<CFace*>(Root()->AddEntity(pFace));
}

bool TopologyTest::Merge(CEntitySet& entities, bool bKeepOutsideFaces, bool bIntersectEdges)
{
    CMergeController controller(Root(), &entities);
    return controller.Merge(false, bKeepOutsideFaces, bIntersectEdges, nullptr);
}

bool TopologyTest::Merge(const std::vector<CEdge*>& edges, bool bKeepOutsideFaces, bool bIntersectEdges)
{
    // The set is local and ends with this call. A test that wants to look at the set after the
    // merge has to use the overload that takes one.
    CEntitySet entities;
    for (CEdge* pEdge : edges)
        entities.Add(pEdge);
    return Merge(entities, bKeepOutsideFaces, bIntersectEdges);
}

int TopologyTest::CountEdges() const
{
    return static_cast<int>(Edges().size());
}

int TopologyTest::CountFaces() const
{
    return static_cast<int>(Faces().size());
}

std::vector<CFace*> TopologyTest::Faces() const
{
    std::vector<CFace*> faces;
    // Only the root's direct elements are looked at, in the root's order. The list is a copy of
    // the pointers taken now, so it does not follow later changes.
    for (CDrawingElement* pElement : Root()->GetElements())
        if (auto* pFace = dynamic_cast<CFace*>(pElement))
            faces.push_back(pFace);
    return faces;
}

std::vector<CEdge*> TopologyTest::Edges() const
{
    std::vector<CEdge*> edges;
    for (CDrawingElement* pElement : Root()->GetElements())
        if (auto* pEdge = dynamic_cast<CEdge*>(pElement))
            edges.push_back(pEdge);
    return edges;
}

CEdge* TopologyTest::FindEdge(const CPoint3d& a, const CPoint3d& b) const
{
    for (CEdge* pEdge : Edges())
    {
        const CPoint3d& s = pEdge->GetStart()->GetPosition();
        const CPoint3d& e = pEdge->GetEnd()->GetPosition();
        // The direction of the edge does not matter, and each end may be off by 1e-6. The first
        // match wins when several edges lie on the same two points.
        if ((s.IsEqual(a, 1e-6) && e.IsEqual(b, 1e-6)) || (s.IsEqual(b, 1e-6) && e.IsEqual(a, 1e-6)))
            return pEdge;
    }
    return nullptr;
}

namespace
{

std::string Point(const CPoint3d& p)
{
    char text[96];
    // Adding 0.0 turns a negative zero into a positive one, so -0.0 and 0.0 both print as 0.0000
    // and compare equal as text.
    std::snprintf(text, sizeof text, "(%.4f %.4f %.4f)", p.m_x + 0.0, p.m_y + 0.0, p.m_z + 0.0);
    return text;
}

std::string LoopText(const CLoop* pLoop, bool bIds)
{
    std::string text;
    std::unique_ptr<CEnumEdgeUse> pUses(pLoop->EnumEdgeUses());
    CEdgeUse* pUse = nullptr;
    std::vector<std::string> corners;
    while (pUses->Next(pUse))
    {
        // With ids, the text follows the uses from wherever the enumeration starts, a minus
        // marking a reversed use: "12+ 15- ". The same ring begun at another use therefore gives
        // another text.
        if (bIds)
            text += std::to_string(pUse->GetEdge()->GetId()) + (pUse->IsReversed() ? "- " : "+ ");
        corners.push_back(Point(pUse->GetStart()->GetPosition()));
    }
    if (!bIds)
    {
        // The same ring whatever use it starts at.
        auto first = std::min_element(corners.begin(), corners.end());
        // The smallest corner, compared as text, moves to the front and the cyclic order stays: C
        // A B becomes A B C. A ring that runs the other way still reads differently.
        std::rotate(corners.begin(), first, corners.end());
        for (const std::string& c : corners)
            text += c;
    }
    return text;
}

} // namespace

std::vector<std::string> TopologyTest::Snapshot() const
{
    std::vector<std::string> lines;
    for (CDrawingElement* pElement : Root()->GetElements())
    {
        if (auto* pEdge = dynamic_cast<CEdge*>(pElement))
        {
            // The vertex ids stand beside the positions, so an edge whose vertex was replaced by
            // another at the same point shows up as a difference.
            lines.push_back(
                "E" + std::to_string(pEdge->GetId()) + " " + std::to_string(pEdge->GetStart()->GetId()) +
                Point(pEdge->GetStart()->GetPosition()) + " " + std::to_string(pEdge->GetEnd()->GetId()) +
                Point(pEdge->GetEnd()->GetPosition()) + (pEdge->IsSoft() ? " soft" : ""));
        }
        else if (auto* pFace = dynamic_cast<CFace*>(pElement))
        {
            std::string line = "F" + std::to_string(pFace->GetId());
            for (int i = 0; i < pFace->CountLoops(); ++i)
                line += " [" + std::to_string(pFace->GetLoop(i)->GetId()) + ": " +
                        LoopText(pFace->GetLoop(i), true) + "]";
            lines.push_back(line);
        }
    }
    // Undo restores the elements, not their order in the component.
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> TopologyTest::Shape() const
{
    std::vector<std::string> lines;
    for (CDrawingElement* pElement : Root()->GetElements())
    {
        if (auto* pEdge = dynamic_cast<CEdge*>(pElement))
        {
            std::string a = Point(pEdge->GetStart()->GetPosition());
            std::string b = Point(pEdge->GetEnd()->GetPosition());
            // The smaller end is written first, so an edge drawn from (1 0 0) to (0 0 0) gives the
            // same line as one drawn the other way.
            lines.push_back("E " + std::min(a, b) + std::max(a, b));
        }
        else if (auto* pFace = dynamic_cast<CFace*>(pElement))
        {
            std::vector<std::string> loops;
            for (int i = 0; i < pFace->CountLoops(); ++i)
                loops.push_back(LoopText(pFace->GetLoop(i), false));
            // The first loop keeps its place and only those after it are sorted, so the order in
            // which holes were added does not count. The face must have at least one loop.
            std::sort(loops.begin() + 1, loops.end());
            // Point takes a position, so the normal is added to the origin to be printed. Faces
            // over the same corners that look opposite ways thus differ.
            std::string line = "F " + Point(CPoint3d(0, 0, 0) + pFace->GetNormal());
            for (const std::string& loop : loops)
                line += " [" + loop + "]";
            lines.push_back(line);
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}
