// CHlrVertexIndex: the shared points of a run's planar arrangement. Asked for a point, it answers the
// vertex within the length tolerance of it, making one there when there is none, as the point octree
// does; but it files points in a hash of tolerance-sized cells, so that a page's points, which come in
// drawing order (rows of a grid, runs along a line), cost the same whatever their order. It keeps its
// vertices in the order they were made and frees those that end without edges.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "geometry/point3d.h"

class CVertex;

class CHlrVertexIndex
{
public:
    CHlrVertexIndex() = default;
    ~CHlrVertexIndex();
    CHlrVertexIndex(const CHlrVertexIndex&) = delete;
    CHlrVertexIndex& operator=(const CHlrVertexIndex&) = delete;

    // The vertex within tolerance of the point (the first made, when several are), or a new one there.
    CVertex* FindOrInsert(const tavrel::geometry::CPoint3d& point);
    // Every vertex in the order made.
    const std::vector<CVertex*>& GetVertices() const { return m_vertices; }

private:
    static std::uint64_t KeyOf(std::int64_t x, std::int64_t y);
    std::int64_t CellOf(double v) const;

    double m_cell = 0.0;
    std::vector<CVertex*> m_vertices;
    // Vertex numbers by cell.
    std::unordered_multimap<std::uint64_t, std::uint32_t> m_cells;
};
