// CFaceDwgOutput: the face tessellator that collects a face's triangles as one polyface mesh for an
// exporter's sink: shared points in first-use order and, per triangle, 3 and three 1-based point
// indices, an index negated when the edge that starts at that corner is interior.
#pragma once

#include <GL/gl.h>

#include <vector>

#include "foundation/color.h"
#include "geometry/point3d.h"
#include "model/algorithms/facetesselator.h"

class CLayer;
class IGeometryExportSink;

class CFaceDwgOutput : public CFaceTesselator
{
public:
    CFaceDwgOutput(IGeometryExportSink* pSink, CFace* pFace);
    ~CFaceDwgOutput() override;

    void Begin(GLenum type) override;
    void EdgeFlag(GLboolean flag) override;
    void Vertex(const double* pRecord) override;
    void End() override;

private:
    // The 1-based index of the point, appended when new; 0 when the mesh can address no more.
    int IndexOf(const tavrel::geometry::CPoint3d& point);

    IGeometryExportSink* m_pSink;
    int m_fill;
    bool m_bEdgeFlag;
    std::vector<tavrel::geometry::CPoint3d> m_points;
    std::vector<short> m_indices;
    int m_faceCount;
    tavrel::utils::CColor m_color;
    CLayer* m_pLayer;
    tavrel::geometry::CPoint3d m_corners[3];
    bool m_cornerFlags[3];
};
