/*
 * Builds and reads an indexed polygon mesh whose point and polygon numbers start at 1, so that 0
 * can mean not found or not added. Points within the length tolerance of a stored one are merged
 * as they come in. The polygons share one flat index list with a start offset for each, and a
 * polygon ends where the next one starts. Per-point values and normals sit in separate arrays
 * addressed by 1-based numbers as well.
 */
#include "geometry/polygonmesh.h"

#include <cstdlib>

#include "geometry/plane.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"

namespace tavrel::geometry
{

namespace
{

// The sign of i is ignored. An i of 0 or beyond the size appends at the end, not at position i:
// with two values stored, -2 overwrites the second and 7 adds a third.
template <typename T> void SetOrAppend(std::vector<T>& values, int i, const T& v)
{
    const size_t k = static_cast<size_t>(std::abs(i));
    if (k >= 1 && k <= values.size())
        values[k - 1] = v;
    else
        values.push_back(v);
}

template <typename T> T GetOr(const std::vector<T>& values, int i, const T& fallback)
{
    const size_t k = static_cast<size_t>(std::abs(i));
    return (k >= 1 && k <= values.size()) ? values[k - 1] : fallback;
}

CUnitVector3d ZeroDirection()
{
    CUnitVector3d u;
    u.m_z = 0.0;
    return u;
}

} // namespace

// Points only get capacity, while the value arrays grow at once. Reserve(4, 2) on an empty mesh
// with kNormals leaves CountPoints() at 0 but creates four zero normals, and makes room for six
// vertex indices, three per polygon.
void CPolygonMesh::Reserve(int pointCount, int polygonCount)
{
    if (pointCount > 0)
    {
        const size_t n = static_cast<size_t>(pointCount);
        m_points.reserve(m_points.size() + n);
        // Present per-point arrays get zero entries, so that values can be set by index.
        if (m_flags & kValues1)
            m_values1.resize(m_values1.size() + n, CPoint3d());
        if (m_flags & kValues2)
            m_values2.resize(m_values2.size() + n, CPoint3d());
        if (m_flags & kNormals)
            m_normals.resize(m_normals.size() + n, ZeroDirection());
    }
    if (polygonCount > 0)
    {
        m_polygonStarts.reserve(m_polygonStarts.size() + static_cast<size_t>(polygonCount));
        m_vertexIndices.reserve(m_vertexIndices.size() + 3 * static_cast<size_t>(polygonCount));
    }
}

// A linear scan in which the first stored point within the tolerance wins, so adding points gets
// slower as the mesh grows.
int CPolygonMesh::FindPoint(const CPoint3d& p) const
{
    for (size_t i = 0; i < m_points.size(); ++i)
    {
        if (m_points[i].IsEqual(p, g_lengthTolerance))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

int CPolygonMesh::AddPoint(const CPoint3d& p)
{
    if (const int found = FindPoint(p))
        return found;
    m_points.push_back(p);
    return CountPoints();
}

int CPolygonMesh::AddPolygon(int count, const int* indices)
{
    if (count < 3 || !indices)
        return 0;
    const int N = CountPoints();
    // Every index is checked before anything is stored, so a refused polygon leaves both arrays as
    // they were.
    for (int i = 0; i < count; ++i)
    {
        if (indices[i] == 0 || indices[i] < -N || indices[i] > N)
            return 0;
    }
    // The start has to be taken before the indices go in. After a triangle and a quad the starts
    // are 0 and 3, with seven indices in the list.
    m_polygonStarts.push_back(static_cast<std::int32_t>(m_vertexIndices.size()));
    m_vertexIndices.insert(m_vertexIndices.end(), indices, indices + count);
    return CountPolygons();
}

int CPolygonMesh::AddPolygon(int count, const CPoint3d* points)
{
    if (count < 1 || !points)
        return 0;
    std::vector<int> indices;
    indices.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        indices.push_back(AddPoint(points[i]));
    if (count < 3)
        return 0;
    return AddPolygon(count, indices.data());
}

void CPolygonMesh::SetPointValue1(int i, const CPoint3d& v)
{
    SetOrAppend(m_values1, i, v);
}

void CPolygonMesh::SetPointValue2(int i, const CPoint3d& v)
{
    SetOrAppend(m_values2, i, v);
}

void CPolygonMesh::SetNormal(int i, const CUnitVector3d& n)
{
    SetOrAppend(m_normals, i, n);
}

CPoint3d CPolygonMesh::GetPointValue1(int i) const
{
    return GetOr(m_values1, i, CPoint3d());
}

CPoint3d CPolygonMesh::GetPointValue2(int i) const
{
    return GetOr(m_values2, i, CPoint3d());
}

CUnitVector3d CPolygonMesh::GetNormal(int i) const
{
    if (m_flags == 0)
        return ZeroDirection();
    return GetOr(m_normals, i, ZeroDirection());
}

const CPoint3d& CPolygonMesh::GetPoint(int i) const
{
    return m_points[static_cast<size_t>(std::abs(i)) - 1];
}

int CPolygonMesh::GetPolygonVertexIndex(int p, int v) const
{
    return m_vertexIndices[static_cast<size_t>(m_polygonStarts[static_cast<size_t>(p - 1)] + v - 1)];
}

const CPoint3d& CPolygonMesh::GetPolygonVertex(int p, int v) const
{
    return GetPoint(GetPolygonVertexIndex(p, v));
}

int CPolygonMesh::CountPolygonVertices(int p) const
{
    const size_t index = static_cast<size_t>(p - 1);
    const int start = m_polygonStarts[index];
    // The last polygon has no following start, so the end of the list closes it: with starts 0 and
    // 3 and seven indices, polygon 2 has 7 - 3 = 4 vertices.
    const int end = index + 1 < m_polygonStarts.size() ? m_polygonStarts[index + 1]
                                                       : static_cast<int>(m_vertexIndices.size());
    return end - start;
}

void CPolygonMesh::Transform(const CTransformation& T)
{
    for (CPoint3d& p : m_points)
        T.Transform(p);
    // Normals go through the plane transform, so they follow non-uniform scaling correctly.
    for (CUnitVector3d& n : m_normals)
    {
        // The plane's position is irrelevant, since only its normal is read back.
        CPlane plane(CPoint3d(), n);
        T.Transform(plane);
        n = plane.GetNormal();
    }
}

} // namespace tavrel::geometry
