/*
 * Finds the faces that may hide a line segment and routes the segment's visible pieces on to the
 * arrangement. Build files the items by bounding box in three ways: coarse tiles, lists sorted by
 * xmin, ymin and zmax, and a finer query grid. A segment is cut by the clip planes and the near
 * plane, projected, and then clipped against the faces whose boxes overlap its own, asking the
 * grid first and falling back to the sorted lists. While batching, segments wait in a list that is
 * hidden on several threads, but their pieces are added on the calling thread in the order the
 * segments came. One batch may run aside while the next gathers, so a running batch must be
 * finished before its list, its parts' room or the items change.
 */
#include "hlr/hider.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/cexception.h"
#include "geometry/tolerance.h"
#include "hlr/hlr.h"
#include "hlr/hlrvertexindex.h"
#include "platform/base/cores.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;

namespace
{

// Converts towards zero after bounding the value, because casting a double outside the range of
// int is undefined behaviour in C++.
int TruncToInt(double v)
{
    // An unbounded quotient (items without area) counts as very many tiles, so the other limit
    // decides; not-a-number (no area anywhere) as none, which gives a single tile.
    if (std::isnan(v))
        return 0;
    if (v >= 2e9)
        return 2000000000;
    if (v < -2e9)
        return -2000000000;
    return static_cast<int>(v);
}
// Runs each job once on `parts` threads, each thread taking the next job as soon as it is done with its
// last; the first job on this thread.
void RunEachInParts(unsigned parts, const std::vector<std::function<void()>>& jobs)
{
    // The range handed to each thread is ignored; this shared counter deals out the jobs.
    // fetch_add gives each job number to a single thread, so a slow job does not hold up those
    // behind it.
    std::atomic<size_t> next{0};
    platform::RunInParts(std::min<unsigned>(parts, static_cast<unsigned>(jobs.size())), jobs.size(),
                         [&](unsigned, size_t, size_t)
                         {
                             for (size_t job = next.fetch_add(1); job < jobs.size(); job = next.fetch_add(1))
                                 jobs[job]();
                         });
}
} // namespace

// Square and multiply: base runs through the powers 1, 2, 4 and so on, and is multiplied in where
// the exponent has that bit set. For 3 to the 5th, result becomes 3, base goes 9 then 81, and
// result ends at 243. An exponent of zero or less gives 1.
int64_t IntPower(int64_t base, int exponent)
{
    int64_t result = 1;
    while (exponent > 0)
    {
        if (exponent & 1)
            result *= base;
        base *= base;
        exponent >>= 1;
    }
    return result;
}

// ---- index

void CHlrItemIndex::Release()
{
    *this = CHlrItemIndex();
}

// Moves over just what FindItemsInBins reads; the tiles, codes, ranks and sorted lists fall back
// to their empty defaults. The searches that use those lists have nothing to work on until the
// next Build.
void CHlrItemIndex::KeepGridOnly()
{
    CHlrItemIndex kept;
    kept.m_n = m_n;
    kept.m_collected = std::move(m_collected);
    kept.m_gx = m_gx;
    kept.m_gy = m_gy;
    kept.m_bx = m_bx;
    kept.m_by = m_by;
    kept.m_bw = m_bw;
    kept.m_bh = m_bh;
    kept.m_binStart = std::move(m_binStart);
    kept.m_binItems = std::move(m_binItems);
    kept.m_largeItems = std::move(m_largeItems);
    *this = std::move(kept);
}

