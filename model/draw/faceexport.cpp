// A face handed to an exporter: triangulated by the GLU tessellator with the openings of glued
// instances, delivered as one polyface mesh with its colour and layer.
#include "model/draw/faceexport.h"

#include <cstdint>

#include "geometry/lineutils.h"
#include "geometry/tolerance.h"
#include "model/topology/face.h"
#include "viewapi/igeometryexportsink.h"

using namespace tavrel::geometry;

CFaceDwgOutput::CFaceDwgOutput(IGeometryExportSink* pSink, CFace* pFace)
    : CFaceTesselator(pFace), m_pSink(pSink), m_fill(0), m_bEdgeFlag(false), m_faceCount(0),
      m_pLayer(nullptr), m_cornerFlags{false, false, false}
{
    if (pFace != nullptr)
    {
        m_color = pFace->GetColor(pSink);
        m_pLayer = pFace->GetLayer();
    }
}

CFaceDwgOutput::~CFaceDwgOutput() = default;

void CFaceDwgOutput::Begin(GLenum)
{
    // Vertex takes its input in threes, so this relies on separate triangles and not strips or
    // fans. GLU sends only those when an edge flag callback is registered.
    m_points.clear();
    m_indices.clear();
    m_fill = 0;
    m_faceCount = 0;
}

void CFaceDwgOutput::EdgeFlag(GLboolean flag)
{
    m_bEdgeFlag = flag != 0;
}

int CFaceDwgOutput::IndexOf(const CPoint3d& point)
{
    // Indices start at 1, which leaves 0 free to mean failure and lets the sign carry the edge
    // flag. Corners within the length tolerance share the first point found.
    for (size_t i = 0; i < m_points.size(); ++i)
        if (m_points[i].IsEqual(point, g_lengthTolerance))
            return static_cast<int>(i) + 1;
    // Indices are 16-bit: a face with more distinct points than that cannot be addressed.
    if (m_points.size() >= static_cast<size_t>(INT16_MAX))
        return 0;
    m_points.push_back(point);
    return static_cast<int>(m_points.size());
}

void CFaceDwgOutput::Vertex(const double* pRecord)
{
    m_corners[m_fill] = CPoint3d(pRecord[0], pRecord[1], pRecord[2]);
    m_cornerFlags[m_fill] = m_bEdgeFlag;
    if (++m_fill < 3)
        return;
    // Reset before the tests below, so that a dropped triangle does not shift the corners of the
    // next one.
    m_fill = 0;
    if (IsPointNearLine(m_corners[1], m_corners[2], m_corners[0], g_lengthTolerance))
        return;
    int indices[3];
    for (int k = 0; k < 3; ++k)
    {
        indices[k] = IndexOf(m_corners[k]);
        // Nothing has been added to m_indices yet, so the list never holds part of a triangle.
        if (indices[k] == 0)
            return;
    }
    // Each triangle is a count and three signed indices; a negative one marks the edge leaving
    // that corner as interior. Corners 1, 2, 3 with only the second flag off give 3, 1, -2, 3.
    m_indices.push_back(3);
    for (int k = 0; k < 3; ++k)
        m_indices.push_back(static_cast<short>(m_cornerFlags[k] ? indices[k] : -indices[k]));
    ++m_faceCount;
}

void CFaceDwgOutput::End()
{
    std::vector<CPoint3d> points = m_points;
    std::vector<short> indices = m_indices;
    if (m_pSink != nullptr)
        m_pSink->AddFaceMesh(points, m_faceCount, indices, &m_color, m_pLayer);
    m_points.clear();
    m_indices.clear();
    m_faceCount = 0;
}

bool CFace::ExportGeometry(IGeometryExportSink& sink)
{
    // Having nothing to export counts as success.
    if (!sink.WantsFaces() || m_loops.IsEmpty())
        return true;
    CFaceDwgOutput output(&sink, this);
    output.Tesselate(nullptr, true, false);
    return true;
}
