/*
 * Exercises two containers of void pointers: an index-addressed array whose SetSize grows it but
 * never reduces it, and a pointer-keyed map that is walked in ascending key order. The stored
 * values are integers cast to pointers and are never dereferenced, so there is nothing to free
 * behind them. The map walk hands one position through GetNextAssoc until it turns null.
 */
#include "macwin/cptrarray.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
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
    array.SetAtGrow(3, P(7));
    ASSERT_EQ(array.GetSize(), 4);
    EXPECT_EQ(array.GetAt(0), nullptr);
    EXPECT_EQ(array.GetAt(2), nullptr);
    EXPECT_EQ(array.GetAt(3), P(7));
    array.SetSize(1);
    EXPECT_EQ(array.GetSize(), 4) << "never shrinks";
    array.SetSize(6);
    EXPECT_EQ(array.GetSize(), 6);
    // Add returns the index of the new element, which is the size before the call.
    EXPECT_EQ(array.Add(P(9)), 6);
    array.SetAt(0, P(1));
    EXPECT_EQ(array[0], P(1));
    array.RemoveAt(0);
    // P(7) stood at index 3 and moves down by one when element 0 goes.
    EXPECT_EQ(array.GetAt(2), P(7));
    array.InsertAt(0, P(5), 2);
    EXPECT_EQ(array.GetAt(1), P(5));
    testing::internal::CaptureStdout();
    // An index equal to the size is already out of range. The failed condition is printed to
    // stdout, so the capture has to begin before the throwing calls.
    EXPECT_THROW(array.GetAt(array.GetSize()), std::out_of_range);
    EXPECT_THROW(array.SetAt(-1, nullptr), std::out_of_range);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("0 <= nIndex && nIndex < (int)size()"),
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
    map.SetAt(nullptr, P(0));
    // Setting a key again replaces its value, so the map still holds four entries.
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
