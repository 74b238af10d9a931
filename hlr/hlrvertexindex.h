// CHlrVertexIndex: the shared points of a run's planar arrangement. Asked for a point, it answers the
// vertex within the length tolerance of it, making one there when there is none, as the point octree
// does; but it files points in a hash of tolerance-sized cells, so that a page's points, which come in
// drawing order (rows of a grid, runs along a line), cost the same whatever their order. It keeps its
// vertices in the order they were made and frees those that end without edges.
#pragma once

#include <cstddef>
#include <cstdint>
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
    // Asks the memory for the slots a search for the point reads first, so that a caller that knows
    // its next points a few searches ahead does not wait for each one's miss in a large page's table.
    // Changes nothing the index answers.
    void Prefetch(const tavrel::geometry::CPoint3d& point) const;
    // Every vertex in the order made.
    const std::vector<CVertex*>& GetVertices() const { return m_vertices; }
    // Lets go of the table that finds vertices by place, keeping the vertices: a run's regions need
    // the list alone, and a large page's table is tens of megabytes. A later search files them again.
    void ForgetPlaces();

private:
    static std::uint64_t KeyOf(std::int64_t x, std::int64_t y);
    std::int64_t CellOf(double v) const;
    // The cells a search for a point reads, first and last across and down.
    struct Reach
    {
        std::int64_t x0, x1, y0, y1;
    };
    Reach ReachOf(const tavrel::geometry::CPoint3d& point) const;
    // The first slot to look in for a cell's key.
    std::size_t SlotOf(std::uint64_t key) const;

    // One over the cells' width.
    double m_perCell = 0.0;
    std::vector<CVertex*> m_vertices;
    // Vertex numbers by cell key, in one open table (a vertex is never taken out of it): the slots of
    // a key follow its first slot up to an empty one, so that a search reads a few neighbouring slots
    // of one array where a page's many points would otherwise cost a node each.
    struct Slot
    {
        std::uint64_t key;
        std::uint32_t number;
    };
    static constexpr std::uint32_t kEmpty = UINT32_MAX;
    // Puts the entry in the first empty slot from its key's.
    void File(const Slot& entry);
    // The table made again after ForgetPlaces, every vertex filed where it was.
    void FileAgain();
    std::vector<Slot> m_slots;
};
