/*
 * Exercises the storage and arithmetic that a hidden-line run rests on: the chunked item pool, the
 * two ways an item keeps its sides, polylines with pen flags, face shading and the sorts that
 * carry a second array along. Pool users follow a fixed order: prepare a slot, fill it, then keep
 * it, and a slot that is not kept is handed out again. Side data goes in through
 * SetHlrItemSegments and comes back through the side accessors and GetItemPolyline, which must
 * agree. Most expectations are exact, down to chunk table capacity, colour and the bits of a
 * coordinate.
 */
#include "hlr/hlritem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "hlr/hlr.h"
#include "model/options/shadowinfo.h"
#include "model/undo/undomanager.h"
#include "tests/hlr/hlritems_helpers.h"
#include "tests/support/recordingview_helpers.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

TEST(HlrItemPool, ChunksOf128AndATableGrowingBySeven)
{
    CHlrItemPool pool;
    EXPECT_EQ(pool.GetItem(0), nullptr);
    // 128 kept items fill chunk 0 to its last slot without needing a second chunk.
    for (int i = 0; i < 128; ++i)
    {
        pool.PrepareSlot();
        pool.KeepItem();
    }
    // The 129th item opens the second chunk; earlier items never move.
    HlrItem* pFirst = pool.GetItem(0);
    HlrItem* p129 = pool.PrepareSlot();
    // A prepared slot already answers at the index equal to the count, here 128, before it is
    // kept.
    EXPECT_EQ(p129, pool.GetItem(128));
    // Stepping a pointer from item to item works only within one chunk, so item 128 has to be
    // reached through the pool.
    EXPECT_NE(p129, pFirst + 128);
    EXPECT_EQ(pool.GetChunkTableCapacity(), 7);
    pool.KeepItem();
    // Items up to index 895 fill seven chunks, 7 x 128 = 896, which uses the whole table but does
    // not yet make it grow.
    for (int i = 129; i < 896; ++i)
    {
        pool.PrepareSlot();
        pool.KeepItem();
    }
    EXPECT_EQ(pool.GetChunkTableCapacity(), 7);
    pool.PrepareSlot(); // the 897th item lives in chunk 7
    EXPECT_EQ(pool.GetChunkTableCapacity(), 14);
    // Growing the table leaves the chunks where they are, so item pointers taken earlier stay
    // valid.
    EXPECT_EQ(pool.GetItem(0), pFirst);

    // Kept items and the prepared slot answer; anything else is null.
    EXPECT_NE(pool.GetItem(896), nullptr);
    EXPECT_EQ(pool.GetItem(897), nullptr);
    EXPECT_EQ(pool.GetItem(-1), nullptr);
    pool.Release();
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_EQ(pool.GetItem(0), nullptr);
}

// Slots reserved for work that fills them side by side are those PrepareSlot would make one after
// another: the same chunks and table, the kept items where they were, and nothing counted as kept.
TEST(HlrItemPool, ReservedSlotsAreTheChunksPreparedSlotsWouldTake)
{
    CHlrItemPool pool;
    // Reserving nothing on an empty pool makes no chunk, so even slot 0 is null.
    pool.ReserveSlots(0);
    EXPECT_EQ(pool.GetSlot(0), nullptr);
    for (int i = 0; i < 100; ++i)
    {
        pool.PrepareSlot();
        pool.KeepItem();
    }
    HlrItem* pFirst = pool.GetItem(0);
    // 100 kept and 900 reserved make 1000 slots, which need eight chunks of 128; that is one more
    // than a table of 7 holds, so it grows to 14.
    pool.ReserveSlots(900);
    EXPECT_EQ(pool.GetCount(), 100);
    EXPECT_EQ(pool.GetItem(0), pFirst);
    EXPECT_EQ(pool.GetChunkTableCapacity(), 14);
    // Slots 100 to 999 lie in chunks 0 to 7, which end at slot 1023.
    EXPECT_NE(pool.GetSlot(999), nullptr);
    EXPECT_NE(pool.GetSlot(1023), nullptr);
    EXPECT_EQ(pool.GetSlot(1024), nullptr);
    EXPECT_EQ(pool.GetSlot(-1), nullptr);
    // GetItem goes by the kept count, not by the chunks: with 100 kept, index 101 is null although
    // GetSlot would answer it.
    EXPECT_EQ(pool.GetItem(101), nullptr);
    EXPECT_EQ(pool.GetSlot(128) + 1, pool.GetSlot(129));
    // Preparing takes the slot right after the kept ones, so work that filled reserved slots by
    // index finds them in the same order.
    EXPECT_EQ(pool.PrepareSlot(), pool.GetSlot(100));
    pool.Release();
    EXPECT_EQ(pool.GetSlot(0), nullptr);
}

