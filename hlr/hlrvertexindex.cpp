#include "hlr/hlrvertexindex.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "geometry/tolerance.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"

using tavrel::geometry::CPoint3d;

CHlrVertexIndex::~CHlrVertexIndex()
{
    // The others go with their last edge.
    CUndoSuspend suspend;
    for (CVertex* pVertex : m_vertices)
    {
        if (pVertex->CountEdges() == 0)
            pVertex->Erase();
    }
}

std::uint64_t CHlrVertexIndex::KeyOf(std::int64_t x, std::int64_t y)
{
    return (static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull) ^ static_cast<std::uint64_t>(y);
}

std::size_t CHlrVertexIndex::SlotOf(std::uint64_t key) const
{
    // Neighbouring cells' keys differ in a few low bits: mixed, so that they do not crowd one stretch.
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    return static_cast<std::size_t>(key) & (m_slots.size() - 1);
}

void CHlrVertexIndex::File(const Slot& entry)
{
    std::size_t slot = SlotOf(entry.key);
    while (m_slots[slot].number != kEmpty)
        slot = (slot + 1) & (m_slots.size() - 1);
    m_slots[slot] = entry;
}

void CHlrVertexIndex::ForgetPlaces()
{
    std::vector<Slot>().swap(m_slots);
}

void CHlrVertexIndex::FileAgain()
{
    if (!m_slots.empty() || m_vertices.empty())
        return;
    std::size_t size = 64;
    while (2 * (m_vertices.size() + 1) > size)
        size *= 2;
    m_slots.assign(size, Slot{0, kEmpty});
    for (std::size_t k = 0; k < m_vertices.size(); ++k)
    {
        const CPoint3d& p = m_vertices[k]->GetPosition();
        File(Slot{KeyOf(CellOf(p.m_x), CellOf(p.m_y)), static_cast<std::uint32_t>(k)});
    }
}

std::int64_t CHlrVertexIndex::CellOf(double v) const
{
    // Points far beyond any page share the outermost cells; equality still decides.
    // A product in place of a quotient: the cells stay in the coordinates' order, which is all the
    // search needs of them.
    const double cell = std::floor(v * m_perCell);
    constexpr double kLimit = 4.0e18;
    if (!(cell > -kLimit))
        return static_cast<std::int64_t>(-kLimit);
    if (!(cell < kLimit))
        return static_cast<std::int64_t>(kLimit);
    return static_cast<std::int64_t>(cell);
}

void CHlrVertexIndex::Prefetch(const CPoint3d& point) const
{
    if (m_slots.empty())
        return;
    const Reach r = ReachOf(point);
    for (std::int64_t x = r.x0; x <= r.x1; ++x)
    {
        for (std::int64_t y = r.y0; y <= r.y1; ++y)
            __builtin_prefetch(&m_slots[SlotOf(KeyOf(x, y))]);
    }
}

CHlrVertexIndex::Reach CHlrVertexIndex::ReachOf(const CPoint3d& point) const
{
    // The search reaches a quarter tolerance beyond the tolerance, so that rounding at the ends of its
    // reach cannot leave out a cell: the rounding of a coordinate below 1e11 is far less. Reaching
    // further would read four cells for almost every point where now most read one or two.
    const double tol = tavrel::geometry::g_lengthTolerance;
    const double reach = tol > 0.0 ? 1.25 * tol : 0.0;
    return Reach{CellOf(point.m_x - reach), CellOf(point.m_x + reach), CellOf(point.m_y - reach),
                 CellOf(point.m_y + reach)};
}

CVertex* CHlrVertexIndex::FindOrInsert(const CPoint3d& point)
{
    const double tol = tavrel::geometry::g_lengthTolerance;
    // Cells four tolerances wide: the points within tolerance of a point lie in at most two cells
    // across and two down, most often in its own cell alone.
    if (m_vertices.empty())
        m_perCell = 1.0 / (tol > 0.0 ? 4.0 * tol : 1e-3);
    const std::int64_t cx = CellOf(point.m_x), cy = CellOf(point.m_y);
    const Reach r = ReachOf(point);
    const std::int64_t x0 = r.x0, x1 = r.x1, y0 = r.y0, y1 = r.y1;
    CVertex* pFound = nullptr;
    std::uint32_t foundNumber = std::numeric_limits<std::uint32_t>::max();
    FileAgain();
    for (std::int64_t x = x0; x <= x1; ++x)
    {
        for (std::int64_t y = y0; y <= y1; ++y)
        {
            if (m_slots.empty())
                continue;
            const std::uint64_t key = KeyOf(x, y);
            for (std::size_t slot = SlotOf(key); m_slots[slot].number != kEmpty;
                 slot = (slot + 1) & (m_slots.size() - 1))
            {
                const Slot& entry = m_slots[slot];
                if (entry.key != key || entry.number >= foundNumber)
                    continue;
                CVertex* pVertex = m_vertices[entry.number];
                if (pVertex->GetPosition().IsEqual(point, tol))
                {
                    pFound = pVertex;
                    foundNumber = entry.number;
                }
            }
        }
    }
    if (pFound != nullptr)
        return pFound;
    auto* pVertex = new CVertex(point);
    FileAgain();
    // At most half full, so that a search soon meets an empty slot; grown, every vertex is filed again.
    if (2 * (m_vertices.size() + 1) > m_slots.size())
    {
        std::vector<Slot> slots = std::move(m_slots);
        m_slots.assign(std::max<std::size_t>(64, 2 * slots.size()), Slot{0, kEmpty});
        for (const Slot& entry : slots)
        {
            if (entry.number != kEmpty)
                File(entry);
        }
    }
    File(Slot{KeyOf(cx, cy), static_cast<std::uint32_t>(m_vertices.size())});
    m_vertices.push_back(pVertex);
    return pVertex;
}
