/*
 * Checks CShortArray by adding, removing, copying and swapping pointers into one static table, so
 * elements are compared by address and the ints are never read. Filled and the loops build arrays
 * through Add, which makes the expected capacities follow from the growth rule. Tests of refused
 * calls capture stderr around them, then check that the size did not change.
 */
#include "model/entity/simplearray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

int g_items[9000];

int* Item(int i)
{
    return &g_items[i];
}

CShortArray<int*> Filled(int n)
{
    CShortArray<int*> a;
    for (int i = 0; i < n; ++i)
        a.Add(Item(i));
    return a;
}

} // namespace

// The step is an eighth of the capacity, at least 4 and at most 1024: 31 / 8 is 3, so 31 grows by
// 4 to 35; 40 grows by 5 to 45; 8200 / 8 is 1025, so it grows by 1024 to 9224.
TEST(ShortArray, GrowsInSmallStepsThenByAnEighthCappedAt1024)
{
    CShortArray<int*> a;
    EXPECT_EQ(a.GetCapacity(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
    a.Add(Item(0));
    EXPECT_EQ(a.GetCapacity(), 4);
    for (int i = 1; i < 5; ++i)
        a.Add(Item(i));
    EXPECT_EQ(a.GetCapacity(), 8);

    struct Case
    {
        int full;
        int grown;
    };
    for (Case c : {Case{40, 45}, Case{8200, 9224}, Case{31, 35}, Case{32, 36}})
    {
        CShortArray<int*> b;
        // Setting the capacity first means the fill causes no growth, so the one Add past c.full
        // is the step measured.
        b.SetCapacity(c.full);
        for (int i = 0; i < c.full; ++i)
            b.Add(Item(i));
        ASSERT_EQ(b.GetCapacity(), c.full);
        b.Add(Item(c.full));
        EXPECT_EQ(b.GetCapacity(), c.grown) << c.full;
        for (int i = 0; i <= c.full; ++i)
            ASSERT_EQ(b[i], Item(i));
    }
}

TEST(ShortArray, RemovalKeepsOrderAndTheBlock)
{
    CShortArray<int*> a = Filled(6);
    // Returns the size left, 6 - 2 = 4, and closes the gap: items 0, 3, 4, 5 remain.
    EXPECT_EQ(a.RemoveAt(1, 2), 4);
    EXPECT_EQ(a[0], Item(0));
    EXPECT_EQ(a[1], Item(3));
    EXPECT_EQ(a[3], Item(5));
    EXPECT_EQ(a.RemoveLast(), Item(5));
    EXPECT_EQ(a.GetCapacity(), 8);
    // Emptying the array keeps its block; it takes SetCapacity(0) below to bring the data pointer
    // back to null.
    EXPECT_EQ(a.RemoveAt(0, a.GetSize()), 0);
    EXPECT_NE(a.GetData(), nullptr);
    a.SetCapacity(0);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetCapacity(), 0);
}

TEST(ShortArray, SmallerCapacityTruncatesAndCopiesAreDeep)
{
    CShortArray<int*> a = Filled(10);
    CShortArray<int*> copy(a);
    a.SetCapacity(3);
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[2], Item(2));
    EXPECT_EQ(copy.GetSize(), 10);
    // Ten Adds take the capacity through 4 and 8 to 12, and the copy takes over 12 rather than its
    // size.
    EXPECT_EQ(copy.GetCapacity(), 12);
    EXPECT_EQ(copy[9], Item(9));
    CShortArray<int*> empty;
    CShortArray<int*> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.GetCapacity(), 0);
}

TEST(ShortArray, BadIndicesAreReportedAndTouchNothing)
{
    CShortArray<int*> a = Filled(2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(a[-1], nullptr);
    EXPECT_EQ(a.GetAt(2), nullptr);
    a.SetAt(2, Item(7));
    // ElementAt returns something assignable even for a bad index, so the write must land outside
    // the array's elements.
    a.ElementAt(5) = Item(7);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("failed assertion `nIndex >= 0 && nIndex < m_nSize'"), std::string::npos);
    EXPECT_EQ(a.GetSize(), 2);

    CShortArray<int*> empty;
    testing::internal::CaptureStderr();
    EXPECT_EQ(empty.RemoveLast(), nullptr);
    EXPECT_EQ(empty.RemoveAt(0, 1), 0);
    out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("`m_nSize > 0'"), std::string::npos);
    EXPECT_NE(out.find("`nIndex + nCount <= m_nSize'"), std::string::npos);
    EXPECT_EQ(empty.GetSize(), 0);
}

