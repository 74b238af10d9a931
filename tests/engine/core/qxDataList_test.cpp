/*
 * Checks the growable lists: when their buffer grows, how runs of elements are inserted and
 * removed, and how searching and sorting treat equal and missing keys. Most tests build an integer
 * list through the fixture, change it, and compare its contents with a std::vector. The operations
 * with a 4 in their name take four-byte elements by address, and some also take a comparison
 * callback. Later tests cover sorted pointer sets, the element type each list class declares, deep
 * copies, and a list used again after destruct().
 */
#include "engine/core/qxDataList.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

// The element comes first and the key second. Comparing instead of subtracting keeps the sign
// right for values far apart, where a difference could overflow.
int compareInts(const void* element, const void* key)
{
    int a = *static_cast<const int*>(element);
    int b = *static_cast<const int*>(key);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Orders by the low byte only, so that equal keys can carry a distinguishing high part.
int compareLowByte(const void* element, const void* key)
{
    // Both operands lie between 0 and 255, so this subtraction cannot overflow. 0x102 and 0x302
    // compare as equal.
    return (*static_cast<const int*>(element) & 0xFF) - (*static_cast<const int*>(key) & 0xFF);
}

class DataListTest : public qxEngineTest
{
protected:
    // Appends one value at a time, so the capacity follows the growth rule: five values leave a
    // capacity of 8, and no values leave no buffer.
    qxSmartPointer<qxIntList> makeInts(std::vector<int> values)
    {
        qxSmartPointer<qxIntList> list;
        list.adopt(qxIntList::_instantiateFromPool(nullptr));
        for (int v : values)
            list->append(v);
        return list;
    }
    // Reads as many elements as the count says, so the count must not exceed the capacity when
    // this is called.
    static std::vector<int> contents(const qxIntList* list)
    {
        return std::vector<int>(list->getArray(), list->getArray() + list->getCount());
    }
};

} // namespace

TEST(DataListGrowth, FollowsTheRule)
{
    struct Case
    {
        int capacity, required, expected;
    };
    // Starting from at least 4, the capacity doubles up to 1024 and then rises by 1024 until it is
    // enough: 4 needing 5 gives 8, 512 needing 1025 gives 2048, 2048 needing 2049 gives 3072.
    // Doubling does not round to a power of two, so 1000 gives 2000. A capacity that already
    // suffices stays, as 16 does, but an empty list gets 4 even when nothing is required.
    for (Case c : {Case{0, 1, 4}, Case{4, 5, 8}, Case{0, 0, 4}, Case{2, 3, 4}, Case{1000, 1001, 2000},
                   Case{1024, 1025, 2048}, Case{2048, 2049, 3072}, Case{512, 1025, 2048}, Case{0, 3000, 3072},
                   Case{16, 16, 16}})
        EXPECT_EQ(qxDataList::growCapacity(c.capacity, c.required), c.expected)
            << c.capacity << " " << c.required;
}

TEST_F(DataListTest, AppendGrowsByTheRule)
{
    auto list = makeInts({});
    EXPECT_EQ(list->getCapacity(), 0);
    EXPECT_EQ(list->getData(), nullptr);
    std::vector<int> seen;
    // 2100 elements go past 2048, so the last growth seen is one by a fixed step and not a
    // doubling.
    for (int i = 0; i < 2100; ++i)
    {
        int before = list->getCapacity();
        list->append(i);
        if (list->getCapacity() != before)
            seen.push_back(list->getCapacity());
    }
    std::vector<int> expected = {4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 3072};
    EXPECT_EQ(seen, expected);
    for (int i = 0; i < 2100; ++i)
        ASSERT_EQ((*list)[i], i);
}

TEST_F(DataListTest, CapacityAndCount)
{
    auto list = makeInts({1, 2, 3, 4, 5});
    ASSERT_EQ(list->getCapacity(), 8);
    // Replacing the buffer even without growth keeps the contents.
    void* old = list->getData();
    list->resizeAndSetCount(6, 4);
    EXPECT_NE(list->getData(), old);
    EXPECT_EQ(list->getCapacity(), 8);
    EXPECT_EQ(list->getCount(), 6);
    // Only the first five are compared: the sixth was added by raising the count and was given no
    // value.
    EXPECT_EQ(std::vector<int>(list->getArray(), list->getArray() + 5), (std::vector<int>{1, 2, 3, 4, 5}));
    list->resizeAndSetCount(2, 4);
    EXPECT_EQ(list->getCapacity(), 8);
    EXPECT_EQ(contents(list), (std::vector<int>{1, 2}));
    // Below the count: the count stays as it was.
    list->setCapacity(1, 4);
    EXPECT_EQ(list->getCapacity(), 1);
    EXPECT_EQ(list->getCount(), 2);
    // setCapacity leaves the count alone, so the test lowers it by hand, here and after the buffer
    // is gone. The append further down then starts at index 0.
    list->_count = 1;
    list->setCapacity(0, 4);
    EXPECT_EQ(list->getData(), nullptr);
    list->_count = 0;
    list->append(9);
    EXPECT_EQ(list->getCapacity(), 4);
    // Appends one four-byte value and returns that value, not its index or the new count.
    EXPECT_EQ(list->resizeAndSetCount4For1(11), 11);
    EXPECT_EQ(contents(list), (std::vector<int>{9, 11}));
    // clean shrinks to the count.
    list->clean();
    EXPECT_EQ(list->getCapacity(), 2);
    EXPECT_EQ(contents(list), (std::vector<int>{9, 11}));
}