TEST(HlrItemPool, ANewSlotIsAnEmptyBoxEvenAfterARejectedFace)
{
    CHlrItemPool pool;
    HlrItem* pItem = pool.PrepareSlot();
    // Each side is six doubles, start x y z then end x y z; these four sides run round the unit
    // square.
    const double square[] = {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0};
    SetHlrItemSegments(*pItem, square, 4, nullptr, 0);
    EXPECT_EQ(pItem->xmax, 1.0);
    // Not kept: the next preparation hands out the same slot, cleared.
    HlrItem* pAgain = pool.PrepareSlot();
    EXPECT_EQ(pAgain, pItem);
    EXPECT_EQ(pAgain->segments, nullptr);
    // The cleared box has kHlrEmptyMin as its minimum and the negative of that as its maximum, so
    // nothing of the rejected square can widen the box of the next face.
    EXPECT_EQ(pAgain->xmin, kHlrEmptyMin);
    EXPECT_EQ(pAgain->xmax, -kHlrEmptyMin);
    EXPECT_EQ(pAgain->straddles, 0);
}

TEST(HlrItem, PolylinePenStartsAtEveryLoopAndEveryGap)
{
    CHlr run;
    // Outer square and a hole: two runs.
    const int withHole = kvtest::AddItem(
        run, {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}}});
    // A side needs two points at most, so 32 is ample for the eight sides below.
    std::vector<CPoint3d> points(32);
    std::vector<unsigned char> pens(32);
    int n = GetItemPolyline(*run.GetItem(withHole), points.data(), pens.data());
    // A closed loop of four sides gives five points, its first corner repeated at the end. Two
    // loops make 10, and the hole starts at point 5. Pen 1 starts a run and pen 0 continues it.
    ASSERT_EQ(n, 10);
    EXPECT_EQ(CountItemPolylinePoints(*run.GetItem(withHole)), n);
    EXPECT_EQ(std::count(pens.begin(), pens.begin() + n, 1), 2);
    EXPECT_EQ(pens[0], 1);
    EXPECT_EQ(pens[5], 1);
    EXPECT_EQ(points[5].m_x, 1.0);

    // Segments that do not join exactly: a new run at the gap.
    HlrItem* pItem = run.GetItemPool().PrepareSlot();
    // The second side ends at (1, 1, 0) but the third starts at (1, 1.5, 0). The first two sides
    // give three points and the third gives two of its own, so five in all.
    const double gapped[] = {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1.5, 0, 0, 0, 0};
    SetHlrItemSegments(*pItem, gapped, 3, nullptr, 0);
    n = GetItemPolyline(*pItem, points.data(), pens.data());
    ASSERT_EQ(n, 5);
    EXPECT_EQ(CountItemPolylinePoints(*pItem), n);
    EXPECT_EQ(std::vector<unsigned char>(pens.begin(), pens.begin() + n),
              (std::vector<unsigned char>{1, 0, 0, 1, 0}));
}