// Items are numbered from 1 in every list made here, while the pool and the per-item arrays count
// from 0, hence the i + 1 and item - 1 throughout. With no items the index stays released.
void CHlrItemIndex::Build(const CHlrItemPool& pool, int n)
{
    Release();
    if (n <= 0)
        return;
    m_n = n;

    double uxmin = kHlrEmptyMin, uxmax = -kHlrEmptyMin, uymin = kHlrEmptyMin, uymax = -kHlrEmptyMin;
    double areaSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const HlrItem* p = pool.GetItem(i);
        uxmin = std::min(uxmin, p->xmin);
        uxmax = std::max(uxmax, p->xmax);
        uymin = std::min(uymin, p->ymin);
        uymax = std::max(uymax, p->ymax);
        areaSum += (p->xmax - p->xmin) * (p->ymax - p->ymin);
    }
    const double w = uxmax - uxmin;
    const double h = uymax - uymin;

    // The tile count is a quarter of how many average items would cover the page, capped by a
    // limit that grows slowly with n. A 100 by 100 page with a mean item area of 25 gives 400 / 4
    // = 100 tiles; for n = 20000 the cap is 4 + 50 + 14 = 68, so 68 is taken, laid out as 8
    // columns by 9 rows.
    const int t1 = TruncToInt(TruncToInt(w * h / (areaSum / n)) / 4);
    const int t2 = 2 * (n / 10000) + 50 + static_cast<int>(std::log2(static_cast<double>(n)) + 0.01);
    const int t = std::min(t1, t2);
    const double tf = t > 0 ? t : 1;
    m_nx = std::max(1, static_cast<int>(std::sqrt(tf) + 0.5));
    m_ny = std::max(1, static_cast<int>(tf / m_nx + 0.5));
    const int tiles = m_nx * m_ny;
    // Tiles are numbered from 1, so one more than their count serves as the number base for
    // packing several tile numbers into one code, with 0 left to mean no tile.
    m_base = tiles + 1;
    m_cap = static_cast<int>(3.0 / tiles) * n;
    if (m_cap == 0)
        m_cap = 3;

    // The outer boundaries are pushed out by the tolerance because ScanTiles wants a box to start
    // strictly after a tile's lower boundary. Without this an item lying on the page's left or
    // bottom edge would be inside no tile.
    const double tol = g_lengthTolerance;
    m_xb.assign(m_nx + 1, 0.0);
    m_yb.assign(m_ny + 1, 0.0);
    m_xb[0] = uxmin - tol;
    for (int k = 1; k < m_nx; ++k)
        m_xb[k] = uxmin + k * w / m_nx;
    m_xb[m_nx] = uxmax + tol;
    m_yb[0] = uymin - tol;
    for (int k = 1; k < m_ny; ++k)
        m_yb[k] = uymin + k * h / m_ny;
    m_yb[m_ny] = uymax + tol;

    // Every list is made here, on the run's thread, and filled below in parts: the run's later work
    // takes over the room of those it lets go.
    m_codes.assign(n, 0);
    // A count of -1 later marks a tile whose straddle list overflowed. The first and last
    // positions start as 1 and 0, an empty range, so a tile holding no whole item is skipped by
    // the loop that reads it.
    m_straddleCounts.assign(tiles + 1, 0);
    m_straddles.assign(static_cast<size_t>(tiles + 1) * m_cap, 0);
    m_codeOrder.resize(n);
    m_tileFirst.assign(tiles + 1, 1);
    m_tileLast.assign(tiles + 1, 0);
    std::vector<std::pair<int64_t, int>> byCode(n);
    // Enough halving steps for SearchSorted to reach any position: n = 1000 gives 10 levels, and
    // the search starts from 1024.
    m_levels = std::min(31, static_cast<int>(std::log2(static_cast<double>(n)) + 1));
    m_xItems.resize(n);
    m_yItems.resize(n);
    m_zItems.resize(n);
    m_xKeys.resize(n);
    m_yKeys.resize(n);
    m_zKeys.resize(n);
    m_xRanks.resize(n);
    m_yRanks.resize(n);
    m_zRanks.resize(n);
    m_collected.assign(n + 1, 0);
    // The query grid's items are counted and filed cell by cell in parts of the items, each part with
    // cells of its own, the parts' entries of a cell one after another: a cell lists its items in
    // their order however many parts there are.
    const unsigned parts = platform::PartsFor(static_cast<size_t>(n));
    // This must run before the lists are filled, since the counting jobs call CellRange, which
    // reads the grid's origin and cell sizes.
    const bool bBins = PlanBins(uxmin, uxmax, uymin, uymax, n);
    const size_t cells = bBins ? static_cast<size_t>(m_gx) * m_gy : 0;
    std::vector<int> partCells(cells * parts, 0);
    // One byte per item rather than vector<bool>: the parts set flags of neighbouring items at the
    // same time, and packed bits would share a word between threads.
    std::vector<unsigned char> large(bBins ? n : 0, 0);
    auto partOf = [n, parts](unsigned part, int& begin, int& end)
    {
        // The product is formed in 64 bits so that a large n times the part number cannot
        // overflow. The ranges join without gap or overlap: 10 items in 3 parts give 0 to 3, 3 to
        // 6 and 6 to 10.
        begin = static_cast<int>(static_cast<int64_t>(n) * part / parts);
        end = static_cast<int>(static_cast<int64_t>(n) * (part + 1) / parts);
    };
    // Calls file(i, cell) for every cell of every item of the part that is not too large.
    auto forCells = [&](unsigned part, auto file)
    {
        int begin = 0, end = 0;
        partOf(part, begin, end);
        for (int i = begin; i < end; ++i)
        {
            if (large[i])
                continue;
            const HlrItem* p = pool.GetItem(i);
            int c0, c1, r0, r1;
            CellRange(p->xmin, p->xmax, p->ymin, p->ymax, c0, c1, r0, r1);
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c)
                    file(i, static_cast<size_t>(r) * m_gx + c);
        }
    };
    // First pass over a part: flags its too large items, then counts entries per cell. The flags
    // must be set first because forCells skips flagged items, and the filing pass has to visit
    // exactly the cells counted here.
    auto countCells = [&](unsigned part)
    {
        int begin = 0, end = 0;
        partOf(part, begin, end);
        for (int i = begin; i < end; ++i)
        {
            const HlrItem* p = pool.GetItem(i);
            int c0, c1, r0, r1;
            CellRange(p->xmin, p->xmax, p->ymin, p->ymax, c0, c1, r0, r1);
            // A box without finite bounds has no cells (c0 is -1) and joins the large items, which
            // every grid query that succeeds returns, so it is not lost.
            if (c0 < 0 || static_cast<long>(c1 - c0 + 1) * (r1 - r0 + 1) > kMaxItemCells)
                large[i] = 1;
        }
        int* counts = partCells.data() + cells * part;
        forCells(part, [counts](int, size_t cell) { ++counts[cell]; });
    };
    auto tileLists = [&]
    {
        for (int i = 0; i < n; ++i)
        {
            m_codes[i] = ScanTiles(*pool.GetItem(i),
                                   [this, i](int tile)
                                   {
                                       // Once a tile has more straddlers than its list can hold,
                                       // the count turns to -1 and stays there. CollectTileItems
                                       // then gives up on the tile instead of answering an
                                       // incomplete list.
                                       int& count = m_straddleCounts[tile];
                                       if (count < 0)
                                           return;
                                       ++count;
                                       if (count > m_cap)
                                           count = -1;
                                       else
                                           m_straddles[static_cast<size_t>(tile) * m_cap + count - 1] = i + 1;
                                   });
        }
        // Items wholly inside one tile, found as runs of equal single-tile codes; items of equal codes
        // keep their order.
        for (int i = 0; i < n; ++i)
            byCode[i] = {m_codes[i], i};
        std::sort(byCode.begin(), byCode.end());
        for (int i = 0; i < n; ++i)
            m_codeOrder[i] = byCode[i].second + 1;
        // Sorting puts code 0 first (items touching no tile or more than four), then the
        // single-tile codes 1 to m_base - 1. Codes of several tiles are at least m_base, as their
        // second digit is at least 1, so the second loop stops before them.
        int pos = 0;
        while (pos < n && byCode[pos].first == 0)
            ++pos;
        while (pos < n && byCode[pos].first < m_base)
        {
            const int tile = static_cast<int>(byCode[pos].first);
            const int first = pos;
            while (pos < n && byCode[pos].first == tile)
                ++pos;
            // Positions are stored from 1 with both ends included: a run at indices 4 to 6 is kept
            // as 5 and 7.
            m_tileFirst[tile] = first + 1;
            m_tileLast[tile] = pos;
        }
    };
    auto sortedList =
        [&](std::vector<int>& items, std::vector<double>& keys, std::vector<int>& ranks, double HlrItem::*key)
    {
        for (int i = 0; i < n; ++i)
        {
            items[i] = i + 1;
            keys[i] = pool.GetItem(i)->*key;
        }
        SortDoublesWithIndex(keys.data(), n, items.data());
        // The ranks are the inverse of the sorted list, so OrderAsCandidates can tell an item's
        // place without searching for it.
        for (int k = 0; k < n; ++k)
            ranks[items[k] - 1] = k;
    };

    // The lists read only the items and fill only their own entries, so they are made side by side,
    // each thread taking the next list once done with its last.
    std::vector<std::function<void()>> lists = {
        tileLists, [&] { sortedList(m_xItems, m_xKeys, m_xRanks, &HlrItem::xmin); },
        [&] { sortedList(m_yItems, m_yKeys, m_yRanks, &HlrItem::ymin); },
        [&] { sortedList(m_zItems, m_zKeys, m_zRanks, &HlrItem::zmax); }};
    for (unsigned part = 0; bBins && part < parts; ++part)
        lists.push_back([&countCells, part] { countCells(part); });
    RunEachInParts(parts, lists);
    if (!bBins)
        return;

    // Each cell's entries start where the cell before it ends, part after part.
    m_binStart.assign(cells + 1, 0);
    int filed = 0;
    for (size_t cell = 0; cell < cells; ++cell)
    {
        m_binStart[cell] = filed;
        for (unsigned part = 0; part < parts; ++part)
        {
            // Each count is replaced by the position where that part starts writing in that cell.
            // If two parts count 2 and 1 in cell 0, their starts become 0 and 2, and cell 1 begins
            // at 3.
            int& count = partCells[cells * part + cell];
            const int start = filed;
            filed += count;
            count = start;
        }
    }
    m_binStart[cells] = filed;
    m_binItems.assign(filed, 0);
    for (int i = 0; i < n; ++i)
        if (large[i])
            m_largeItems.push_back(i + 1);
    // Second pass, run after every count has become a start. The parts must cover the same item
    // ranges as in the counting pass; each then writes into stretches of m_binItems that belong to
    // no other part, so no lock is needed.
    std::vector<std::function<void()>> filing;
    for (unsigned part = 0; part < parts; ++part)
        filing.push_back(
            [&, part]
            {
                int* next = partCells.data() + cells * part;
                forCells(part, [this, next](int i, size_t cell) { m_binItems[next[cell]++] = i + 1; });
            });
    RunEachInParts(parts, filing);
}

