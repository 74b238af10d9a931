// The fixture of the geometry-editing tests: a fresh active model with one undo operation open around
// each test, and loose edges and faces built in its root component over vertices shared by position.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "model/components/component.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"

namespace kvtest
{

// Vertices are shared by exact position and edges are looked up before they are made, so two faces
// built over the same pair of corners meet at one edge instead of lying on two coincident ones.
class GeometryEditTest : public ::ModelTest
{
protected:
    using P = tavrel::geometry::CPoint3d;

    void SetUp() override
    {
        ::ModelTest::SetUp();
        // The operation is opened on the model of the base fixture, so the base set-up has to run
        // first.
        m_pModel->GetUndoManager()->StartOperation(20001);
    }
    void TearDown() override
    {
        // A test may have closed the operation itself. Only one that is still open is committed,
        // and before the base fixture takes the model down.
        if (m_pModel->GetUndoManager()->GetCurrentOperation() != nullptr)
            m_pModel->GetUndoManager()->CommitOperation(3, true);
        ::ModelTest::TearDown();
    }

    CComponent* Root() const { return m_pModel->GetRootComponent(); }

    // The vertex at the position that these helpers made, or a new one.
    CVertex* V(const P& p)
    {
        // The key compares coordinates exactly: (1, 0, 0) and (1, 0.0004, 0) are two vertices
        // here, although the tools under test treat them as one.
        const auto key = std::make_tuple(p.m_x, p.m_y, p.m_z);
        auto it = m_vertices.find(key);
        if (it != m_vertices.end())
            return it->second;
        // The new vertex is not added to the root component here; it comes in with the edge that
        // uses it.
        return m_vertices[key] = new CVertex(p);
    }
    CEdge* E(const P& a, const P& b)
    {
        CVertex* pA = V(a);
        CVertex* pB = V(b);
        if (CEdge* pEdge = pA->FindEdgeTo(pB))
            return pEdge;
        return static_cast<CEdge*>(Root()->AddEntity(new CEdge(pA, pB, false)));
    }
    std::vector<CEdge*> Ring(const std::vector<P>& corners)
    {
        std::vector<CEdge*> edges;
        // The modulo closes the ring: with four corners the last edge runs from corner 3 back to
        // corner 0.
        for (size_t i = 0; i < corners.size(); ++i)
            edges.push_back(E(corners[i], corners[(i + 1) % corners.size()]));
        return edges;
    }
    CFace* Face(const std::vector<P>& corners)
    {
        std::vector<CEdge*> edges = Ring(corners);
        tavrel::geometry::CPlane plane;
        // The plane comes from the corners in their given order. The edges are already in the root
        // component when the face is built over them.
        plane.FitToPoints(static_cast<int>(corners.size()), corners.data());
        auto* pFace = new CFace(static_cast<int>(edges.size()), edges.data(), plane);
        pFace->ComputePlane(nullptr, true);
        return static_cast<CFace*>(Root()->AddEntity(pFace));
    }
    CLoop* Hole(CFace* pFace, const std::vector<P>& corners)
    {
        std::vector<CEdge*> edges = Ring(corners);
        // The loop takes the normal of the face that receives it; the corners are not checked
        // against that face's plane.
        auto* pLoop = new CLoop(static_cast<int>(edges.size()), edges.data(),
                                tavrel::geometry::CVector3d(pFace->GetNormal()));
        pFace->AddLoop(pLoop);
        return pLoop;
    }

    template <class T> std::vector<T*> Elements() const
    {
        // The result is a snapshot, so a caller can go on changing the model while it holds the
        // list. Objects of classes derived from T are included as well.
        std::vector<T*> out;
        for (CDrawingElement* pElement : Root()->GetElements())
            if (auto* p = dynamic_cast<T*>(pElement))
                out.push_back(p);
        return out;
    }
    int CountEdges() const { return static_cast<int>(Elements<CEdge>().size()); }
    int CountFaces() const { return static_cast<int>(Elements<CFace>().size()); }

    // Every use of every loop of every face ends where the next one starts.
    static bool LoopsHoldTogether(CFace* pFace)
    {
        for (int i = 0; i < pFace->CountLoops(); ++i)
        {
            CEdgeUse* pFirst = pFace->GetLoop(i)->GetFirstEdgeUse();
            if (pFirst == nullptr)
                return false;
            CEdgeUse* pUse = pFirst;
            int guard = 0;
            do
            {
                // Besides joining end to start, each use must name the loop it was reached from,
                // which catches uses left behind by a rebuilt loop.
                if (pUse->GetEnd() != pUse->GetNext()->GetStart() || pUse->GetLoop() != pFace->GetLoop(i))
                    return false;
                pUse = pUse->GetNext();
            } while (pUse != pFirst && ++guard < 10000);
        }
        return true;
    }

private:
    // Keyed by the position at creation. A vertex that a tool has moved is still found under its
    // old coordinates.
    std::map<std::tuple<double, double, double>, CVertex*> m_vertices;
};

} // namespace kvtest
