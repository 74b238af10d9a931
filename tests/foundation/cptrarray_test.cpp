/*
 * Exercises a growable array of void pointers and a pointer-to-pointer map through their public
 * calls alone. The stored pointers are made from plain numbers and are only compared. A map walk
 * starts from GetStartPosition, and GetNextAssoc then moves the position on until it turns null,
 * which is also what an empty map gives at once.
 */
#include "foundation/cptrarray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace
{
// P(0) compares equal to nullptr, which the null key and null value checks below rely on.
void* P(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}
} // namespace

TEST(PtrArrayTest, GrowsOnlyOnRequest)
{
    CPtrArray array;
    EXPECT_EQ(array.GetSize(), 0);
    EXPECT_EQ(array.GetUpperBound(), -1);
    // Writing at index 3 of an empty array makes its size 4, and the skipped slots read as null.
    array.SetAtGrow(3, P(7));
    ASSERT_EQ(array.GetSize(), 4);
    EXPECT_EQ(array.GetAt(0), nullptr);
    EXPECT_EQ(array.GetAt(2), nullptr);
    EXPECT_EQ(array.GetAt(3), P(7));
    array.SetSize(1);
    EXPECT_EQ(array.GetSize(), 4) << "never shrinks";
    array.SetSize(6);
    EXPECT_EQ(array.GetSize(), 6);
    // Add answers the index of the new element, which is the old size: 6 before, 7 elements after.
    EXPECT_EQ(array.Add(P(9)), 6);
    array.SetAt(0, P(1));
    EXPECT_EQ(array[0], P(1));
    array.RemoveAt(0);
    // The 7 stood at index 3, and removing index 0 moves it down to 2.
    EXPECT_EQ(array.GetAt(2), P(7));
    // Inserts two copies, at indices 0 and 1.
    array.InsertAt(0, P(5), 2);
    EXPECT_EQ(array.GetAt(1), P(5));
    testing::internal::CaptureStderr();
    // A bad index both prints the failed condition and throws, so stderr is captured around the
    // two calls.
    EXPECT_THROW(array.GetAt(array.GetSize()), std::out_of_range);
    EXPECT_THROW(array.SetAt(-1, nullptr), std::out_of_range);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("0 <= nIndex && nIndex < (int)size()"),
              std::string::npos);
    array.RemoveAll();
    EXPECT_EQ(array.GetSize(), 0);
}

TEST(MapPtrToPtrTest, LookupAndOrderedIteration)
{
    CMapPtrToPtr map(64);
    map.InitHashTable(137);
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    map.SetAt(P(0x30), P(3));
    map.SetAt(P(0x10), P(1));
    map.SetAt(P(0x20), P(2));
    // Null is an ordinary key and may carry a null value, so only the result of Lookup tells
    // whether a key is present.
    map.SetAt(nullptr, P(0));
    // Setting a key again replaces its value: four keys remain, and three after the removal below.
    map.SetAt(P(0x20), P(22));
    void* value = P(99);
    EXPECT_TRUE(map.Lookup(nullptr, value));
    EXPECT_EQ(value, nullptr);
    EXPECT_FALSE(map.Lookup(P(0x40), value));
    EXPECT_EQ(value, nullptr) << "left untouched";

    std::vector<uintptr_t> keys;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr)
    {
        void* key;
        map.GetNextAssoc(pos, key, value);
        keys.push_back(reinterpret_cast<uintptr_t>(key));
    }
    EXPECT_EQ(keys, (std::vector<uintptr_t>{0, 0x10, 0x20, 0x30}));

    // Stopping early: the caller releases the iterator.
    pos = map.GetStartPosition();
    void* key;
    map.GetNextAssoc(pos, key, value);
    ReleasePosition(pos);

    EXPECT_TRUE(map.RemoveKey(P(0x10)));
    EXPECT_EQ(map.GetCount(), 3);
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
}

TEST(MapPtrToPtrTest, ManyEntriesSurviveGrowthAndRemovalInAnyOrder)
{
    // Keys spaced like heap objects, so many share their low bits; every third removed, then looked up.
    CMapPtrToPtr map;
    constexpr uintptr_t kCount = 5000;
    for (uintptr_t i = 1; i <= kCount; ++i)
        map.SetAt(P(i * 64), P(i));
    map.SetAt(P(~uintptr_t{0}), P(7));
    EXPECT_EQ(map.GetCount(), static_cast<INT_PTR>(kCount + 1));
    // Takes out 1666 of the 5000 spaced keys, so 3334 of them and the all-ones key stay.
    for (uintptr_t i = 3; i <= kCount; i += 3)
        EXPECT_TRUE(map.RemoveKey(P(i * 64)));
    EXPECT_FALSE(map.RemoveKey(P(3 * 64)));
    for (uintptr_t i = 1; i <= kCount; ++i)
    {
        void* value = nullptr;
        EXPECT_EQ(map.Lookup(P(i * 64), value), i % 3 != 0) << i;
        if (i % 3 != 0)
        {
            EXPECT_EQ(value, P(i));
        }
    }
    void* value = nullptr;
    EXPECT_TRUE(map.Lookup(P(~uintptr_t{0}), value));
    EXPECT_EQ(value, P(7));
    // Indexing an existing key gives access to its stored value, so the assignment replaces P(1)
    // without adding an entry.
    map[P(64)] = P(99);
    EXPECT_TRUE(map.Lookup(P(64), value));
    EXPECT_EQ(value, P(99));

    // Visited in ascending key order, the highest address last.
    std::vector<uintptr_t> keys;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr)
    {
        void* key = nullptr;
        map.GetNextAssoc(pos, key, value);
        keys.push_back(reinterpret_cast<uintptr_t>(key));
    }
    EXPECT_EQ(keys.size(), static_cast<size_t>(map.GetCount()));
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(keys.back(), ~uintptr_t{0});
    EXPECT_TRUE(map.RemoveKey(P(~uintptr_t{0})));
    EXPECT_FALSE(map.Lookup(P(~uintptr_t{0}), value));
}
