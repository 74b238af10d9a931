/*
 * Fills, stores, shades and sorts the items of the hidden-line run. An item's sides live in a heap
 * array that SetHlrItemSegments packs to one point per side when they form a single closed chain,
 * so readers go through ItemSideStart and ItemSideEnd instead of indexing the array. The pool
 * hands out slots from fixed-size chunks: a slot is prepared or reserved, filled, and then counted
 * as kept, or reused if its face is rejected. Items carry no cleanup of their own here, so
 * InitHlrItem and Release free their arrays. The sorts at the end reorder a companion array
 * together with the keys.
 */
#include "hlr/hlritem.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "model/options/shadowinfo.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

// Frees the item's arrays before clearing it, so both pointers must be null or owned by this item
// alone. Whoever moves an item by plain assignment has to null the source's pointers first, as
// MakeWaitingFaceItems does. The box starts inverted, so the first point compared replaces every
// limit.
void InitHlrItem(HlrItem& item)
{
    item.a = item.b = item.d = 0.0;
    item.c = 1.0;
    item.xmin = item.ymin = item.zmin = kHlrEmptyMin;
    item.xmax = item.ymax = item.zmax = -kHlrEmptyMin;
    delete[] item.segments;
    delete[] item.loopSizes;
    item.segments = nullptr;
    item.segmentCount = 0;
    item.loopSizes = nullptr;
    item.loopCount = 0;
    item.straddles = 0;
    item.corners = 0;
    item.colour = CColor();
}

// Expects six doubles per side, start then end. A closed triangle arrives as 18 doubles and is
// kept as 9, one start per side, since each end is the next side's start. Several loops, or sides
// that do not join, keep all six. The old arrays are deleted first, so the input must not point
// into this item.
void SetHlrItemSegments(HlrItem& item, const double* segments, int segmentCount, const int32_t* loopSizes,
                        int loopCount)
{
    delete[] item.segments;
    delete[] item.loopSizes;
    item.segments = nullptr;
    item.loopSizes = nullptr;
    item.segmentCount = std::max(segmentCount, 0);
    item.loopCount = 0;
    item.corners = 0;
    const size_t count = static_cast<size_t>(item.segmentCount);
    // One loop means no sizes were given, or a single size that covers all the sides. With more
    // loops the end of one would not lead into the start of the next.
    const bool bOneLoop =
        loopSizes == nullptr || loopCount <= 0 || (loopCount == 1 && loopSizes[0] == segmentCount);
    bool bJoined = count > 0 && bOneLoop;
    // The same bits, not only equal values: a corner read back for either side must be the very
    // number that side was given.
    for (size_t k = 0; bJoined && k < count; ++k)
        bJoined =
            std::memcmp(segments + 6 * k + 3, segments + 6 * ((k + 1) % count), 3 * sizeof(double)) == 0;
    if (bJoined)
    {
        item.segments = new double[3 * count];
        for (size_t k = 0; k < count; ++k)
            std::memcpy(item.segments + 3 * k, segments + 6 * k, 3 * sizeof(double));
        item.corners = 1;
    }
    else if (count > 0)
    {
        item.segments = new double[6 * count];
        std::memcpy(item.segments, segments, sizeof(double) * 6 * count);
    }
    if (loopSizes != nullptr && loopCount > 0)
    {
        item.loopSizes = new int32_t[loopCount];
        std::memcpy(item.loopSizes, loopSizes, sizeof(int32_t) * loopCount);
        item.loopCount = loopCount;
    }
    item.xmin = item.ymin = item.zmin = kHlrEmptyMin;
    item.xmax = item.ymax = item.zmax = -kHlrEmptyMin;
    // Reading the starts is enough for closed loops, where every end is also the start of another
    // side.
    for (int i = 0; i < item.segmentCount; ++i)
    {
        const double* s = ItemSideStart(item, i);
        item.xmin = std::min(item.xmin, s[0]);
        item.xmax = std::max(item.xmax, s[0]);
        item.ymin = std::min(item.ymin, s[1]);
        item.ymax = std::max(item.ymax, s[1]);
        item.zmin = std::min(item.zmin, s[2]);
        item.zmax = std::max(item.zmax, s[2]);
    }
}

