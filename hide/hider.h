// The hider's index over the items of one run: three item lists sorted along x, y and depth that
// answer every candidate query, and a grid of screen tiles that narrows the queries of one item
// against the others. Owned by the run, so runs do not share it.
#pragma once

#include <cstdint>
#include <vector>

#include "hide/hlritem.h"

class CHlrItemIndex
{
public:
    // Builds over the first n items of the pool.
    void Build(const CHlrItemPool& pool, int n);
    void Release();
    bool IsBuilt() const { return m_n > 0; }

    // Writes into out the 1-based numbers of the items that may overlap the box's x, y and depth
    // ranges and answers how many; code is the querying item's tile code, 0 for a plain box query.
    // out holds at least n entries.
    int FindCandidateItems(const HlrItem& box, int64_t code, int* out);

    // The tile code of a 0-based item: its tile when inside one, a base-B number of up to four tiles
    // it touches, 0 when it touches more.
    int64_t GetTileCode(int index) const { return m_codes[index]; }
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
};

int64_t IntPower(int64_t base, int exponent);
