// The generated model file of the model window's benchmarks: a grid of unit quads in the plane z = 0,
// every quad its own face, edges shared, saved by the program's own writer with the camera given.
// Besides the file, the triangles of its faces (two a quad, x y z floats) and the segments of its edges
// and of its profiles (the border's edges; two ends each) for bare OpenGL baselines.
#pragma once

#include <cstddef>
#include <string>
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

// 400 x 250: 100,000 faces.
constexpr int kModelColumns = 400;
constexpr int kModelRows = 250;
// Its edges, rows along x and columns along y, and of those its profiles: the border's, each of one face.
constexpr size_t kModelEdges = static_cast<size_t>(kModelColumns) * (kModelRows + 1) +
                               static_cast<size_t>(kModelColumns + 1) * kModelRows;
constexpr size_t kModelProfiles = 2 * static_cast<size_t>(kModelColumns + kModelRows);

// The triangles of the grid's faces, two a quad, x y z each.
inline void GridTriangles(std::vector<float>& positions, int columns = kModelColumns, int rows = kModelRows)
{
    positions.clear();
    positions.reserve(static_cast<size_t>(columns) * rows * 18);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            const float corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
            for (const auto& c : corners)
            {
                positions.push_back(static_cast<float>(x) + c[0]);
                positions.push_back(static_cast<float>(y) + c[1]);
                positions.push_back(0.0f);
            }
        }
}

// The segments of the grid's edges, one per edge as the file holds them (rows along x, then columns
// along y), two ends of x y z each.
inline void GridEdgeSegments(std::vector<float>& positions)
{
    positions.clear();
    positions.reserve(kModelEdges * 6);
    auto segment = [&](int x0, int y0, int x1, int y1)
    {
        for (const float v : {static_cast<float>(x0), static_cast<float>(y0), 0.0f, static_cast<float>(x1),
                              static_cast<float>(y1), 0.0f})
            positions.push_back(v);
    };
    for (int y = 0; y <= kModelRows; ++y)
        for (int x = 0; x < kModelColumns; ++x)
            segment(x, y, x + 1, y);
    for (int y = 0; y < kModelRows; ++y)
        for (int x = 0; x <= kModelColumns; ++x)
            segment(x, y, x, y + 1);
}

// The segments of the edges along the grid's border, each of one face: the rows at its two ends along
// x, then the columns at its two sides along y.
inline void GridProfileSegments(std::vector<float>& positions)
{
    positions.clear();
    auto segment = [&](int x0, int y0, int x1, int y1)
    {
        for (const float v : {static_cast<float>(x0), static_cast<float>(y0), 0.0f, static_cast<float>(x1),
                              static_cast<float>(y1), 0.0f})
            positions.push_back(v);
    };
    for (int y : {0, kModelRows})
        for (int x = 0; x < kModelColumns; ++x)
            segment(x, y, x + 1, y);
    for (int x : {0, kModelColumns})
        for (int y = 0; y < kModelRows; ++y)
            segment(x, y, x, y + 1);
}

// Answers whether the file was written. Other sizes than the benchmarks' grid and a render mode other
// than the template's (-1 keeps it) are for the user-level figures' models.
inline bool WriteGridModel(const std::string& path, const CCamera& camera, std::vector<float>& positions,
                           int columns = kModelColumns, int rows = kModelRows, int renderMode = -1)
{
    using tavrel::geometry::CPlane;
    using tavrel::geometry::CPoint3d;
    GridTriangles(positions, columns, rows);
    auto* pModel = new CKorvantaModel(true);
    CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(pModel);
    {
        CUndoSuspend suspend(true);
        CComponent* pRoot = pModel->GetRootComponent();
        std::vector<CVertex*> vertices(static_cast<size_t>(columns + 1) * (rows + 1));
        for (int y = 0; y <= rows; ++y)
            for (int x = 0; x <= columns; ++x)
                vertices[static_cast<size_t>(y) * (columns + 1) + x] = new CVertex(CPoint3d(x, y, 0));
        auto vertex = [&](int x, int y) { return vertices[static_cast<size_t>(y) * (columns + 1) + x]; };
        std::vector<CEdge*> horizontal(static_cast<size_t>(columns) * (rows + 1));
        std::vector<CEdge*> vertical(static_cast<size_t>(columns + 1) * rows);
        for (int y = 0; y <= rows; ++y)
            for (int x = 0; x < columns; ++x)
                pRoot->AddElement(horizontal[static_cast<size_t>(y) * columns + x] =
                                      new CEdge(vertex(x, y), vertex(x + 1, y), false));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x <= columns; ++x)
                pRoot->AddElement(vertical[static_cast<size_t>(y) * (columns + 1) + x] =
                                      new CEdge(vertex(x, y), vertex(x, y + 1), false));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
            {
                CEdge* ring[4] = {horizontal[static_cast<size_t>(y) * columns + x],
                                  vertical[static_cast<size_t>(y) * (columns + 1) + x + 1],
                                  horizontal[static_cast<size_t>(y + 1) * columns + x],
                                  vertical[static_cast<size_t>(y) * (columns + 1) + x]};
                pRoot->AddElement(new CFace(4, ring, CPlane(0, 0, 1, 0)));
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