// ---- pool

HlrItem* CHlrItemPool::GetItem(int index) const
{
    // An index equal to m_count is let through: it is the slot being filled and not yet kept.
    // After Release the capacity is 0, so the test below returns before the null table is read.
    if (index < 0 || index > m_count)
        return nullptr;
    const int chunk = index / kChunkSize;
    if (chunk >= m_capacity || m_pChunks[chunk] == nullptr)
        return nullptr;
    return &m_pChunks[chunk][index % kChunkSize];
}

// Unlike GetItem this has no upper bound from m_count, so reserved slots can be filled before they
// are kept. It makes nothing itself: the slot's chunk must already exist.
HlrItem* CHlrItemPool::GetSlot(int index) const
{
    if (index < 0)
        return nullptr;
    const int chunk = index / kChunkSize;
    if (chunk >= m_capacity || m_pChunks[chunk] == nullptr)
        return nullptr;
    return &m_pChunks[chunk][index % kChunkSize];
}

// Makes the table and the chunk as needed. Growing replaces only the table of pointers, so the
// addresses of items already handed out stay valid. The table itself does move, so slots must be
// reserved before several threads call GetSlot.
HlrItem* CHlrItemPool::MakeSlot(int index)
{
    if (m_pChunks == nullptr)
    {
        m_capacity = kChunkTableStep;
        m_pChunks = new HlrItem*[m_capacity]();
    }
    const int chunk = index / kChunkSize;
    if (chunk >= m_capacity)
    {
        // Grows by whole steps until the chunk fits: a chunk equal to the capacity adds one step,
        // a chunk one full step further adds two.
        const int capacity = m_capacity + kChunkTableStep * ((chunk - m_capacity) / kChunkTableStep + 1);
        HlrItem** pGrown = new HlrItem*[capacity]();
        std::copy(m_pChunks, m_pChunks + m_capacity, pGrown);
        delete[] m_pChunks;
        m_pChunks = pGrown;
        m_capacity = capacity;
    }
    if (m_pChunks[chunk] == nullptr)
        m_pChunks[chunk] = new HlrItem[kChunkSize]();
    return &m_pChunks[chunk][index % kChunkSize];
}

HlrItem* CHlrItemPool::PrepareSlot()
{
    HlrItem* pItem = MakeSlot(m_count);
    // A rejected face leaves its arrays in the slot the next face takes over.
    InitHlrItem(*pItem);
    return pItem;
}

// Jumps from chunk start to chunk start. If chunks held 100 items, 200 slots from 250 on would
// visit 250, 300 and 400. It neither changes m_count nor resets the slots, so the caller runs
// InitHlrItem on each before filling it.
void CHlrItemPool::ReserveSlots(int count)
{
    // The chunks one at a time, as PrepareSlot would make them.
    for (int index = m_count; index < m_count + count; index += kChunkSize - index % kChunkSize)
        MakeSlot(index);
}

void CHlrItemPool::Release()
{
    for (int c = 0; c < m_capacity; ++c)
    {
        HlrItem* pChunk = m_pChunks[c];
        if (pChunk == nullptr)
            continue;
        // Goes over the whole chunk and not only up to m_count, because a rejected face may have
        // left arrays in a slot that was never kept. Unused slots hold null, which delete[]
        // accepts.
        for (int s = 0; s < kChunkSize; ++s)
        {
            delete[] pChunk[s].segments;
            delete[] pChunk[s].loopSizes;
        }
        delete[] pChunk;
    }
    delete[] m_pChunks;
    m_pChunks = nullptr;
    m_capacity = 0;
    m_count = 0;
}

// ---- polyline and shading