TEST_F(DataListTest, InsertAndRemoveRuns)
{
    auto list = makeInts({1, 2, 3, 4, 5});
    int run[] = {7, 8};
    // The arguments are the position, the number of elements and their source. What stood at
    // position 2 moves up behind the new run.
    list->insert4(2, 2, run);
    EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 7, 8, 3, 4, 5}));
    // A position equal to the count, here 7, is allowed and adds at the end.
    list->insert4(7, 1, run);
    EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 7, 8, 3, 4, 5, 7}));
    // Runs of length zero change nothing, whether inserted or removed.
    list->insert4(0, 0, run);
    list->remove4(1, 0);
    EXPECT_EQ(list->getCount(), 8);
    // Takes out three elements from index 1 on, here 2, 7 and 8.
    list->remove4(1, 3);
    EXPECT_EQ(contents(list), (std::vector<int>{1, 3, 4, 5, 7}));
    // The form for a single element returns the count that is left: 4 of 5, then 3 of 4.
    EXPECT_EQ(list->remove4(4), 4);
    EXPECT_EQ(list->remove4(0), 3);
    EXPECT_EQ(contents(list), (std::vector<int>{3, 4, 5}));
    list->remove(1, 2);
    EXPECT_EQ(contents(list), (std::vector<int>{3}));
    // A list appended to itself, across a growth of its buffer.
    auto twice = makeInts({1, 2, 3, 4});
    twice->concatenate(twice);
    // The eight elements fill the capacity the rule gives, so this append has to replace the
    // buffer that its own argument was read from.
    twice->append((*twice)[0]);
    EXPECT_EQ(contents(twice), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4, 1}));
    auto other = makeInts({6, 7});
    list->concatenate(other);
    EXPECT_EQ(contents(list), (std::vector<int>{3, 6, 7}));
    list->setAll(2);
    EXPECT_EQ(contents(list), (std::vector<int>{2, 2, 2}));
}

TEST_F(DataListTest, SortedSearchTable)
{
    struct Case
    {
        std::vector<int> values;
        int key;
        int found;  // sortedFind
        int insert; // binaryInsert
    };
    // A missing key gives -1 from the search and the place that keeps the order from the insert: 4
    // in {1, 3, 5, 7} belongs at 2, and 9 at 4, which is the count. A key that is present gives
    // its own index in both columns, so a new equal element would go before the old one.
    const Case cases[] = {
        {{}, 5, -1, 0},
        {{5}, 5, 0, 0},
        {{5}, 7, -1, 1},
        {{5}, 1, -1, 0},
        {{1, 3, 5, 7}, 9, -1, 4},
        {{1, 3, 5, 7}, 0, -1, 0},
        {{1, 3, 5, 7}, 4, -1, 2},
        {{1, 3, 5, 7}, 7, 3, 3},
        {{1, 3, 5, 7, 9}, 5, 2, 2},
        {{1, 3, 5, 7, 9}, 6, -1, 3},
    };
    for (const Case& c : cases)
    {
        auto list = makeInts(c.values);
        // The callback forms and the typed forms must agree on every row.
        EXPECT_EQ(list->sortedFind4(&c.key, compareInts), c.found) << c.key;
        EXPECT_EQ(list->binaryInsert4(&c.key, compareInts), c.insert) << c.key;
        EXPECT_EQ(list->sortedFind(c.key), c.found) << c.key;
        EXPECT_EQ(list->binaryInsert(c.key), c.insert) << c.key;
    }
}

TEST_F(DataListTest, FindAndUnsorted)
{
    auto list = makeInts({1, 2, 2, 1});
    int two = 2;
    // The last argument is the index where the search starts, and that index is included: from 2
    // it finds the second 2, from 3 it finds nothing.
    EXPECT_EQ(list->find4(&two, compareInts, 0), 1);
    EXPECT_EQ(list->find4(&two, compareInts, 2), 2);
    EXPECT_EQ(list->find4(&two, compareInts, 3), -1);
    // The answer is the index of the first element smaller than the one before it. The equal
    // neighbours at 1 and 2 are in order, so the 1 at index 3 is reported.
    EXPECT_EQ(list->findFirstUnsorted(compareInts, 4), 3);
    EXPECT_EQ(makeInts({1, 2, 2, 3})->findFirstUnsorted(compareInts, 4), -1);
    // Removes only the first match; the other 2 stays.
    EXPECT_EQ(list->removeByValue(2, 0), Qon::kSuccess);
    EXPECT_EQ(list->removeByValue(7, 0), Qon::kFailure);
    EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 1}));
}