bool CHlrItemIndex::PlanBins(double xmin, double xmax, double ymin, double ymax, int n)
{
    // A zero m_gx is the sign that there is no grid, and FindItemsInBins then answers -1.
    m_gx = m_gy = 0;
    const double w = xmax - xmin, h = ymax - ymin;
    // Few items need no bins, and a union without finite area cannot be cut into cells.
    if (n < 64 || !std::isfinite(w) || !std::isfinite(h) || !(w > 0.0) || !(h > 0.0))
        return false;
    // The side is chosen to give about one cell per item: a 200 by 50 page with 100 items gives a
    // side of 10, hence 20 by 5 cells. The cell sizes are then recomputed so that the whole cells
    // span the page exactly.
    const double side = std::sqrt(w * h / n);
    m_gx = std::clamp(static_cast<int>(w / side), 1, 4096);
    m_gy = std::clamp(static_cast<int>(h / side), 1, 4096);
    m_bx = xmin;
    m_by = ymin;
    m_bw = w / m_gx;
    m_bh = h / m_gy;
    return true;
}

// Items and queries go through this same mapping, which does not decrease as the coordinate grows,
// so two overlapping boxes share at least one cell. Boxes beyond the page are drawn into the
// border cells rather than refused.
void CHlrItemIndex::CellRange(double xmin, double xmax, double ymin, double ymax, int& c0, int& c1, int& r0,
                              int& r1) const
{
    auto cell = [](double v, double origin, double size, int count)
    {
        const double k = std::floor((v - origin) / size);
        // Written as a negation so that not-a-number lands in cell 0 along with negative values,
        // before any cast to int.
        if (!(k > 0.0))
            return 0;
        return k >= count - 1 ? count - 1 : static_cast<int>(k);
    };
    if (!std::isfinite(xmin) || !std::isfinite(xmax) || !std::isfinite(ymin) || !std::isfinite(ymax))
    {
        c0 = c1 = r0 = r1 = -1;
        return;
    }
    c0 = cell(xmin, m_bx, m_bw, m_gx);
    c1 = cell(xmax, m_bx, m_bw, m_gx);
    r0 = cell(ymin, m_by, m_bh, m_gy);
    r1 = cell(ymax, m_by, m_bh, m_gy);
}

int CHlrItemIndex::FindItemsInBins(const HlrItem& box, int* out)
{
    return FindItemsInBins(box, out, m_collected.data());
}

// The caller's own marks replace the member ones, which lets several threads query the same index
// at once. With no limit on room, out must be able to hold every item.
int CHlrItemIndex::FindItemsInBins(const HlrItem& box, int* out, unsigned char* collected) const
{
    return FindItemsInBins(box, out, collected, SIZE_MAX);
}