TEST(HlrItem, SidesReadBackBitForBitWhetherOnlyCornersAreKeptOrBothEnds)
{
    // NaN is unequal to itself and 0 equals -0 under ==. The cases with them come out as expected
    // only if ends are matched by their bits.
    const double nan = std::nan("");
    struct Case
    {
        const char* name;
        std::vector<double> segments;
        // Left empty, the sides are passed with null sizes and count as one loop.
        std::vector<int32_t> loopSizes;
        // True if one corner a side is enough: there is a single loop, each side ends exactly
        // where the next starts, and the last ends at the first start. Otherwise both ends must be
        // kept.
        bool bCorners;
    };
    const Case cases[] = {
        {"closed square", {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0}, {}, true},
        {"closed, its one loop listed", {0, 0, 0, 2, 0, 1, 2, 0, 1, 0, 3, 2, 0, 3, 2, 0, 0, 0}, {3}, true},
        {"a corner at no number", {0, 0, 0, nan, 0, 0, nan, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0}, {}, true},
        {"one side", {1, 2, 3, 1, 2, 3}, {}, true},
        {"gapped", {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1.5, 0, 0, 0, 0}, {}, false},
        {"open at the last corner", {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 1e-300}, {}, false},
        // Equal values, other bits: the drawing must see the zero each side had.
        {"joined at 0 and -0", {0, 0, 0, 1, 0, 0, 1, -0.0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0}, {}, false},
        {"two loops",
         {0, 0, 0, 4, 0, 0, 4, 0, 0, 0, 4, 0, 0, 4, 0, 0, 0, 0,
          1, 1, 0, 1, 2, 0, 1, 2, 0, 2, 2, 0, 2, 2, 0, 1, 1, 0},
         {3, 3},
         false},
    };
    for (const Case& c : cases)
    {
        CHlrItemPool pool;
        HlrItem* pItem = pool.PrepareSlot();
        const int count = static_cast<int>(c.segments.size() / 6);
        SetHlrItemSegments(*pItem, c.segments.data(), count,
                           c.loopSizes.empty() ? nullptr : c.loopSizes.data(),
                           static_cast<int>(c.loopSizes.size()));
        EXPECT_EQ(pItem->corners != 0, c.bCorners) << c.name;
        ASSERT_EQ(pItem->segmentCount, count) << c.name;
        for (int k = 0; k < count; ++k)
        {
            const HlrSide side = ItemSide(*pItem, k);
            // Bytes are compared because a comparison by value would fail on NaN and would let a
            // lost sign of zero pass.
            EXPECT_EQ(std::memcmp(ItemSideStart(*pItem, k), &c.segments[6 * k], 3 * sizeof(double)), 0)
                << c.name << " side " << k;
            EXPECT_EQ(std::memcmp(ItemSideEnd(*pItem, k), &c.segments[6 * k + 3], 3 * sizeof(double)), 0)
                << c.name << " side " << k;
            EXPECT_EQ(std::memcmp(side.v, &c.segments[6 * k], 6 * sizeof(double)), 0)
                << c.name << " side " << k;
        }
        // Two points a side is the upper limit, reached when no side joins the next.
        std::vector<CPoint3d> points(2 * static_cast<size_t>(count));
        std::vector<unsigned char> pens(points.size());
        EXPECT_EQ(GetItemPolyline(*pItem, points.data(), pens.data()), CountItemPolylinePoints(*pItem))
            << c.name;
    }
}

TEST(HlrItem, ShadingTurnsBackFacesToTheViewerAndClamps)
{
    HlrItem item{};
    const CVector3d light(0, 0, 1);
    struct Case
    {
        CUnitVector3d normal;
        CColor side;
        // An empty initialiser means the fixed levels, light 0.8 and dark 0.4. Facing the light
        // they add up to 1.2, so 250 becomes 300 and is clamped to 255; edge-on only 0.4 is left,
        // so 100 becomes 40.
        HlrShadeLevels levels;
        // Alpha comes out as 255 whatever the side had, as the case with alpha 7 shows.
        CColor expected;
    };
    const Case cases[] = {
        // Facing the light with the fixed levels: 1.2 x the colour, clamped.
        {CUnitVector3d(0, 0, 1), CColor(100, 200, 250, 255), {}, CColor(120, 240, 255, 255)},
        // Turned away from the viewer: shaded as its front.
        {CUnitVector3d(0, 0, -1), CColor(100, 200, 250, 255), {}, CColor(120, 240, 255, 255)},
        // Edge-on to the light: only the dark level.
        {CUnitVector3d(1, 0, 0), CColor(100, 200, 50, 255), {}, CColor(40, 80, 20, 255)},
        // The sun's levels: light 50 %, dark 30 % + 0.2.
        {CUnitVector3d(0, 0, 1), CColor(100, 100, 100, 7), HlrShadeLevels::FromShadowSettings(true, 50, 30),
         CColor(100, 100, 100, 255)},
    };
    for (const Case& c : cases)
    {
        ShadeItem(item, c.levels, c.side, c.normal, light);
        EXPECT_EQ(item.colour.GetRGBA(), c.expected.GetRGBA());
    }
    // With the first argument false the percentages are ignored and the fixed light level stays.
    EXPECT_DOUBLE_EQ(HlrShadeLevels::FromShadowSettings(false, 50, 30).light, 0.8);
}

// A view whose model has the given sun settings.
class SunView : public kvtest::RecordingView
{
public:
    CShadowInfo* GetShadowInfo() override { return pInfo; }
    // Not owned; null stands for a model without sun settings.
    CShadowInfo* pInfo = nullptr;
};

