// A fixture for tests of planar topology: vertices found again by position, edges by their two
// vertices, faces built from corner lists with holes added, and everything erased at the end.
#pragma once

#include <initializer_list>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "geometry/plane.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "tests/support/modeltesting.h"

namespace kvtest
{

class PlanarTest : public CheckedModelTest
{
public:
    using P = tavrel::geometry::CPoint3d;

    ~PlanarTest() override
    {
        for (CFace* pFace : m_faces)
            pFace->Erase();
        for (auto& entry : m_edges)
            entry.second->Erase();
    }

    CVertex* V(const P& p)
    {
        auto key = std::make_tuple(p.X(), p.Y(), p.Z());
        auto it = m_vertices.find(key);
        if (it != m_vertices.end())
            return it->second;
        auto* pVertex = new CVertex(p);
        m_vertices[key] = pVertex;
        return pVertex;
    }

    CEdge* E(const P& a, const P& b)
    {
        CVertex* pA = V(a);
        CVertex* pB = V(b);
        auto it = m_edges.find(std::minmax(pA, pB));
        if (it != m_edges.end())
            return it->second;
        auto* pEdge = new CEdge(pA, pB, false);
        m_edges[std::minmax(pA, pB)] = pEdge;
        return pEdge;
    }

    // The edges around the closed polygon through the points.
    std::vector<CEdge*> Ring(std::initializer_list<P> points)
    {
        std::vector<P> corners(points);
        std::vector<CEdge*> edges;
        for (size_t i = 0; i < corners.size(); ++i)
            edges.push_back(E(corners[i], corners[(i + 1) % corners.size()]));
        return edges;
    }

    // A face in the plane z = 0 (normal +z unless given), kept for erasing.
    CFace* Face(std::initializer_list<P> points,
                const tavrel::geometry::CPlane& plane = tavrel::geometry::CPlane(0, 0, 1, 0))
    {
        std::vector<CEdge*> edges = Ring(points);
        return Keep(new CFace(static_cast<int>(edges.size()), edges.data(), plane));
    }

    CLoop* Hole(CFace* pFace, std::initializer_list<P> points)
    {
        std::vector<CEdge*> edges = Ring(points);
        auto* pLoop = new CLoop(static_cast<int>(edges.size()), edges.data(),
                                tavrel::geometry::CVector3d(pFace->GetNormal()));
        pFace->AddLoop(pLoop);
        return pLoop;
    }

    CFace* Keep(CFace* pFace)
    {
        if (pFace != nullptr)
            m_faces.insert(pFace);
        return pFace;
    }

    void EraseFace(CFace* pFace)
    {
        m_faces.erase(pFace);
        pFace->Erase();
    }

    // Corners of a loop in ring order from its entry.
    static std::vector<P> Corners(const CLoop* pLoop)
    {
        std::vector<P> corners;
        CEnumVertexLoop vertices(pLoop);
        CVertex* pVertex = nullptr;
        while (vertices.Next(pVertex))
            corners.push_back(pVertex->GetPosition());
        return corners;
    }

    std::map<std::tuple<double, double, double>, CVertex*> m_vertices;
    std::map<std::pair<CVertex*, CVertex*>, CEdge*> m_edges;
    std::set<CFace*> m_faces;
};

} // namespace kvtest