// Answers the number of items written, -1 when the grid cannot serve the box, or -2 when out has
// less room than the answer needs. The marks need n + 1 entries, all zero on entry, and are left
// all zero on every return.
int CHlrItemIndex::FindItemsInBins(const HlrItem& box, int* out, unsigned char* collected, size_t room) const
{
    if (m_gx == 0)
        return -1;
    int c0, c1, r0, r1;
    CellRange(box.xmin, box.xmax, box.ymin, box.ymax, c0, c1, r0, r1);
    if (c0 < 0 || static_cast<long>(c1 - c0 + 1) * (r1 - r0 + 1) > kMaxQueryCells)
        return -1;
    // Large items are in no cell, so they go first and need no marks. The check comes before any
    // write, so a list that is too short is not overrun.
    if (m_largeItems.size() > room)
        return -2;
    int count = 0;
    for (int item : m_largeItems)
        out[count++] = item;
    bool bFull = false;
    for (int r = r0; r <= r1 && !bFull; ++r)
    {
        for (int c = c0; c <= c1 && !bFull; ++c)
        {
            const int cellIndex = r * m_gx + c;
            for (int k = m_binStart[cellIndex]; k < m_binStart[cellIndex + 1]; ++k)
            {
                const int item = m_binItems[k];
                if (collected[item])
                    continue;
                if (static_cast<size_t>(count) == room)
                {
                    bFull = true;
                    break;
                }
                collected[item] = 1;
                out[count++] = item;
            }
        }
    }
    // Only what was taken from the cells was marked, so clearing starts after the large items.
    // This also runs when the room gave out, otherwise the retry with a longer list would skip the
    // items already seen.
    for (int k = static_cast<int>(m_largeItems.size()); k < count; ++k)
        collected[out[k]] = 0;
    return bFull ? -2 : count;
}

// Answers the tile number when the box lies wholly inside one tile, otherwise the touched tiles
// packed as digits in base m_base, the first one lowest. With m_base 73, tiles 5 and 6 give 5 + 6
// * 73 = 443. More than four tiles give 0, though straddle is still called for each of them.
template <class Straddle> int64_t CHlrItemIndex::ScanTiles(const HlrItem& box, Straddle straddle) const
{
    int64_t code = 0;
    int touched = 0;
    for (int r = 0; r < m_ny; ++r)
    {
        if (box.ymax <= m_yb[r] || box.ymin > m_yb[r + 1])
            continue;
        const bool bInRow = m_yb[r] < box.ymin && m_yb[r + 1] >= box.ymax;
        for (int c = 0; c < m_nx; ++c)
        {
            if (box.xmax <= m_xb[c] || box.xmin > m_xb[c + 1])
                continue;
            const bool bInColumn = m_xb[c] < box.xmin && m_xb[c + 1] >= box.xmax;
            const int tile = r * m_nx + c + 1;
            if (bInRow && bInColumn)
                return tile;
            ++touched;
            if (touched <= 4)
                code += IntPower(m_base, touched - 1) * tile;
            else
                code = 0;
            straddle(tile);
        }
    }
    return code;
}

// Binary search by halving steps in ascending keys. The position, counted from 1, is that of a key
// equal to x or of the first key above it: for keys 1, 3, 5, 7 and x = 4 the probes are 4, 2, 3
// and the answer is 3. The prefix may thus hold one item too many, and keys equal to x may be left
// out, which suits the strict overlap tests of KeepHidingCandidates.
int CHlrItemIndex::SearchSorted(double x, const double* v, int n, bool bFromEnd) const
{
    if (n <= 1)
        return n;
    int i = 1 << m_levels;
    double direction = -1.0;
    for (int k = 0; k < m_levels; ++k)
    {
        const int step = 1 << (m_levels - 1 - k);
        i += direction >= 0.0 ? step : -step;
        i = std::clamp(i, 2, n);
        const double a = x - v[i - 1];
        const double b = x - v[i - 2];
        if (a == 0.0 || (a > 0.0 && b <= 0.0) || (a < 0.0 && b >= 0.0))
            return i;
        direction = a;
    }
    // No bracket was found, for instance when x lies outside all keys. The answer stands for the
    // whole list from either end, so candidates are added rather than lost.
    return bFromEnd ? 1 : n;
}

int CHlrItemIndex::CollectTileItems(int64_t code, int* out)
{
    const int n = m_n;
    int tileCount = 0;
    std::vector<int> digits;
    for (int64_t c = code; c > 0; c /= m_base)
        digits.push_back(static_cast<int>(c % m_base));
    // The digits were split off lowest first, so walking them backwards starts with the last tile
    // touched. TilesOfCode yields the same order, and TilePosition depends on the two agreeing.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
    {
        const int tile = *it;
        if (tile < 1 || tile >= m_base || m_straddleCounts[tile] < 0)
        {
            // An overflowed tile makes the whole tile list useless. Answering n means it can never
            // be strictly shorter than a sorted list, so the callers overwrite or ignore what was
            // collected so far.
            tileCount = n;
            break;
        }
        const int* list = &m_straddles[static_cast<size_t>(tile) * m_cap];
        for (int s = 0; s < m_straddleCounts[tile]; ++s)
        {
            const int tile_number = list[s];
            const int m_numberOfTiles = n + 1;
            KV_ASSERT(tile_number < m_numberOfTiles);
            if (tile_number < 1 || tile_number > n)
                continue;
            if (m_collected[tile_number])
                continue;
            m_collected[tile_number] = 1;
            out[tileCount++] = tile_number;
        }
        // Boundaries that do not ascend (coordinates beyond double range) can put an item both in
        // a tile and on the straddle list of another, so these are flagged as well.
        for (int p = m_tileFirst[tile]; p <= m_tileLast[tile]; ++p)
        {
            const int item = m_codeOrder[p - 1];
            if (m_collected[item])
                continue;
            m_collected[item] = 1;
            out[tileCount++] = item;
        }
    }
    // Only the marked entries need clearing.
    for (int k = 0; k < tileCount; ++k)
        m_collected[out[k]] = 0;
    return tileCount;
}

