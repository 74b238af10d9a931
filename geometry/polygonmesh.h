#pragma once

#include <cstdint>
#include <vector>

#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"

namespace tavrel::geometry
{

class CTransformation;

// An indexed mesh: distinct points referred to by 1-based index, with optional per-point values and
// normals. Polygons are numbered from 1; the sign of a vertex index marks the vertex for producers and
// is ignored by look-ups.
class CPolygonMesh
{
public:
    enum EContent
    {
        kValues1 = 1,
        kValues2 = 2,
        kNormals = 4
    };

    explicit CPolygonMesh(int flags = 0) : m_flags(flags) {}
    virtual ~CPolygonMesh() = default;

    void Reserve(int pointCount, int polygonCount);
    // The index of an equal stored point, or of the newly appended one.
    int AddPoint(const CPoint3d& p);
    int FindPoint(const CPoint3d& p) const;
    // The new polygon's number, or 0 (mesh unchanged) for fewer than 3 or out-of-range indices.
    int AddPolygon(int count, const int* indices);
    int AddPolygon(int count, const CPoint3d* points);

    void SetPointValue1(int i, const CPoint3d& v);
    void SetPointValue2(int i, const CPoint3d& v);
    void SetNormal(int i, const CUnitVector3d& n);
    CPoint3d GetPointValue1(int i) const;
    CPoint3d GetPointValue2(int i) const;
    CUnitVector3d GetNormal(int i) const;

    int GetFlags() const { return m_flags; }
    int CountPoints() const { return static_cast<int>(m_points.size()); }
    int CountPolygons() const { return static_cast<int>(m_polygonStarts.size()); }
    // The caller passes valid 1-based numbers.
    const CPoint3d& GetPoint(int i) const;
    int GetPolygonVertexIndex(int p, int v) const;
    const CPoint3d& GetPolygonVertex(int p, int v) const;
    int CountPolygonVertices(int p) const;

    void Transform(const CTransformation& T);

    std::vector<CPoint3d> m_points;
    int m_flags;
    std::vector<CPoint3d> m_values1;
    std::vector<CPoint3d> m_values2;
    std::vector<CUnitVector3d> m_normals;
    std::vector<std::int32_t> m_polygonStarts;
    std::vector<std::int32_t> m_vertexIndices;
};

} // namespace tavrel::geometry
