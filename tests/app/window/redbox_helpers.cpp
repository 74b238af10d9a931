/*
 * Builds a six-faced box model in memory, saves it to the given path and reports whether the save
 * succeeded. Faces are described by corner points alone; two maps local to the build turn those
 * points into shared vertices and edges, so neighbouring faces meet on the same objects. The new
 * model is the active one from its creation until after the save, then the earlier one is put
 * back.
 */
#include "tests/app/window/redbox_helpers.h"

#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/color.h"
#include "foundation/ustring.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "model/components/component.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;

namespace
{

CMaterial* AddColour(CComponent* pRoot, const char16_t* name, int r, int g, int b)
{
    auto* pMaterial = new CMaterial;
    pMaterial->SetName(name);
    pMaterial->SetColor(tavrel::utils::CColor(r, g, b, 255));
    pRoot->GetMaterialManager()->AddMaterial(pMaterial);
    return pMaterial;
}

} // namespace

bool WriteRedBox(const std::filesystem::path& path, const RedBoxExtras& extras)
{
    auto* pModel = new CKorvantaModel(true);
    CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(pModel);
    {
        // Lives to the closing brace, so it spans the geometry, the camera and extras.more but has
        // ended when SaveFile runs.
        CUndoSuspend suspend(true);
        CComponent* pRoot = pModel->GetRootComponent();
        CMaterial* pRed = AddColour(pRoot, u"Red", 255, 0, 0);
        CMaterial* pBack = extras.bBlueBack ? AddColour(pRoot, u"Blue", 0, 0, 255) : nullptr;
        std::map<std::tuple<double, double, double>, CVertex*> vertices;
        std::map<std::pair<CVertex*, CVertex*>, CEdge*> edges;
        auto vertex = [&](const CPoint3d& p)
        {
            // Exact comparison of doubles is enough as a key: each coordinate is either 0 or the
            // same s, never a computed neighbour of it.
            CVertex*& pVertex = vertices[{p.m_x, p.m_y, p.m_z}];
            if (pVertex == nullptr)
                pVertex = new CVertex(p);
            return pVertex;
        };
        auto face = [&](std::vector<CPoint3d> corners, const CPlane& plane, CMaterial* pMaterial)
        {
            std::vector<CEdge*> loop;
            for (size_t i = 0; i < corners.size(); ++i)
            {
                CVertex* pA = vertex(corners[i]);
                CVertex* pB = vertex(corners[(i + 1) % corners.size()]);
                // Ordering the two pointers makes the key independent of direction. The front face
                // runs (0,0,0) to (s,0,0) and the bottom face runs it backwards, yet both find one
                // edge: 24 lookups give 12 edges.
                CEdge*& pEdge = edges[{std::min(pA, pB), std::max(pA, pB)}];
                if (pEdge == nullptr)
                {
                    pEdge = new CEdge(pA, pB, false);
                    pRoot->AddEntity(pEdge);
                }
                loop.push_back(pEdge);
            }
            auto* pFace = new CFace(static_cast<int>(loop.size()), loop.data(), plane);
            pRoot->AddEntity(pFace);
            if (pMaterial != nullptr)
                pFace->SetMaterial(pMaterial);
        };
        const double s = kRedBoxSide;
        // Corners run counter-clockwise seen from outside, agreeing with the plane's outward
        // normal. The last plane number is minus the offset along that normal: at y = s, 1 * s - s
        // = 0.
        face({{0, 0, 0}, {s, 0, 0}, {s, 0, s}, {0, 0, s}}, CPlane(0, -1, 0, 0), pRed);
        face({{0, s, 0}, {0, s, s}, {s, s, s}, {s, s, 0}}, CPlane(0, 1, 0, -s), pBack);
        face({{0, 0, 0}, {0, 0, s}, {0, s, s}, {0, s, 0}}, CPlane(-1, 0, 0, 0), nullptr);
        face({{s, 0, 0}, {s, s, 0}, {s, s, s}, {s, 0, s}}, CPlane(1, 0, 0, -s), nullptr);
        face({{0, 0, 0}, {0, s, 0}, {s, s, 0}, {s, 0, 0}}, CPlane(0, 0, -1, 0), nullptr);
        face({{0, 0, s}, {s, 0, s}, {s, s, s}, {0, s, s}}, CPlane(0, 0, 1, -s), nullptr);
        pModel->GetRenderingOptions()->SetDrawHorizon(false);
        pModel->GetRenderingOptions()->SetDrawGround(false);
        CCamera camera(CPoint3d(s / 2, -3.0 * s, s / 2), CPoint3d(s / 2, s / 2, s / 2),
                       CUnitVector3d(0, 0, 1));
        camera.SetPerspective(true);
        pModel->SetCamera(camera);
        if (extras.more)
            extras.more(pModel);
    }
    const bool bSaved = pModel->SaveFile(ustring(path.string()).c_str());
    // Restored before the release, so the active model is never one already let go.
    CKorvantaModel::SetActiveModel(pPrevious);
    pModel->Release();
    return bSaved;
}