// Answers the shortest of four lists: the tiles of the code, or the items that start before the
// box's right edge, start before its top, or reach above its lowest depth. Each is a superset by
// one criterion, so the caller still has to test the boxes. A code of 0 rules the tile list out.
int CHlrItemIndex::FindCandidateItems(const HlrItem& box, int64_t code, int* out)
{
    const int n = m_n;
    if (n == 0)
        return 0;
    const int cx = SearchSorted(box.xmax, m_xKeys.data(), n, false);
    const int cy = SearchSorted(box.ymax, m_yKeys.data(), n, false);
    // The zmax list is used from its upper end. With n = 10 and a search position of 8, the items
    // at positions 8 to 10 remain, which is 10 - 8 + 1 = 3.
    const int cz = n - SearchSorted(box.zmin, m_zKeys.data(), n, true) + 1;

    const int tileCount = code > 0 ? CollectTileItems(code, out) : n;
    const int m = std::min({cx, cy, cz});
    if (tileCount < m)
        return tileCount;
    return CopySortedCandidates(cx, cy, cz, out);
}

// Touches no marks and no member state, so threads may call it side by side; the tile list is left
// out because collecting it writes to m_collected.
int CHlrItemIndex::FindBoxCandidates(const HlrItem& box, int* out) const
{
    const int n = m_n;
    if (n == 0)
        return 0;
    const int cx = SearchSorted(box.xmax, m_xKeys.data(), n, false);
    const int cy = SearchSorted(box.ymax, m_yKeys.data(), n, false);
    const int cz = n - SearchSorted(box.zmin, m_zKeys.data(), n, true) + 1;
    return CopySortedCandidates(cx, cy, cz, out);
}

int CHlrItemIndex::CopySortedCandidates(int cx, int cy, int cz, int* out) const
{
    const int n = m_n;
    const int m = std::min({cx, cy, cz});
    // Ties go to x, then y, then z. OrderAsCandidates tests in the same sequence and must be
    // changed together with this.
    if (m == cx)
    {
        std::copy(m_xItems.begin(), m_xItems.begin() + cx, out);
    }
    else if (m == cy)
    {
        std::copy(m_yItems.begin(), m_yItems.begin() + cy, out);
    }
    else
    {
        // Listed from the greatest zmax downwards, so the item of rank n - 1 comes first.
        for (int k = 0; k < cz; ++k)
            out[k] = m_zItems[n - 1 - k];
    }
    return m;
}

void CHlrItemIndex::TilesOfCode(int64_t code, std::vector<int>& tiles) const
{
    tiles.clear();
    for (int64_t c = code; c > 0; c /= m_base)
        tiles.push_back(static_cast<int>(c % m_base));
    std::reverse(tiles.begin(), tiles.end());
}

// The key grows in the order CollectTileItems lists items, each tile taking two parts. With n = 9
// the stride is 10, so item 4 in the second tile gets 24 as a straddler and 34 when inside. An
// item in none of the tiles gives -1.
int64_t CHlrItemIndex::TilePosition(const std::vector<int>& tiles, int item) const
{
    // Tile lists are listed from the last tile touched, each straddling items (ascending) first, then
    // the items inside (ascending); an item listed twice counts where it comes first.
    const int64_t stride = static_cast<int64_t>(m_n) + 1;
    int64_t part = 0;
    for (const int tile : tiles)
    {
        const int* list = &m_straddles[static_cast<size_t>(tile) * m_cap];
        // The list is ascending because Build files items in order, as the search requires. The
        // count cannot be -1 here: an overflowed tile makes the list size n, and OrderAsCandidates
        // then does not use tiles.
        if (std::binary_search(list, list + m_straddleCounts[tile], item))
            return part * stride + item;
        if (m_codes[item - 1] == tile)
            return (part + 1) * stride + item;
        part += 2;
    }
    return -1;
}

// Sorts items found by another route into the order FindCandidateItems would give them, without
// building that list for each call. The items are reordered in place and the answer is the number
// kept, which may be less than count.
int CHlrItemIndex::OrderAsCandidates(const HlrItem& box, int64_t code, int* items, int count)
{
    const int n = m_n;
    if (n == 0)
        return 0;
    const int cx = SearchSorted(box.xmax, m_xKeys.data(), n, false);
    const int cy = SearchSorted(box.ymax, m_yKeys.data(), n, false);
    const int cz = n - SearchSorted(box.zmin, m_zKeys.data(), n, true) + 1;
    int tileCount = n;
    if (code > 0)
    {
        // Collecting a tile list just to learn its size is costly, so the size is remembered per
        // code. It depends on the code and the built index alone, not on the box.
        auto found = m_tileListSizes.find(code);
        if (found == m_tileListSizes.end())
        {
            m_scratch.resize(n);
            found = m_tileListSizes.emplace(code, CollectTileItems(code, m_scratch.data())).first;
        }
        tileCount = found->second;
    }
    const int m = std::min({cx, cy, cz});
    // Each item's place in the list FindCandidateItems would answer, the items it leaves out dropped.
    if (tileCount < m)
        TilesOfCode(code, m_tiles);
    m_keyed.clear();
    for (int k = 0; k < count; ++k)
    {
        const int item = items[k];
        int64_t key = -1;
        if (tileCount < m)
            key = TilePosition(m_tiles, item);
        else if (m == cx)
            key = m_xRanks[item - 1] < cx ? m_xRanks[item - 1] : -1;
        else if (m == cy)
            key = m_yRanks[item - 1] < cy ? m_yRanks[item - 1] : -1;
        else
            key = n - 1 - m_zRanks[item - 1] < cz ? n - 1 - m_zRanks[item - 1] : -1;
        if (key >= 0)
            m_keyed.emplace_back(key, item);
    }
    std::sort(m_keyed.begin(), m_keyed.end());
    for (size_t k = 0; k < m_keyed.size(); ++k)
        items[k] = m_keyed[k].second;
    return static_cast<int>(m_keyed.size());
}