TEST(HlrItem, ShadingLevelsComeFromTheViewsSunSettings)
{
    CUndoSuspend suspend(true);
    CShadowInfo info;
    // Levels are set in percent: light 50 gives 0.5, and dark 30 gives 0.3 + 0.2 = 0.5.
    info.SetLight(50);
    info.SetDark(30);
    SunView view;
    struct Case
    {
        const char* name;
        bool bInfo;
        bool bShadows;
        bool bSunForAll;
        double light;
        double dark;
    };
    // Either flag alone switches to the sun's levels; with both off, or without settings, the
    // fixed ones apply.
    const Case cases[] = {
        {"no settings", false, false, false, 0.8, 0.4},
        {"shadows off, sun not used", true, false, false, 0.8, 0.4},
        {"shadows shown", true, true, false, 0.5, 0.5},
        {"sun for all shading", true, false, true, 0.5, 0.5},
    };
    const CVector3d light(0, 0, 1);
    for (const Case& c : cases)
    {
        view.pInfo = c.bInfo ? &info : nullptr;
        info.SetDisplayShadowsSilently(c.bShadows);
        info.SetUseSunForAllShading(c.bSunForAll);
        const HlrShadeLevels levels = HlrShadeLevels::FromView(&view);
        EXPECT_DOUBLE_EQ(levels.light, c.light) << c.name;
        EXPECT_DOUBLE_EQ(levels.dark, c.dark) << c.name;
        // A face turned to the light: (light + dark) x its colour.
        HlrItem item{};
        ShadeItem(item, &view, CColor(100, 100, 100, 255), CUnitVector3d(0, 0, 1), light);
        // The cast drops the fraction: 120 for the fixed levels, 100 for the sun's.
        const int expected = static_cast<int>((c.light + c.dark) * 100);
        EXPECT_EQ(item.colour.GetRGBA(), CColor(expected, expected, expected, 255).GetRGBA()) << c.name;
    }
    // A null view is accepted and gets the fixed levels.
    EXPECT_DOUBLE_EQ(HlrShadeLevels::FromView(nullptr).light, 0.8);
}

TEST(HlrSort, SortsCarryTheirCompanions)
{
    // The fixed seed gives the same data on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int n : {0, 1, 2, 3, 11, 12, 13, 200, 5000})
    {
        std::vector<double> keys(n);
        std::vector<int> companion(n);
        std::vector<int> intKeys(n);
        std::vector<CPoint3d> points(n);
        for (int i = 0; i < n; ++i)
        {
            // Few distinct values, so runs of equal keys are common.
            keys[i] = static_cast<double>(random() % (n / 3 + 2));
            intKeys[i] = static_cast<int>(random() % 1000) - 500;
            companion[i] = i;
            // The x of each point repeats its key, so the later check needs no index to see that
            // the two moved together.
            points[i] = CPoint3d(keys[i], i, 0);
        }
        const std::vector<double> original(keys);
        const std::vector<int> originalInts(intKeys);
        SortDoublesWithIndex(keys.data(), n, companion.data());
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << n;
        // The companion holds original positions, so looking them up must give the sorted keys.
        // Equal keys may come out in any order; stability is not checked.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(original[companion[i]], keys[i]);

        // The first sort has shuffled the companions, so they are numbered afresh before they
        // serve the integer keys.
        for (int i = 0; i < n; ++i)
            companion[i] = i;
        SortIntsWithIndex(intKeys.data(), n, companion.data());
        EXPECT_TRUE(std::is_sorted(intKeys.begin(), intKeys.end())) << n;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(originalInts[companion[i]], intKeys[i]);

        // Starts from the unsorted copy, because keys is in order by now while points still
        // matches the original order.
        std::vector<double> pointKeys(original);
        SortDoublesWithPoints(pointKeys.data(), n, points.data());
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(points[i].m_x, pointKeys[i]);
    }
    // Already sorted and reversed input.
    std::vector<double> up(1000), down(1000);
    for (int i = 0; i < 1000; ++i)
    {
        up[i] = i;
        down[i] = 1000 - i;
    }
    // The companion array is optional: null sorts the keys alone.
    SortDoublesWithIndex(up.data(), 1000, nullptr);
    SortDoublesWithIndex(down.data(), 1000, nullptr);
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
    EXPECT_TRUE(std::is_sorted(down.begin(), down.end()));
}

} // namespace