int GetItemPolyline(const HlrItem& item, CPoint3d* points, unsigned char* penBytes)
{
    // A pen byte of 1 starts a new run at its point, 0 draws to it. A closed square gives five
    // points with pens 1, 0, 0, 0, 0. Both arrays must hold CountItemPolylinePoints entries, at
    // most two per side.
    int n = 0;
    for (int i = 0; i < item.segmentCount; ++i)
    {
        const double* s = ItemSideStart(item, i);
        const double* e = ItemSideEnd(item, i);
        const CPoint3d start(s[0], s[1], s[2]);
        const CPoint3d end(e[0], e[1], e[2]);
        const bool bJoins = n > 0 && points[n - 1].m_x == start.m_x && points[n - 1].m_y == start.m_y &&
                            points[n - 1].m_z == start.m_z;
        if (!bJoins)
        {
            points[n] = start;
            penBytes[n++] = 1;
        }
        points[n] = end;
        penBytes[n++] = 0;
    }
    return n;
}

int CountItemPolylinePoints(const HlrItem& item)
{
    // Must apply the same joining rule as GetItemPolyline, or buffers sized from this count would
    // not fit. The n > 0 test also keeps the null last of the first side from being read.
    int n = 0;
    for (int i = 0; i < item.segmentCount; ++i)
    {
        const double* s = ItemSideStart(item, i);
        const double* last = i > 0 ? ItemSideEnd(item, i - 1) : nullptr;
        const bool bJoins = n > 0 && last[0] == s[0] && last[1] == s[1] && last[2] == s[2];
        n += bJoins ? 1 : 2;
    }
    return n;
}

HlrShadeLevels HlrShadeLevels::FromShadowSettings(bool bSunShades, double lightPercent, double darkPercent)
{
    HlrShadeLevels levels;
    if (bSunShades)
    {
        // Light 80 and dark 20 give factors 0.8 and 0.4. Their sum may pass 1; ShadeItem caps the
        // result for each channel.
        levels.light = lightPercent / 100.0;
        levels.dark = darkPercent / 100.0 + 0.2;
    }
    return levels;
}

HlrShadeLevels HlrShadeLevels::FromView(ISketchView* pView)
{
    CShadowInfo* pInfo = pView != nullptr ? pView->GetShadowInfo() : nullptr;
    if (pInfo == nullptr)
        return HlrShadeLevels();
    return FromShadowSettings(pInfo->GetUseSunForAllShading() || pInfo->AreShadowsDisplayed(),
                              pInfo->GetLight(), pInfo->GetDark());
}

void ShadeItem(HlrItem& item, ISketchView* pView, CColor sideColour, const CUnitVector3d& normal,
               const CVector3d& light)
{
    ShadeItem(item, HlrShadeLevels::FromView(pView), sideColour, normal, light);
}

void ShadeItem(HlrItem& item, const HlrShadeLevels& levels, CColor sideColour, const CUnitVector3d& normal,
               const CVector3d& light)
{
    // The normal is turned towards positive z, so a face shades the same whichever way it is
    // wound.
    CVector3d n(normal.m_x, normal.m_y, normal.m_z);
    if (n.m_z < 0.0)
        n = -n;
    // With light 0.8, dark 0.4 and a dot product of 0.5 the factor is 0.8, and a channel of 200
    // becomes 160. At a dot product of 1 the factor is 1.2, and 250 is capped at 255.
    const double f = levels.light * std::max(n.Dot(light), 0.0) + levels.dark;
    auto channel = [f](unsigned char c)
    {
        const double v = f * c;
        // Negative or non-number factors give black rather than a wrapped channel.
        if (!(v > 0.0))
            return 0;
        return v > 255.0 ? 255 : static_cast<int>(v);
    };
    item.colour = CColor(channel(sideColour.GetRed()), channel(sideColour.GetGreen()),
                         channel(sideColour.GetBlue()), 255);
}

// ---- sorting: Singleton's quicksort with the median of three at a moving fraction, the larger part
// stacked, short segments finished by straight insertion behind a sentinel.

