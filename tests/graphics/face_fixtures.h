// Faces for the pipeline's geometry tests: corners share vertices and edges by position, every face
// lives in the active model's root component, nothing is recorded for undo.
#pragma once

#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "common/geometry/plane.h"
#include "model/component.h"
#include "model/edge.h"
#include "model/face.h"
#include "model/loop.h"
#include "model/undomanager.h"
#include "model/vertex.h"
#include "tests/model/model_helpers.h"

namespace korvanta::graphics
{

// Vertices are matched by exact coordinates and edges by their pair of vertices, so faces given
// the same corner values become neighbours. The maps last as long as the fixture object, which is
// one test.
class FaceFixture : public ::ModelTest
{
public:
    using P = tavrel::geometry::CPoint3d;

    void SetUp() override
    {
        ::ModelTest::SetUp();
        g_bUndoRecording = false;
    }

    CEdge* E(const P& a, const P& b)
    {
        CVertex* va = V(a);
        CVertex* vb = V(b);
        // minmax orders the two pointers, so a to b and b to a find the same edge; it keeps the
        // direction of the first request.
        auto it = edges_.find(std::minmax(va, vb));
        if (it != edges_.end())
            return it->second;
        CUndoSuspend suspend(true);
        auto* edge = new CEdge(va, vb, false);
        m_pModel->GetRootComponent()->AddElement(edge);
        edges_[std::minmax(va, vb)] = edge;
        return edge;
    }

    // The outer loop through the corners; the plane comes from the first three.
    CFace* Face(const std::vector<P>& corners)
    {
        // The modulo closes the ring: four corners give the edges 0-1, 1-2, 2-3 and 3-0.
        std::vector<CEdge*> ring;
        for (size_t i = 0; i < corners.size(); ++i)
            ring.push_back(E(corners[i], corners[(i + 1) % corners.size()]));
        CUndoSuspend suspend(true);
        // Needs at least three corners, the first three not on one line, since they alone fix the
        // plane.
        auto* face = new CFace(static_cast<int>(ring.size()), ring.data(),
                               tavrel::geometry::CPlane(corners[0], corners[1], corners[2]));
        m_pModel->GetRootComponent()->AddElement(face);
        return face;
    }

    void Hole(CFace* face, const std::vector<P>& corners)
    {
        std::vector<CEdge*> ring;
        for (size_t i = 0; i < corners.size(); ++i)
            ring.push_back(E(corners[i], corners[(i + 1) % corners.size()]));
        // The loop is given the face's own normal, whichever way round the corners run.
        face->AddLoop(new CLoop(static_cast<int>(ring.size()), ring.data(),
                                tavrel::geometry::CVector3d(face->GetNormal())));
    }

private:
    CVertex* V(const P& p)
    {
        // The key compares exactly: 0.1 + 0.2 and 0.3 make two vertices, and faces built from them
        // share no edge there.
        auto key = std::make_tuple(p.m_x, p.m_y, p.m_z);
        auto it = vertices_.find(key);
        if (it != vertices_.end())
            return it->second;
        auto* vertex = new CVertex(p);
        vertices_[key] = vertex;
        return vertex;
    }

    std::map<std::tuple<double, double, double>, CVertex*> vertices_;
    std::map<std::pair<CVertex*, CVertex*>, CEdge*> edges_;
};

} // namespace korvanta::graphics