// ---- the run's hider operations

int CHlr::InitHiderHeader(const int counts[5])
{
    m_header.maxItemVertices = 2 * counts[3] + counts[2] + 2;
    m_header.itemCount = counts[0];
    m_header.edgeUseCount = counts[1];
    return 1;
}

void CHlr::BuildItemIndex()
{
    const int n = m_items.GetCount();
    m_header.itemCount = n;
    m_index.Build(m_items, n);
    // The slot after the last item is the query item.
    m_items.PrepareSlot();
    m_candidates.assign(std::max(n, 1), 0);
    // The point buffers only grow here, and both take the same length because a point and its
    // parameter share an index.
    const size_t capacity =
        std::max<size_t>(2 * static_cast<size_t>(std::max(m_header.maxItemVertices, 0)), 128);
    if (m_points.size() < capacity)
    {
        m_points.resize(capacity);
        m_pointParameters.resize(capacity);
    }
}

void CHlr::ReleaseItemIndex()
{
    m_index.Release();
}

void CHlr::GrowPointBuffer(int extra)
{
    // A negative extra counts as zero, so the buffer never shrinks. The parameters follow the new
    // size of the points to keep the two in step.
    m_points.resize(m_points.size() + std::max(extra, 0));
    m_pointParameters.resize(m_points.size());
}

// Without a perspective distance above the tolerance the view is parallel and the point stays as
// it is. In perspective, segments have to pass CutAtNearPlane first, as the division is not
// meaningful for points at or behind the eye.
void CHlr::Project(CPoint3d& p) const
{
    if (m_perspectiveDistance > tavrel::geometry::DivideByZeroTol)
        p.PerspectiveDivide(m_perspectiveDistance, false);
}

bool CHlr::CutAtNearPlane(CPoint3d& p0, CPoint3d& p1) const
{
    if (!(m_perspectiveDistance > tavrel::geometry::DivideByZeroTol))
        return true;
    const bool b0 = p0.m_z > m_nearZ;
    const bool b1 = p1.m_z > m_nearZ;
    if (b0 && b1)
        return false;
    if (b0 || b1)
    {
        CPoint3d& beyond = b0 ? p0 : p1;
        const CPoint3d& other = b0 ? p1 : p0;
        const CVector3d v = beyond - other;
        // One end is above the plane and the other is not, so the difference is positive but may
        // be tiny; such a segment is dropped rather than divided by nearly zero.
        if (v.m_z <= tavrel::geometry::DivideByZeroTol)
            return false;
        beyond = other + v * ((m_nearZ - other.m_z) / v.m_z);
    }
    return true;
}

namespace
{
// Sets the six bounds and nothing else, so a query item has no valid plane or loops.
void SetSegmentBox(HlrItem& box, const CPoint3d& p0, const CPoint3d& p1)
{
    box.xmin = std::min(p0.m_x, p1.m_x);
    box.xmax = std::max(p0.m_x, p1.m_x);
    box.ymin = std::min(p0.m_y, p1.m_y);
    box.ymax = std::max(p0.m_y, p1.m_y);
    box.zmin = std::min(p0.m_z, p1.m_z);
    box.zmax = std::max(p0.m_z, p1.m_z);
}
} // namespace

// Filters the list in place and keeps its order. The comparisons are strict, so a face that merely
// touches the box on the page is dropped, as is one that nowhere rises above the segment's lowest
// depth.
int CHlr::KeepHidingCandidates(const HlrItem& box, int* candidates, int found) const
{
    const double tol = g_lengthTolerance;
    int kept = 0;
    for (int k = 0; k < found; ++k)
    {
        const HlrItem* p = m_items.GetItem(candidates[k] - 1);
        if (box.xmin < p->xmax && p->xmin < box.xmax && box.ymin < p->ymax && p->ymin < box.ymax &&
            box.zmin < p->zmax && std::fabs(p->c) >= tol)
            candidates[kept++] = candidates[k];
    }
    return kept;
}

// Leaves the answer in m_candidates and uses the spare slot behind the last item as its query, so
// it is for one thread at a time. The other overload keeps all it writes in the caller's room.
int CHlr::FindHidingCandidates(const CPoint3d& p0, const CPoint3d& p1)
{
    const int n = m_items.GetCount();
    if (n == 0 || !m_index.IsBuilt())
        return 0;
    HlrItem* pQuery = m_items.GetItem(n);
    SetSegmentBox(*pQuery, p0, p1);
    if (static_cast<int>(m_candidates.size()) < n)
        m_candidates.resize(n);
    int found = m_index.FindItemsInBins(*pQuery, m_candidates.data());
    // Code 0 keeps the tiles out of the choice, as the segment's box was never scanned for them.
    if (found < 0)
        found = m_index.FindCandidateItems(*pQuery, 0, m_candidates.data());
    return KeepHidingCandidates(*pQuery, m_candidates.data(), found);
}