namespace
{
// Sorts ascending in place and reports each swap by 0-based positions, so the companion follows
// the keys exactly. Equal keys may change their order. Fewer than two keys return before the array
// is touched.
template <class Key, class Swap> void SortWithCompanion(Key* keys, int n, Swap swapCompanion)
{
    if (n < 2)
        return;
    if (n == 2)
    {
        if (keys[0] > keys[1])
        {
            std::swap(keys[0], keys[1]);
            swapCompanion(0, 1);
        }
        return;
    }
    // 1-based indices as in the published method.
    Key* x = keys - 1;
    auto swapAt = [&](int i, int j)
    {
        std::swap(x[i], x[j]);
        swapCompanion(i - 1, j - 1);
    };
    int il[21];
    int iu[21];
    int m = 1;
    int i = 1;
    int j = n;
    double r = 0.375;
    bool bPartition = true;
    for (;;)
    {
        if (bPartition)
        {
            if (i == j)
            {
                bPartition = false;
                goto pop;
            }
            // Moves the probing fraction a little for each new segment, keeping it between about
            // 0.37 and 0.63, so that no fixed position is always chosen as the middle sample.
            if (r <= 0.5898437)
                r += 0.0390625;
            else
                r -= 0.21875;
        partition:
        {
            int k = i;
            const int ij = i + static_cast<int>((j - i) * r);
            if (x[i] > x[ij])
                swapAt(i, ij);
            int l = j;
            if (x[j] < x[ij])
            {
                swapAt(j, ij);
                if (x[i] > x[ij])
                    swapAt(i, ij);
            }
            // The three samples are now in order, so the scans below need no bounds check: x[i]
            // stops the downward one and x[j] the upward one. The pivot is copied because swaps
            // may move it.
            const Key t = x[ij];
            for (;;)
            {
                do
                    --l;
                while (x[l] > t);
                do
                    ++k;
                while (x[k] < t);
                if (k > l)
                    break;
                swapAt(l, k);
            }
            if (m > 20)
            {
                // Cannot happen for 32-bit counts: the smaller part is at most half.
                return;
            }
            // The larger part is stacked and the smaller one worked on next, which keeps the stack
            // shallow.
            if (l - i > j - k)
            {
                il[m] = i;
                iu[m] = l;
                i = k;
            }
            else
            {
                il[m] = k;
                iu[m] = j;
                j = l;
            }
            ++m;
        }
            goto check;
        }
    pop:
        --m;
        if (m == 0)
            return;
        i = il[m];
        j = iu[m];
    check:
        if (j - i > 10)
            goto partition;
        // The leftmost segment has no key before it to stop an insertion, so it is partitioned
        // further even when short, down to a single key.
        if (i == 1)
        {
            bPartition = true;
            continue;
        }
        // Straight insertion; x[i - 1] is no larger than anything in the segment.
        --i;
        for (;;)
        {
            ++i;
            if (i == j)
                break;
            // Keys 2, 5, 3 leave 2 in place, then swap 5 and 3 and stop at 2. Moving by
            // neighbouring swaps lets the companion follow at each step.
            if (x[i] <= x[i + 1])
                continue;
            int k = i;
            // The bound only matters for keys that do not order (not-a-number).
            while (k >= 1 && x[k] > x[k + 1])
            {
                swapAt(k, k + 1);
                --k;
            }
        }
        bPartition = false;
        goto pop;
    }
}
} // namespace

// A null companion is allowed and sorts the keys alone; otherwise it needs n entries. The same
// holds for the two sorts below.
void SortDoublesWithIndex(double* keys, int n, int* companion)
{
    SortWithCompanion(keys, n,
                      [companion](int a, int b)
                      {
                          if (companion != nullptr)
                              std::swap(companion[a], companion[b]);
                      });
}

void SortIntsWithIndex(int* keys, int n, int* companion)
{
    SortWithCompanion(keys, n,
                      [companion](int a, int b)
                      {
                          if (companion != nullptr)
                              std::swap(companion[a], companion[b]);
                      });
}

void SortDoublesWithPoints(double* keys, int n, CPoint3d* points)
{
    SortWithCompanion(keys, n,
                      [points](int a, int b)
                      {
                          if (points != nullptr)
                              std::swap(points[a], points[b]);
                      });
}