TEST_F(DataListTest, BubbleSortIsStable)
{
    auto list = makeInts({3, 1, 2});
    list->bubbleSort4(compareInts);
    EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 3}));
    // Equal low bytes keep their order (the high byte tells them apart).
    auto stable = makeInts({0x102, 0x201, 0x302, 0x401, 0x500});
    stable->bubbleSort4(compareLowByte);
    // The low bytes were 2, 1, 2, 1, 0. Within the ones 0x201 still precedes 0x401, and within the
    // twos 0x102 precedes 0x302.
    EXPECT_EQ(contents(stable), (std::vector<int>{0x500, 0x201, 0x401, 0x102, 0x302}));
    auto one = makeInts({4});
    one->bubbleSort4(compareInts);
    EXPECT_EQ(contents(one), (std::vector<int>{4}));
}

TEST_F(DataListTest, PointerListsKeepASortedSet)
{
    qxSmartPointer<qxPointerList> list;
    list.adopt(qxPointerList::_instantiateFromPool(nullptr));
    // The cells only lend their addresses, which rise with the index, so the expected order is
    // known.
    int cells[5];
    void* order[] = {&cells[3], &cells[1], &cells[4], &cells[1], &cells[0]};
    std::vector<int> answers;
    for (void* p : order)
        answers.push_back(list->sortedAddUnique(p));
    // Each answer is the pointer's index at the time of the call. Cell 3 goes into an empty list
    // at 0, cell 1 before it at 0, cell 4 at the end at 2. The second cell 1 is found at 0 and not
    // added, and cell 0 goes in front. A duplicate therefore cannot be told from an insertion by
    // the answer alone.
    EXPECT_EQ(answers, (std::vector<int>{0, 0, 2, 0, 0}));
    ASSERT_EQ(list->getCount(), 4);
    EXPECT_EQ(list->get(0), &cells[0]);
    EXPECT_EQ(list->get(3), &cells[4]);
    EXPECT_EQ(list->sortedFind((void*)&cells[3]), 2);
    EXPECT_EQ(list->sortedRemoveByValue(&cells[3]), Qon::kSuccess);
    EXPECT_EQ(list->sortedRemoveByValue(&cells[3]), Qon::kFailure);
    EXPECT_EQ(list->getElementSize(), (int)sizeof(void*));
}

TEST_F(DataListTest, ClassesDescribeTheirElements)
{
    qxSmartPointer<qxDataList> plain;
    plain.adopt(qxDataList::_instantiateFromPool(nullptr));
    // The plain base class declares no element type, which it reports as -1.
    EXPECT_EQ(plain->getElementSize(), -1);
    struct Case
    {
        qxMetaObject* meta;
        qxMetaField* handle;
        qxMetaField* type;
        int size;
    };
    qxIntList::dazRegister();
    qxDoubleList::dazRegister();
    qxPointerList::dazRegister();
    for (Case c : {Case{qxIntList::_Meta, qxIntList::k_data, qxIntMetaField::_MetaField, 4},
                   Case{qxDoubleList::_Meta, qxDoubleList::k_data, qxDoubleMetaField::_MetaField, 8},
                   Case{qxPointerList::_Meta, qxPointerList::k_data, qxRawRefMetaField::_MetaField, 8}})
    {
        ASSERT_NE(c.meta, nullptr);
        auto* field = static_cast<qxMemoryRefMetaField*>(c.meta->getMetaField("_data"));
        EXPECT_EQ(field, c.handle);
        EXPECT_EQ(field->_memType, c.type);
        // Each typed list must have its own field for _data. Sharing the base class's field would
        // give all of them one element type.
        EXPECT_NE(field, qxDataList::k_data);
        qxSmartPointer<qxDataList> list;
        // The list is made through its meta object and held as the base class, so the size has to
        // come from the object's actual class.
        list.adopt(static_cast<qxDataList*>(c.meta->createInstance()));
        EXPECT_EQ(list->getElementSize(), c.size);
    }
}

TEST_F(DataListTest, CopiesOwnTheirBuffer)
{
    auto list = makeInts({1, 2, 3});
    qxSmartPointer<qxObject> copy = list->createCopyRef(qxObject::kCopyDeep);
    auto* other = static_cast<qxIntList*>(copy.get());
    EXPECT_NE(other->getData(), list->getData());
    // A shared buffer or count would let this append show in the original.
    other->append(4);
    EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(contents(other), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(DataListTest, DestructedListHoldsNothing)
{
    // Whoever still walks a list after its block went back (a release that comes after a
    // destruct) finds no elements.
    auto list = makeInts({1, 2, 3});
    list->destruct();
    EXPECT_EQ(list->getData(), nullptr);
    EXPECT_EQ(list->getCount(), 0);
    EXPECT_EQ(list->getCapacity(), 0);
    // After destruct the list behaves like a new one: the append gets a fresh buffer and writes at
    // index 0.
    list->append(7);
    EXPECT_EQ(contents(list), (std::vector<int>{7}));
}

} // namespace Qon::Core