int CHlr::FindHidingCandidates(const CPoint3d& p0, const CPoint3d& p1, std::vector<int>& candidates,
                               unsigned char* collected) const
{
    const int n = m_items.GetCount();
    if (n == 0 || !m_index.IsBuilt())
        return 0;
    // Only the box of the query is read.
    HlrItem query{};
    SetSegmentBox(query, p0, p1);
    // The room passed is the list's present size, often far below n. If it gives out, the answer
    // is -2, the list grows to n entries and the grid is asked again; -1 goes straight to the
    // sorted lists, which may also need n entries.
    int found = m_index.FindItemsInBins(query, candidates.data(), collected, candidates.size());
    // A list the answer outgrows, or one the search by the box may fill, takes room for every item.
    if (found < 0)
        candidates.resize(std::max(candidates.size(), static_cast<size_t>(n)));
    if (found == -2)
        found = m_index.FindItemsInBins(query, candidates.data(), collected);
    if (found < 0)
        found = m_index.FindBoxCandidates(query, candidates.data());
    return KeepHidingCandidates(query, candidates.data(), found);
}

unsigned CHlr::PrepareHideParts(size_t count, std::vector<HidePart>& hideParts)
{
    // Each segment is tested against the faces that may hide it: the hiding gains from every core.
    const unsigned parts = platform::PartsForComputing(count);
    // Parts from an earlier, larger batch are kept, since their buffers are worth reusing.
    if (hideParts.size() < parts)
        hideParts.resize(parts);
    const size_t n = static_cast<size_t>(std::max(m_items.GetCount(), 0));
    // The parts' room is made here, on the run's thread: made on the pool's threads it would come from
    // heaps of their own, which the run's later work cannot use.
    for (unsigned part = 0; part < parts; ++part)
    {
        HidePart& work = hideParts[part];
        // A short segment's box meets a few items: room for all is made only where it is needed.
        if (work.candidates.size() < std::clamp<size_t>(n, 1, kFirstHidingRoom))
            work.candidates.resize(std::clamp<size_t>(n, 1, kFirstHidingRoom));
        // Item numbers run from 1 to n, hence the extra entry. Marks already there need no reset
        // because each query clears its own.
        if (work.collected.size() < n + 1)
            work.collected.assign(n + 1, 0);
        // Most segments keep one piece or none.
        work.pieces.reserve(4 * (count / parts + 1));
        work.clipped.reserve(64);
        for (std::vector<double>* pList : {&work.clip.visible, &work.clip.outside, &work.clip.merged,
                                           &work.clip.crossings, &work.clip.overlaps})
            pList->reserve(256);
    }
    return parts;
}

// Runs on several threads at once: each call writes only to the segments of its own range and to
// its own HidePart, and reads the items, which must not change meanwhile.
void CHlr::ClipPendingPart(std::vector<PendingSegment>& pending, HidePart& work, unsigned part, size_t begin,
                           size_t end) const
{
    work.pieces.clear();
    for (size_t i = begin; i < end; ++i)
    {
        PendingSegment& segment = pending[i];
        segment.part = part;
        // The pieces are remembered by index, not by pointer, because the list may move as it
        // grows. Two points make one piece.
        segment.first = work.pieces.size();
        const int found =
            FindHidingCandidates(segment.p0, segment.p1, work.candidates, work.collected.data());
        if (found == 0)
        {
            work.pieces.push_back(segment.p0);
            work.pieces.push_back(segment.p1);
        }
        else
        {
            const int k = ClipSegmentAgainstItems(m_items, work.candidates.data(), found, segment.p0,
                                                  segment.p1, work.clip, work.clipped);
            for (int j = 0; j + 1 < k; j += 2)
            {
                work.pieces.push_back(work.clipped[j]);
                work.pieces.push_back(work.clipped[j + 1]);
            }
        }
        segment.count = work.pieces.size() - segment.first;
    }
}

void CHlr::AddPendingPieces(std::vector<PendingSegment>& pending, const std::vector<HidePart>& hideParts)
{
    // A large page's vertex table is far larger than the caches, and every search misses in it a few
    // times: the slots a piece some segments on will search are asked for while this one is routed.
    constexpr size_t kAhead = 8;
    CHlrVertexIndex* pAhead = m_bRegions ? m_pVertices.get() : nullptr;
    // Walking the segments rather than the parts restores the order in which they were gathered,
    // so the result does not depend on how the threads shared the work.
    for (size_t i = 0; i < pending.size(); ++i)
    {
        if (pAhead != nullptr && i + kAhead < pending.size())
        {
            const PendingSegment& next = pending[i + kAhead];
            if (next.count >= 2)
            {
                const std::vector<CPoint3d>& nextPieces = hideParts[next.part].pieces;
                pAhead->Prefetch(nextPieces[next.first]);
                pAhead->Prefetch(nextPieces[next.first + 1]);
            }
        }
        const PendingSegment& segment = pending[i];
        const std::vector<CPoint3d>& pieces = hideParts[segment.part].pieces;
        for (size_t j = segment.first; j + 1 < segment.first + segment.count; j += 2)
        {
            AddPoint(segment.kind, segment.pEdge, pieces[j], true);
            AddPoint(segment.kind, segment.pEdge, pieces[j + 1], false);
        }
    }
    pending.clear();
}

// Waits for the batch running aside and adds its pieces on this thread. When none is running it
// does nothing, so it can be called freely before any step that needs the order kept.
void CHlr::FinishHidingAside()
{
    if (!m_hidingAside.isRunning())
        return;
    m_hidingAside.wait();
    AddPendingPieces(m_aside, m_hideParts);
}

void CHlr::HidePendingAside()
{
    // The batch before this one is added to the arrangement first, so that pieces come in the order
    // their segments did; its parts' room then serves this one.
    FinishHidingAside();
    const size_t count = m_pending.size();
    const unsigned parts = PrepareHideParts(count, m_hideParts);
    // m_aside was emptied when the last batch was added, so the swap hands the walk an empty list
    // with its room intact. From here until the wait, m_aside and m_hideParts belong to the
    // threads.
    m_aside.swap(m_pending);
    m_hidingAside.start(parts, count,
                        [this](unsigned part, size_t begin, size_t end)
                        { ClipPendingPart(m_aside, m_hideParts[part], part, begin, end); });
}

