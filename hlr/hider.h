// The hider's index over the items of one run: three item lists sorted along x, y and depth that
// answer every candidate query, and a grid of screen tiles that narrows the queries of one item
// against the others. Owned by the run, so runs do not share it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hlr/hlritem.h"

class CHlrItemIndex
{
public:
    // Builds over the first n items of the pool.
    void Build(const CHlrItemPool& pool, int n);
    void Release();
    // Lets go of all but the query grid (FindItemsInBins): the rest serves the hiding and the face
    // crossings, and a large run's regions, which ask only the grid, need its memory. The sorted lists
    // and the tiles answer nothing after it; the index counts its items still.
    void KeepGridOnly();
    bool IsBuilt() const { return m_n > 0; }
    // The number of items it was built over.
    int GetItemCount() const { return m_n; }

    // Writes into out the 1-based numbers of the items that may overlap the box's x, y and depth
    // ranges and answers how many; code is the querying item's tile code, 0 for a plain box query.
    // out holds at least n entries.
    int FindCandidateItems(const HlrItem& box, int64_t code, int* out);

    // Reorders the first count of the 1-based items in place as FindCandidateItems lists them for the
    // box and code, leaving out those it does not list; answers how many are left. With the grid's
    // answer, filtered to the items whose boxes overlap the box's in x and y, this gives the
    // candidates FindCandidateItems would, those items in its order, at the cost of the few near the
    // box rather than of a whole sorted list.
    int OrderAsCandidates(const HlrItem& box, int64_t code, int* items, int count);

    // The tile code of a 0-based item: its tile when inside one, a base-B number of up to four tiles
    // it touches, 0 when it touches more.
    int64_t GetTileCode(int index) const { return m_codes[index]; }
    // The items whose boxes may overlap the box in x and y, from a grid of about one cell per item
    // that answers the queries of short segments; -1 when the grid cannot answer (no grid, or a box
    // over too many cells), and the caller asks FindCandidateItems.
    int FindItemsInBins(const HlrItem& box, int* out);
    // The same with the caller's flags, one byte for each item number and 0 between queries: queries
    // that bring their own flags and buffers may run side by side.
    int FindItemsInBins(const HlrItem& box, int* out, unsigned char* collected) const;
    // The same into at most `room` places: -2 (the flags left clear) where more items than that are
    // found.
    int FindItemsInBins(const HlrItem& box, int* out, unsigned char* collected, size_t room) const;
    // FindCandidateItems for a plain box query (code 0), which reads the index only.
    int FindBoxCandidates(const HlrItem& box, int* out) const;
    int GetColumns() const { return m_nx; }
    int GetRows() const { return m_ny; }
    int GetStraddleCapacity() const { return m_cap; }
    // The straddle count of a tile (1-based), -1 once its list overflowed.
    int GetStraddleCount(int tile) const { return m_straddleCounts[tile]; }
    const std::vector<double>& GetColumnBounds() const { return m_xb; }
    const std::vector<double>& GetRowBounds() const { return m_yb; }

    // The 1-based position just past the last of n ascending values not above x, found by the
    // search table; the whole list (n), or 1 with bFromEnd, when the search does not settle.
    int SearchSorted(double x, const double* values, int n, bool bFromEnd) const;

private:
    // Writes into out the items listed on the code's tiles (straddling first, then inside, tile by
    // tile from the last one touched) and answers how many; n when a tile's list overflowed.
    int CollectTileItems(int64_t code, int* out);
    // The tiles of a code, the last one touched first, as the tile lists are listed.
    void TilesOfCode(int64_t code, std::vector<int>& tiles) const;
    // The shortest of the three sorted lists' heads, whose lengths along x, y and depth are given.
    int CopySortedCandidates(int cx, int cy, int cz, int* out) const;
    // The position of a 1-based item in the lists of those tiles, as an ascending key; -1 when no
    // list holds it.
    int64_t TilePosition(const std::vector<int>& tiles, int item) const;
    // The box's tile code; straddle is called with every tile it touches without lying inside.
    template <class Straddle> int64_t ScanTiles(const HlrItem& box, Straddle straddle) const;
    // Sizes the query grid over the items' union; false, with no grid, for few items or a union without
    // finite area.
    bool PlanBins(double xmin, double xmax, double ymin, double ymax, int n);
    // The cells a box covers, clamped to the grid; all -1 for a box that is not finite.
    void CellRange(double xmin, double xmax, double ymin, double ymax, int& c0, int& c1, int& r0,
                   int& r1) const;

    // Items over more cells than this are listed for every query instead.
    static constexpr long kMaxItemCells = 64;
    static constexpr long kMaxQueryCells = 256;

    int m_n = 0;
    int m_levels = 0;
    int m_nx = 0;
    int m_ny = 0;
    int64_t m_base = 0;
    int m_cap = 0;
    std::vector<double> m_xb;
    std::vector<double> m_yb;
    std::vector<int64_t> m_codes;
    std::vector<int> m_straddleCounts; // per tile, 1-based
    std::vector<int> m_straddles;      // cap entries per tile
    std::vector<int> m_codeOrder;      // 1-based item numbers ordered by tile code
    std::vector<int> m_tileFirst;      // 1-based positions in the code order
    std::vector<int> m_tileLast;
    std::vector<unsigned char> m_collected;
    std::vector<int> m_xItems, m_yItems, m_zItems;
    std::vector<double> m_xKeys, m_yKeys, m_zKeys;
    // The position of each 0-based item in the sorted lists.
    std::vector<int> m_xRanks, m_yRanks, m_zRanks;
    // Items listed on the tiles of each code met, counted once per code.
    std::unordered_map<int64_t, int> m_tileListSizes;
    std::vector<int> m_scratch;
    std::vector<std::pair<int64_t, int>> m_keyed;
    std::vector<int> m_tiles;
    // The query grid: gx x gy cells from (bx, by) of size bw x bh; the items of cell k are
    // m_binItems[m_binStart[k] .. m_binStart[k + 1]).
    int m_gx = 0;
    int m_gy = 0;
    double m_bx = 0.0, m_by = 0.0, m_bw = 1.0, m_bh = 1.0;
    std::vector<int> m_binStart;
    std::vector<int> m_binItems;
    std::vector<int> m_largeItems;
};

int64_t IntPower(int64_t base, int exponent);
