/*
 * Exercises a pointer list that keeps no references to its entries: how it grows, what a removal
 * returns and what happens to slots past the count. The last test covers smart pointer assignment,
 * which does count references. List entries are made-up addresses, so list operations may store
 * and compare them but not follow them.
 */
#include "engine/core/__internalObjectList.h"

#include <gtest/gtest.h>

#include "engine/core/qxMallocMemoryPool.h"
#include "engine/core/qxSmartPointer.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

class ListTest : public qxEngineObjectTest<__internalObjectList>
{
protected:
    void SetUp() override
    {
        qxEngineObjectTest::SetUp();
        // Each entry is the address of its own array slot, which gives eight distinct non-null
        // values without creating objects.
        for (auto& o : objects)
            o = reinterpret_cast<qxObject*>(&o); // entries hold no reference
    }
    qxSmartPointer<__internalObjectList>& list = object;
    qxObject* objects[8];
};

} // namespace

TEST_F(ListTest, CreatedThroughItsClassWithTwelveSlots)
{
    EXPECT_EQ(list->getCount(), 0);
    EXPECT_EQ(list->getCapacity(), 12);
}

TEST_F(ListTest, GrowsByTheRule)
{
    qxSmartPointer<__internalObjectList> small;
    small.adopt(static_cast<__internalObjectList*>(__internalObjectList::instanceFunction(nullptr)));
    // Cuts the starting block of twelve slots to four, so that a fifth append already forces
    // growth. Only `_data` is assigned, and `getCapacity` answers 4 at once.
    small->_data = reinterpret_cast<qxObject**>(small->realloc(small->_data, 4 * sizeof(qxObject*)));
    EXPECT_EQ(small->getCapacity(), 4);
    for (int i = 0; i < 5; ++i)
        small->append(objects[i]);
    EXPECT_GE(small->getCapacity(), 8);
    for (int i = 5; i < small->getCapacity(); ++i)
        EXPECT_EQ(small->get(i), nullptr);

    qxSmartPointer<__internalObjectList> sparse;
    sparse.adopt(static_cast<__internalObjectList*>(__internalObjectList::instanceFunction(nullptr)));
    sparse->_data = reinterpret_cast<qxObject**>(sparse->realloc(sparse->_data, 4 * sizeof(qxObject*)));
    sparse->set(10, objects[0]);
    // Index 10 needs eleven slots: doubling goes from 4 to 8 to 16. `set` fills a slot without
    // raising the count, which stays 0.
    EXPECT_GE(sparse->getCapacity(), 16);
    EXPECT_EQ(sparse->getCount(), 0);

    // Index 1023 needs 1024 slots. One index more makes the list grow by half, 1024 + 512 = 1536,
    // instead of doubling.
    sparse->expandToIndex(1023);
    EXPECT_EQ(sparse->getCapacity(), 1024);
    sparse->expandToIndex(1024);
    EXPECT_EQ(sparse->getCapacity(), 1536);
}

TEST_F(ListTest, RemovingByPositionAndByObject)
{
    for (int i = 0; i < 6; ++i)
        list->append(objects[i]);
    EXPECT_EQ(list->remove(-1), -1);
    EXPECT_EQ(list->remove(6), -1);
    EXPECT_EQ(list->getCount(), 6);
    list->set(2, objects[7]);
    list->set(5, objects[7]);
    // The list is now 0, 1, 7, 3, 4, 7. `remove` with an object searches from the end and finds
    // position 5, whereas `findAndRemove` below searches from the front and finds 2.
    EXPECT_EQ(list->remove(objects[7]), 5);
    list->append(objects[7]);
    EXPECT_EQ(list->findAndRemove(objects[7]), 2);
    EXPECT_EQ(list->findAndRemove(objects[6]), -1);
    EXPECT_EQ(list->getCount(), 5);
    EXPECT_EQ(list->get(4), objects[7]);
    list->clean();
    // Position 5 is past the count of 5, and `clean` leaves null there.
    EXPECT_EQ(list->get(5), nullptr);
    list->insert(0, objects[6]);
    EXPECT_EQ(list->get(0), objects[6]);
    EXPECT_EQ(list->get(1), objects[0]);
}

TEST_F(ListTest, SmartPointerAssignments)
{
    qxTestNode* node = qxTestNode::_instantiateFromPool(nullptr);
    qxSmartPointer<qxTestNode> only;
    only.adopt(node);
    // Dropping the old reference before taking the new one would destroy the node here, as it has
    // only one.
    only = node; // the same object: still alive, still one reference
    EXPECT_EQ(node->getRefCount(), 1u);
    qxSmartPointer<qxTestNode> second = only;
    EXPECT_EQ(node->getRefCount(), 2u);
    second = static_cast<qxTestNode*>(nullptr);
    EXPECT_EQ(node->getRefCount(), 1u);

    qxTestLog().clear();
    only = static_cast<qxTestNode*>(nullptr);
    EXPECT_FALSE(qxTestLog().empty()); // destroyed

    qxSmartPointer<qxMallocMemoryPool> pool;
    pool.adopt(qxMallocMemoryPool::_instantiateFromPool(nullptr));
    pool->activate();
    qxSmartPointer<qxTestNode> made;
    // Assigning the wrapper creates the object in the given pool, and the pointer holds its only
    // reference.
    made = qxTypeWrapperWithMemoryPool<qxTestNode>(pool);
    EXPECT_EQ(made->getMemoryPool(), pool.get());
    EXPECT_EQ(made->getRefCount(), 1u);
    made = qxTypeWrapper<qxTestNode>();
    EXPECT_EQ(made->getMemoryPool(), qxMemoryPool::getCurrentMemoryPool());
}

} // namespace Qon::Core