// Hides what is waiting and returns with all of it added. The batch aside goes first, both for the
// order and because the two share m_hideParts.
void CHlr::HidePending()
{
    FinishHidingAside();
    if (m_pending.empty())
        return;
    const size_t count = m_pending.size();
    const unsigned parts = PrepareHideParts(count, m_hideParts);
    platform::RunInParts(parts, count,
                         [this](unsigned part, size_t begin, size_t end)
                         { ClipPendingPart(m_pending, m_hideParts[part], part, begin, end); });
    AddPendingPieces(m_pending, m_hideParts);
}

void CHlr::ReleasePending()
{
    // A batch still hidden aside reads the items and the batch's room: it ends before either goes.
    StopHidingAside();
    m_pending.clear();
    m_pending.shrink_to_fit();
    m_hideParts.clear();
    m_hideParts.shrink_to_fit();
    m_aside.clear();
    m_aside.shrink_to_fit();
}

void CHlr::StopHidingAside()
{
    if (!m_hidingAside.isRunning())
        return;
    try
    {
        m_hidingAside.wait();
    }
    catch (...)
    {
        // The run is being given up or taken down: what the batch met no longer matters.
    }
    m_aside.clear();
}

void CHlr::HideSegment(int kind, CEdge* pEdge, CPoint3d p0, CPoint3d p1)
{
    // Whatever is hidden on its own comes after the segments that wait.
    if (!m_bBatching)
        HidePending();
    // A section line is not cut by the plane it lies in, the head of the list.
    for (CHlrClipPlane* pPlane = m_pClipPlanes; pPlane != nullptr; pPlane = pPlane->m_pNext)
    {
        if (!pPlane->IsActive() || (pEdge == nullptr && pPlane == m_pClipPlanes))
            continue;
        // The positive side of a plane is kept, and an end on the other side moves to the
        // crossing. Distances 3 and -1 put the new end at 3 / 4 of the way from p0; -1 and 3 move
        // p0 by a quarter.
        const double s0 = pPlane->m_plane.SignedDistanceTo(p0);
        const double s1 = pPlane->m_plane.SignedDistanceTo(p1);
        if (s0 <= 0.0 && s1 <= 0.0)
            return;
        if (s0 > 0.0 && s1 <= 0.0)
            p1 = p0 + (p1 - p0) * (s0 / (s0 - s1));
        else if (s0 <= 0.0 && s1 > 0.0)
            p0 = p0 + (p1 - p0) * (s0 / (s0 - s1));
    }
    // Clipping may leave next to nothing of the segment, so this is tested after the planes and
    // not before.
    if (p0.IsEqual(p1, g_lengthTolerance))
        return;
    if (!CutAtNearPlane(p0, p1))
        return;
    Project(p0);
    Project(p1);

    // Nothing is clipped in this mode, but segments gathered earlier are added first so that the
    // order holds even while batching.
    if (m_bNoHiding)
    {
        HidePending();
        AddPoint(kind, pEdge, p0, true);
        AddPoint(kind, pEdge, p1, false);
        return;
    }
    if (m_bBatching)
    {
        m_pending.push_back(PendingSegment{pEdge, p0, p1, kind, 0, 0, 0});
        // A full batch is hidden on other threads while the walk gathers the next.
        if (m_pending.size() >= kHideBatch)
            HidePendingAside();
        return;
    }
    const int n = FindHidingCandidates(p0, p1);
    if (n == 0)
    {
        AddPoint(kind, pEdge, p0, true);
        AddPoint(kind, pEdge, p1, false);
        return;
    }
    // The clipped points come back in m_points as pairs of piece start and piece end; a last point
    // without a partner is not added.
    const int k = ClipSegmentAgainstFaces(p0, p1, n);
    for (int i = 0; i + 1 < k; i += 2)
    {
        AddPoint(kind, pEdge, m_points[i], true);
        AddPoint(kind, pEdge, m_points[i + 1], false);
    }
}

// True when any of the segment is hidden or lies outside the page; with bExtentsOnly the faces and
// the near plane are left out and only the ends are tested. The full test overwrites m_candidates
// and m_points.
bool CHlr::IsSegmentPartlyHidden(CPoint3d p0, CPoint3d p1, bool bExtentsOnly)
{
    if (bExtentsOnly)
    {
        Project(p0);
        Project(p1);
        return ComputeOutcode(p0) != 0 || ComputeOutcode(p1) != 0;
    }
    if (!CutAtNearPlane(p0, p1))
        return true;
    Project(p0);
    Project(p1);
    if (ComputeOutcode(p0) != 0 || ComputeOutcode(p1) != 0)
        return true;
    const int n = FindHidingCandidates(p0, p1);
    if (n == 0)
        return false;
    const int k = ClipSegmentAgainstFaces(p0, p1, n);
    // No points means wholly hidden, and an odd count cannot be read as pairs, so it is answered
    // as hidden too.
    if (k == 0 || (k & 1) != 0)
        return true;
    const double tol = g_lengthTolerance;
    // The pieces may run from either end of the segment, so both directions are tried. If the
    // outermost points match neither, one end of the segment is hidden.
    const bool bForward = m_points[0].IsEqual(p0, tol) && m_points[k - 1].IsEqual(p1, tol);
    const bool bBackward = m_points[0].IsEqual(p1, tol) && m_points[k - 1].IsEqual(p0, tol);
    if (!bForward && !bBackward)
        return true;
    // Both ends are visible, so only gaps between pieces remain. With four points, the end of the
    // first piece (1) is compared with the start of the second (2); if they coincide within the
    // tolerance, the segment was split but nothing of it is hidden.
    for (int i = 1; i + 1 < k; i += 2)
    {
        if (!m_points[i].IsEqual(m_points[i + 1], tol))
            return true;
    }
    return false;
}
