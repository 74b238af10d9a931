// The generated scene of the view benchmarks: a grid of unit squares standing in the plane y = 0 and
// facing -y, centred on x = 0, its lowest row at z = base; every square its own face, edges shared.
// Besides the model, each face's box, the triangles of all faces and the segments of all edges and of
// the profiles among them (the edges of one face) as x, y, z floats for a bare OpenGL baseline. The view: a
// CSketchView drawing by the model road into a pbuffer.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "model/components/component.h"
#include "model/draw/offscreenglcontext.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "view/sketchview.h"

namespace kvbench
{

// 100 000 faces in a 640 x 480 view.
constexpr int kGridColumns = 400;
constexpr int kGridRows = 250;
constexpr int kGridViewWidth = 640;
constexpr int kGridViewHeight = 480;

struct GridModel
{
    CKorvantaModel* pModel = nullptr;
    std::vector<CFace*> faces;
    std::vector<tavrel::geometry::CBoundingBox3d> boxes;
    std::vector<float> triangles;
    std::vector<float> edgeSegments;
    std::vector<float> profileSegments;
};

// The model becomes the active one; shaded, built without undo.
inline GridModel BuildGridModel(int columns, int rows, double base)
{
    using tavrel::geometry::CPoint3d;
    GridModel g;
    CUndoSuspend noUndo;
    g.pModel = new CKorvantaModel();
    CKorvantaModel::SetActiveModel(g.pModel);
    g.pModel->GetRenderingOptions()->SetRenderMode(2);
    CComponent* pRoot = g.pModel->GetRootComponent();
    std::vector<CVertex*> vertices;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
            vertices.push_back(new CVertex(CPoint3d(c - columns / 2.0, 0.0, base + r)));
    auto vertex = [&](int c, int r) { return vertices[static_cast<size_t>(r * (columns + 1) + c)]; };
    std::map<std::pair<CVertex*, CVertex*>, CEdge*> edges;
    std::vector<CEdge*> edgeOrder;
    auto edge = [&](CVertex* a, CVertex* b)
    {
        auto key = std::minmax(a, b);
        auto it = edges.find(key);
        if (it != edges.end())
            return it->second;
        auto* pEdge = new CEdge(a, b, false);
        pRoot->AddElement(pEdge);
        edgeOrder.push_back(pEdge);
        return edges[key] = pEdge;
    };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            CVertex* corners[4] = {vertex(c, r), vertex(c + 1, r), vertex(c + 1, r + 1), vertex(c, r + 1)};
            CEdge* ring[4];
            for (int i = 0; i < 4; ++i)
                ring[i] = edge(corners[i], corners[(i + 1) % 4]);
            auto* pFace = new CFace(4, ring, tavrel::geometry::CPlane(0, -1, 0, 0));
            pRoot->AddElement(pFace);
            g.faces.push_back(pFace);
            tavrel::geometry::CBoundingBox3d box;
            for (CVertex* pVertex : corners)
                box.Add(pVertex->GetPosition());
            g.boxes.push_back(box);
            for (int i : {0, 1, 2, 0, 2, 3})
            {
                const CPoint3d& p = corners[i]->GetPosition();
                g.triangles.insert(g.triangles.end(), {static_cast<float>(p.m_x), static_cast<float>(p.m_y),
                                                       static_cast<float>(p.m_z)});
            }
        }
    for (CEdge* pEdge : edgeOrder)
    {
        const bool bProfile = pEdge->CountEdgeUses() < 2;
        for (const CVertex* pVertex : {pEdge->GetStart(), pEdge->GetEnd()})
        {
            const CPoint3d& p = pVertex->GetPosition();
            const float xyz[3] = {static_cast<float>(p.m_x), static_cast<float>(p.m_y),
                                  static_cast<float>(p.m_z)};
            g.edgeSegments.insert(g.edgeSegments.end(), xyz, xyz + 3);
            if (bProfile)
                g.profileSegments.insert(g.profileSegments.end(), xyz, xyz + 3);
        }
    }
    return g;
}

class GridView : public CSketchView
{
public:
    void Invalidate(bool) override {}
    bool UsesSceneGraph() override { return false; }
};

// The model in a pbuffer view looking from the eye at the target through 35 degrees; bReady tells
// whether an off-screen context could be made.
inline std::unique_ptr<GridView> MakeGridView(CKorvantaModel* pModel, const tavrel::geometry::CPoint3d& eye,
                                              const tavrel::geometry::CPoint3d& target, bool& bReady)
{
    auto pView = std::make_unique<GridView>();
    IGLContext* pContext =
        CreateOffscreenGLContext(0, 0, false, kGridViewWidth, kGridViewHeight, 24, 8, 0, 0, 0);
    bReady = pContext != nullptr;
    pView->SetGLContext(pContext);
    pView->OnSize(kGridViewWidth, kGridViewHeight);
    pView->SetModel(pModel);
    CViewDefinition* pDefinition = pView->GetViewDefinition();
    pDefinition->SetEyeTargetUp(eye, target, tavrel::geometry::CVector3d(0, 0, 1));
    pDefinition->SetPerspective(true);
    pDefinition->SetFOV(35.0);
    return pView;
}

} // namespace kvbench
