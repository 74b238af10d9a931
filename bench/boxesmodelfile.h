// The boxes models of the user-level figures: a field of closed boxes standing close on the plane
// z = 0, each of six quads (its bottom too), of heights that vary from box to box, so that seen at a
// slant the taller boxes hide the faces behind them. Saved by the program's own writer.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ustring.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "model/components/component.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"

namespace kvbench
{

// A box's footprint and the gap to its neighbours, in the model's units; a box every unit.
constexpr double kBoxSide = 0.8;
// The heights cycle through these many steps of half a unit above one unit.
constexpr int kBoxHeightSteps = 5;
// The field of about 100,000 faces (16,728 boxes) in the grids' proportions.
constexpr int kBoxesColumns = 164;
constexpr int kBoxesRows = 102;

inline double BoxHeight(int column, int row)
{
    return 1.0 + 0.5 * ((column * 7 + row * 13) % kBoxHeightSteps);
}

// Answers whether the file was written: columns x rows boxes, 6 faces each; in the render mode given
// (-1: the template's).
inline bool WriteBoxesModel(const std::string& path, const CCamera& camera, int columns, int rows,
                            int renderMode = -1)
{
    using tavrel::geometry::CPlane;
    using tavrel::geometry::CPoint3d;
    auto* pModel = new CKorvantaModel(true);
    CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(pModel);
    {
        CUndoSuspend suspend(true);
        CComponent* pRoot = pModel->GetRootComponent();
        // Corners 0-3 the bottom counter-clockwise seen from above, 4-7 the top above them; each face
        // counter-clockwise seen from outside the box.
        constexpr int kFaces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                      {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
            {
                const double x = column, y = row, h = BoxHeight(column, row);
                const CPoint3d corners[8] = {
                    {x, y, 0}, {x + kBoxSide, y, 0}, {x + kBoxSide, y + kBoxSide, 0}, {x, y + kBoxSide, 0},
                    {x, y, h}, {x + kBoxSide, y, h}, {x + kBoxSide, y + kBoxSide, h}, {x, y + kBoxSide, h}};
                CVertex* vertices[8];
                for (int i = 0; i < 8; ++i)
                    vertices[i] = new CVertex(corners[i]);
                std::map<std::pair<int, int>, CEdge*> edges;
                auto edge = [&](int a, int b)
                {
                    CEdge*& pEdge = edges[{std::min(a, b), std::max(a, b)}];
                    if (pEdge == nullptr)
                        pRoot->AddElement(pEdge = new CEdge(vertices[a], vertices[b], false));
                    return pEdge;
                };
                for (const auto& face : kFaces)
                {
                    CEdge* ring[4];
                    for (int i = 0; i < 4; ++i)
                        ring[i] = edge(face[i], face[(i + 1) % 4]);
                    pRoot->AddElement(
                        new CFace(4, ring, CPlane(corners[face[0]], corners[face[1]], corners[face[2]])));
                }
            }
        pModel->SetCamera(camera);
        if (renderMode >= 0)
            pModel->GetRenderingOptions()->SetRenderMode(renderMode);
    }
    const bool bSaved = pModel->SaveFile(ustring(path).c_str());
    CKorvantaModel::SetActiveModel(pPrevious);
    pModel->Release();
    return bSaved;
}

} // namespace kvbench
