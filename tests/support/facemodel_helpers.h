// A fixture for tests of faces: faces and edges built by corner lists inside the active model's root
// component (so they find the model and go with it), and materials; nothing is recorded for undo.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "geometry/plane.h"
#include "model/components/component.h"
#include "model/materials/material.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"
#include "tests/support/openings_helpers.h"

namespace kvtest
{

class FaceModelTest : public ::ModelTest
{
public:
    using P = tavrel::geometry::CPoint3d;

    void SetUp() override
    {
        ::ModelTest::SetUp();
        // Faces, materials and flags change freely here, outside any undo operation.
        g_bUndoRecording = false;
    }
    void TearDown() override
    {
        // The faces hold references on the materials: they go first, with the model.
        ::ModelTest::TearDown();
        CUndoSuspend suspend(true);
        for (CMaterial* p : m_materials)
            p->Erase();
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
        CUndoSuspend suspend(true);
        auto* pEdge = new CEdge(pA, pB, false);
        m_pModel->GetRootComponent()->AddElement(pEdge);
        m_edges[std::minmax(pA, pB)] = pEdge;
        return pEdge;
    }

    std::vector<CEdge*> Ring(std::initializer_list<P> points)
    {
        std::vector<P> corners(points);
        std::vector<CEdge*> edges;
        for (size_t i = 0; i < corners.size(); ++i)
            edges.push_back(E(corners[i], corners[(i + 1) % corners.size()]));
        return edges;
    }

    // A face with the outer loop through the points; the plane's normal decides its front.
    CFace* Face(std::initializer_list<P> points,
                const tavrel::geometry::CPlane& plane = tavrel::geometry::CPlane(0, 0, 1, 0))
    {
        std::vector<CEdge*> edges = Ring(points);
        CUndoSuspend suspend(true);
        auto* pFace = new CFace(static_cast<int>(edges.size()), edges.data(), plane);
        m_pModel->GetRootComponent()->AddElement(pFace);
        return pFace;
    }

    // The square [x0, x0 + side] x [y0, y0 + side] at height z, facing +z.
    CFace* Square(double x0, double y0, double side, double z = 0.0)
    {
        return Face({{x0, y0, z}, {x0 + side, y0, z}, {x0 + side, y0 + side, z}, {x0, y0 + side, z}},
                    tavrel::geometry::CPlane(0, 0, 1, -z));
    }

    // A window cutting the square [x0, x0 + side]^2 out of the wall it is glued to.
    CComponentInstance* GlueWindow(CFace* pWall, double x0, double side)
    {
        return kvtest::GlueWindow(m_pModel->GetRootComponent(), pWall, x0, side);
    }

    CLoop* Hole(CFace* pFace, std::initializer_list<P> points)
    {
        std::vector<CEdge*> edges = Ring(points);
        auto* pLoop = new CLoop(static_cast<int>(edges.size()), edges.data(),
                                tavrel::geometry::CVector3d(pFace->GetNormal()));
        pFace->AddLoop(pLoop);
        return pLoop;
    }

    CMaterial* Material(tavrel::utils::CColor color, double transparency = 0.0)
    {
        CUndoSuspend suspend(true);
        auto* pMaterial = new CMaterial;
        pMaterial->SetColor(color);
        if (transparency > 0.0)
        {
            pMaterial->SetUseTransparency(true);
            pMaterial->SetTransparency(transparency);
        }
        m_materials.push_back(pMaterial);
        return pMaterial;
    }

    // Before the members that are entities: made outside any undo operation.
    struct NoRecording
    {
        NoRecording() { g_bUndoRecording = false; }
    } m_noRecording;

private:
    std::map<std::tuple<double, double, double>, CVertex*> m_vertices;
    std::map<std::pair<CVertex*, CVertex*>, CEdge*> m_edges;
    std::vector<CMaterial*> m_materials;
};

} // namespace kvtest