TEST(ShortArray, AFullArrayRefusesMore)
{
    CShortArray<int*> a;
    for (int i = 0; i < CShortArray<int*>::kMaxSize; ++i)
        a.Add(Item(i % 9000));
    EXPECT_EQ(a.GetSize(), 65535);
    testing::internal::CaptureStderr();
    EXPECT_EQ(a.Add(Item(0)), -1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(a.GetSize(), 65535);
    EXPECT_EQ(a.GetCapacity(), 65535);
}

// The first slots live in the array itself: every way in and out of that room keeps the contents,
// and a copy or swap never shares slots with its source.
template <int kInline> void CheckSlotsKeptAcrossTheInlineRoom()
{
    using Array = CShortArray<int*, kInline>;
    struct Case
    {
        int size;
        int capacity;
    };
    for (Case from :
         {Case{0, 0}, Case{1, 1}, Case{kInline, kInline}, Case{kInline + 1, kInline + 3}, Case{9, 40}})
        for (int to : {0, 1, kInline, kInline + 1, 12})
        {
            Array a;
            a.SetCapacity(from.capacity);
            for (int i = 0; i < from.size; ++i)
                a.Add(Item(i));
            ASSERT_EQ(a.GetCapacity(), from.capacity);
            // Capacities from 1 to kInline use the slots in the object, so the data pointer lies
            // within the object's own bytes; with kInline 4, capacity 4 is inside and 7 is not.
            const bool bInside = from.capacity > 0 && from.capacity <= kInline;
            const auto* pBytes = reinterpret_cast<const char*>(&a);
            const auto* pData = reinterpret_cast<const char*>(a.GetData());
            EXPECT_EQ(bInside, pData >= pBytes && pData < pBytes + sizeof(Array)) << from.capacity;

            Array copy(a);
            a.SetCapacity(to);
            const int kept = std::min(from.size, to);
            ASSERT_EQ(a.GetSize(), kept) << from.capacity << " to " << to;
            ASSERT_EQ(a.GetCapacity(), to);
            EXPECT_EQ(a.GetData() == nullptr, to == 0);
            for (int i = 0; i < kept; ++i)
                EXPECT_EQ(a[i], Item(i)) << from.capacity << " to " << to << " at " << i;
            // Fills a to its new capacity with values from Item(100) up, distinct from the kept
            // ones, which would also show in copy if the two shared slots.
            while (a.GetSize() < to)
                a.Add(Item(100 + a.GetSize()));

            // The copy kept what a had, whatever became of a's slots since.
            ASSERT_EQ(copy.GetSize(), from.size);
            for (int i = 0; i < from.size; ++i)
                EXPECT_EQ(copy[i], Item(i));

            a.Swap(copy);
            ASSERT_EQ(a.GetSize(), from.size);
            ASSERT_EQ(copy.GetSize(), to);
            for (int i = 0; i < from.size; ++i)
                EXPECT_EQ(a[i], Item(i));
            for (int i = 0; i < to; ++i)
                EXPECT_EQ(copy[i], i < kept ? Item(i) : Item(100 + i));
            // copy is full after the swap, so this Add has to grow it; a must not see the new
            // element.
            copy.Add(Item(8999));
            EXPECT_EQ(copy[to], Item(8999));
            EXPECT_EQ(a.Find(Item(8999)), -1);
        }
}

TEST(ShortArray, SlotsInsideTheArrayKeepTheirContentsThroughGrowthCopiesAndSwaps)
{
    CheckSlotsKeptAcrossTheInlineRoom<1>();
    CheckSlotsKeptAcrossTheInlineRoom<4>();
    // The room of one slot is the pointer's own: a face's list of its one loop costs nothing more.
    EXPECT_EQ(sizeof(CShortArray<int*>), 2 * sizeof(void*));
    EXPECT_EQ(sizeof(CShortArray<int*, 4>), 5 * sizeof(void*));
}
