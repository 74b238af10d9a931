/*
 * Tests the object lists with a focus on ownership: a counted list holds one reference for each
 * slot an object fills, so the tests read reference counts after each change. The fixture keeps
 * one reference of its own to every node it makes, which lets a test look at a node after the list
 * has let it go. Searches and sorted operations work by address, by a comparison function or by a
 * field, and the sorted ones need a list already in that order. The last tests cover lists that do
 * not count references and the list ordered by dependencies.
 */
#include "engine/core/qxObjectList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

class ObjectListTest : public qxEngineTest
{
protected:
    void SetUp() override
    {
        // The engine has to run before a class can be registered or a list created.
        qxEngineTest::SetUp();
        qxTestNode::dazRegister();
        list.adopt(qxObjectList::_instantiateFromPool(nullptr));
    }
    void TearDown() override
    {
        // The list gives up its references first, then the test's own are released, which frees
        // the nodes. The engine is stopped last, because releasing objects still needs it.
        list = nullptr;
        for (qxTestNode* n : nodes)
            n->release();
        nodes.clear();
        qxEngineTest::TearDown();
    }
    // Nodes owned by the test (one reference each), with _count set to the given values.
    qxTestNode* node(int count)
    {
        // A new node starts with one reference, which the nodes vector keeps until TearDown.
        qxTestNode* n = qxTestNode::_instantiateFromPool(nullptr);
        n->_count = count;
        nodes.push_back(n);
        return n;
    }
    std::vector<qxObject*> contents() const
    {
        return std::vector<qxObject*>(list->getArray(), list->getArray() + list->getCount());
    }
    bool tailIsNull() const
    {
        // Slots from the count up to the capacity have to be null, so that no pointer to a
        // released object stays behind a shortened list. get is used here past the count on
        // purpose.
        for (int i = list->getCount(); i < list->getCapacity(); ++i)
            if (list->get(i))
                return false;
        return true;
    }

    qxSmartPointer<qxObjectList> list;
    std::vector<qxTestNode*> nodes;
};

int compareCounts(const void* element, const void* key)
{
    // The arguments are addresses of list slots, hence pointers to pointers. The sign of the
    // difference gives the order and 0 means equal; null elements are not allowed, and the counts
    // must be small enough not to overflow the subtraction.
    auto* a = *static_cast<qxTestNode* const*>(element);
    auto* b = *static_cast<qxTestNode* const*>(key);
    return a->_count - b->_count;
}

} // namespace

TEST_F(ObjectListTest, ReferencesFollowTheElements)
{
    qxTestNode* a = node(1);
    list->append(a);
    list->append(a);
    // One reference belongs to the test and two to the list, since the same object fills two
    // slots.
    EXPECT_EQ(a->getRefCount(), 3u);
    EXPECT_EQ(list->removeAllByValue(a, 0), 2);
    EXPECT_EQ(a->getRefCount(), 1u);
    EXPECT_TRUE(tailIsNull());

    qxTestNode* b = node(2);
    list->append(a);
    list->append(b);
    list->append(nullptr);
    // Removing index 2 before index 1 keeps the positions valid, and also shows that a null
    // element can be removed.
    list->remove(2);
    list->remove(1);
    EXPECT_EQ(b->getRefCount(), 1u);
    EXPECT_TRUE(tailIsNull());
    // setAll with an element already in the list keeps it alive.
    list->setAll(a);
    EXPECT_EQ(a->getRefCount(), 2u);
    // Replacing an element moves the list's reference: a drops from 2 to 1 and b rises from 1 to
    // 2.
    list->set(0, b);
    EXPECT_EQ(a->getRefCount(), 1u);
    EXPECT_EQ(b->getRefCount(), 2u);
    list->removeAll();
    EXPECT_EQ(b->getRefCount(), 1u);
    EXPECT_EQ(list->getCount(), 0);
}

TEST_F(ObjectListTest, SetCountReleasesWhatIsCut)
{
    qxTestNode* a = node(1);
    qxTestNode* b = node(2);
    // Room for 8 elements is reserved first, so growing to 5 must not move the buffer. The added
    // slots read as null.
    list->setCapacity(8, sizeof(qxObject*));
    list->append(a);
    list->append(b);
    void* buffer = list->getData();
    list->setCount(5);
    EXPECT_EQ(list->getData(), buffer);
    EXPECT_EQ(list->get(3), nullptr);
    // Cutting the count to 1 drops index 1 and with it the list's reference to b; a at index 0
    // keeps its own.
    list->setCount(1);
    EXPECT_EQ(b->getRefCount(), 1u);
    EXPECT_EQ(a->getRefCount(), 2u);
    EXPECT_TRUE(tailIsNull());
    // clearAll empties the slots and releases their objects but keeps the count, unlike removeAll,
    // which brings it to 0.
    list->clearAll();
    EXPECT_EQ(list->getCount(), 1);
    EXPECT_EQ(a->getRefCount(), 1u);
}

TEST_F(ObjectListTest, UniqueInsertions)
{
    std::vector<qxTestNode*> n = {node(0), node(1), node(2), node(3), node(4)};
    for (qxTestNode* x : n)
        list->append(x);
    // An object already present is not moved; the result is where it stands, here 3.
    EXPECT_EQ(list->prependUnique(n[3]), 3);
    qxTestNode* fresh = node(9);
    EXPECT_EQ(list->prependUnique(fresh), 0);
    EXPECT_EQ(list->get(0), fresh);
    // The node prepended above shifted the others by one, so n[4] is now at 5.
    EXPECT_EQ(list->appendUnique(n[4]), 5);
    qxTestNode* same = node(2);
    // same is a different object whose count equals that of n[2]. With the comparison function
    // this is a duplicate, so it is not added and the result is the position of n[2], 3.
    EXPECT_EQ(list->appendUnique(same, compareCounts), 3);
    EXPECT_EQ(list->getCount(), 6);
    EXPECT_EQ(list->appendUnique(node(7), compareCounts), 6);
    // By address, same is not in the list. By count it matches n[2], so the second call removes
    // n[2] and releases that one, not the object passed in.
    EXPECT_EQ(list->removeByValue(same, 0), Qon::kFailure);
    EXPECT_EQ(list->removeByValue(same, compareCounts, 0), Qon::kSuccess);
    EXPECT_EQ(n[2]->getRefCount(), 1u);
}

TEST_F(ObjectListTest, SortedRunRemoval)
{
    std::vector<qxTestNode*> n = {node(0), node(1), node(2)};
    // The sorted removal searches by address, so the nodes have to be put in address order first.
    std::sort(n.begin(), n.end());
    qxObject* items[] = {n[0], n[1], n[1], n[1], n[2]};
    list->insert(0, 5, items);
    EXPECT_EQ(n[1]->getRefCount(), 4u);
    // The three equal neighbours go in one step and the gap closes, leaving n[0] and n[2]. The
    // result is the number removed, so a second call gives 0.
    EXPECT_EQ(list->sortedRemoveAllByValue(n[1]), 3);
    EXPECT_EQ(n[1]->getRefCount(), 1u);
    EXPECT_EQ(contents(), (std::vector<qxObject*>{n[0], n[2]}));
    EXPECT_EQ(list->sortedRemoveAllByValue(n[1]), 0);
    EXPECT_TRUE(tailIsNull());
}

TEST_F(ObjectListTest, FieldSearches)
{
    qxTestNode* a = node(5);
    qxTestNode* b = node(6);
    a->_weight = 1.5f;
    b->_label = "second";
    // Together with the null element below, this makes the searches pass over a missing object and
    // a missing string before they reach b.
    a->_label = qxStringRef();
    list->append(nullptr);
    list->append(a);
    list->append(b);
    auto* count = static_cast<qxIntMetaField*>(qxTestNode::k_count);
    auto* weight = static_cast<qxFloatMetaField*>(qxTestNode::k_weight);
    auto* label = static_cast<qxStringMetaField*>(qxTestNode::k_label);
    EXPECT_EQ(list->search(count, 6), b);
    EXPECT_EQ(list->search(count, 7), nullptr);
    EXPECT_EQ(list->fastSearch(weight, 1.5f), a);
    EXPECT_EQ(list->searchMetas(label, "second"), b);
    // Searching for a null text finds nothing, not even a, whose label was emptied above.
    EXPECT_EQ(list->searchMetas(label, nullptr), nullptr);
    // The cast selects the overload for int fields; a null field gives null instead of a crash.
    EXPECT_EQ(list->search(static_cast<qxIntMetaField*>(nullptr), 5), nullptr);
}

TEST_F(ObjectListTest, BinaryOperationsByReferenceField)
{
    auto* child = static_cast<qxObjectRefMetaField*>(qxTestNode::k_child);
    std::vector<qxTestNode*> targets = {node(0), node(1), node(2)};
    // The field's order is the address of the object referred to, so sorted targets tell in
    // advance where each holder belongs.
    std::sort(targets.begin(), targets.end());
    // The result is an insertion position, so an empty list gives 0; -1 stands for a missing
    // field.
    EXPECT_EQ(list->fastBinaryFind(child, targets[0]), 0);
    EXPECT_EQ(list->fastBinaryFind(nullptr, targets[0]), -1);
    std::vector<qxTestNode*> holders;
    // Adding in the order 2, 0, 1 makes the insertion do the sorting. Afterwards holders[0] refers
    // to targets[2] and stands last, at index 2.
    for (int i : {2, 0, 1})
    {
        qxTestNode* h = node(10 + i);
        child->set(h, targets[i]);
        holders.push_back(h);
        list->sortedAdd(h, child);
    }
    ASSERT_EQ(list->getCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<qxTestNode*>(list->get(i))->_child, targets[i]);
    EXPECT_EQ(list->binarySearch(child, targets[1]), list->get(1));
    // One byte past targets[2] matches no stored reference; an exact search must not settle for
    // the nearest neighbour.
    EXPECT_EQ(list->fastBinarySearch(child, reinterpret_cast<char*>(targets[2]) + 1), nullptr);
    // Inserting the same object again changes nothing; an equal value goes in front.
    EXPECT_EQ(list->sortedAdd(holders[0], child), 2);
    EXPECT_EQ(list->getCount(), 3);
    qxTestNode* twin = node(20);
    child->set(twin, targets[2]);
    EXPECT_EQ(list->fastBinaryInsert(child, twin), 2);
    EXPECT_EQ(list->get(2), twin);
    EXPECT_EQ(list->get(3), holders[0]);
    // Bubble sort by the field restores the order after a shuffle, keeping equal values' order.
    list->set(0, holders[0]);
    list->set(3, holders[2]);
    list->bubbleSort(child);
    // Addresses of unrelated objects are compared as integers, because comparing such pointers
    // directly has no order the language guarantees.
    for (int i = 1; i < list->getCount(); ++i)
        EXPECT_LE(reinterpret_cast<uintptr_t>(static_cast<qxTestNode*>(list->get(i - 1))->_child),
                  reinterpret_cast<uintptr_t>(static_cast<qxTestNode*>(list->get(i))->_child));
    // [h0, h2, twin, h2]: h0 and twin share a value and keep their order.
    EXPECT_EQ(list->get(2), holders[0]);
    EXPECT_EQ(list->get(3), twin);
}

TEST_F(ObjectListTest, NonCountedListsCountNothing)
{
    qxSmartPointer<qxNonRefCountedObjectList> plain;
    plain.adopt(qxNonRefCountedObjectList::_instantiateFromPool(nullptr));
    qxTestNode* a = node(1);
    plain->append(a);
    plain->append(a);
    EXPECT_EQ(a->getRefCount(), 1u);
    a->ref();
    // The list holds a twice, but only one extra reference was taken. Lowering the count directly
    // leaves one entry, so exactly one release follows; two would free a node the fixture still
    // owns.
    plain->_count = 1;
    plain->removeAndReleaseAll();
    EXPECT_EQ(a->getRefCount(), 1u);
    EXPECT_EQ(plain->getCount(), 0);
    EXPECT_EQ(plain->getElementType(), qxObject::_Meta);
    // The list without counting is not a qxObjectList, so the cast gives null. Code that relies on
    // owned elements cannot receive it by mistake this way.
    EXPECT_EQ(qxObjectList::dynamicCast(plain), nullptr);
    EXPECT_EQ(qxObjectList::dynamicCast(list), list.get());
}

TEST_F(ObjectListTest, CopiesAndDestructionCountElements)
{
    qxTestNode* a = node(1);
    list->append(a);
    {
        qxSmartPointer<qxObject> copy = list->createCopyRef(qxObject::kCopyShallow);
        // The copy takes references of its own: one from the test, one from the list and one from
        // the copy make 3. Leaving the block destroys the copy and brings it back to 2.
        EXPECT_EQ(a->getRefCount(), 3u);
    }
    EXPECT_EQ(a->getRefCount(), 2u);
    qxSmartPointer<qxMetaObjectList> typed;
    typed.adopt(qxMetaObjectList::_instantiateFromPool(nullptr));
    EXPECT_EQ(typed->getElementType(), qxMetaObject::_Meta);
}

TEST_F(ObjectListTest, DependencyOrder)
{
    qxSmartPointer<qxDependencyOrderedList> ordered;
    ordered.adopt(qxDependencyOrderedList::_instantiateFromPool(nullptr));
    ASSERT_NE(ordered->getObjectList(), nullptr);
    std::vector<qxTestNode*> n = {node(0), node(1), node(2)};
    std::sort(n.begin(), n.end());
    // a has the highest address and b the lowest, so the order a, b, c can only come from the
    // dependencies.
    qxTestNode *a = n[2], *b = n[0], *c = n[1]; // addresses deliberately against the order
    // The first argument comes before the second. The pairs are added back to front, so b and c
    // have to make room for a later on.
    ordered->appendDependency(b, c);
    ordered->appendDependency(a, b);
    qxPointerList* order = ordered->getOrder();
    ASSERT_EQ(order->getCount(), 3);
    EXPECT_EQ(order->get(0), a);
    EXPECT_EQ(order->get(1), b);
    EXPECT_EQ(order->get(2), c);
    EXPECT_FALSE(ordered->hasCircularDependencies());
    // The objects arrive as c, b, a, the reverse of the wanted order, and a arrives twice. The
    // list still ends as a, b, c with one entry each.
    ordered->internalAppend(c, false);
    ordered->internalAppend(b, false);
    ordered->internalAppend(a, true);
    ordered->internalAppend(a, true);
    qxObjectList* objects = ordered->getObjectList();
    ASSERT_EQ(objects->getCount(), 3);
    EXPECT_EQ(objects->get(0), a);
    EXPECT_EQ(objects->get(1), b);
    EXPECT_EQ(objects->get(2), c);
    EXPECT_TRUE(ordered->checkForIntegrity());
    // Without a recorded cycle, removing a dependency keeps the objects' order.
    EXPECT_EQ(ordered->removeDependency(a, b), Qon::kSuccess);
    // The pair is already gone, so a second removal reports failure and changes nothing.
    EXPECT_EQ(ordered->removeDependency(a, b), Qon::kFailure);
    EXPECT_EQ(objects->get(0), a);

    ordered->removeAllDependencies();
    ordered->appendDependency(c, b);
    ordered->appendDependency(b, c);
    EXPECT_TRUE(ordered->hasCircularDependencies());
    // Neither can come first in a cycle, so the lower address decides. The list fetched earlier
    // through getOrder is still the one in use.
    EXPECT_EQ(order->get(0), b < c ? b : c);
    ordered->removeAll();
}

TEST_F(ObjectListTest, CheckPoints)
{
    qxSmartPointer<qxDependencyOrderedList> ordered;
    ordered.adopt(qxDependencyOrderedList::_instantiateFromPool(nullptr));
    EXPECT_EQ(ordered->getCheckPoint("draw"), nullptr);
    ordered->appendCheckPoint("draw");
    ordered->appendCheckPoint("draw");
    const char* text = ordered->getCheckPoint("draw");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "draw");
    // A name added twice is kept once, so one removal is enough to make it unknown.
    ordered->removeCheckPoint("draw");
    EXPECT_EQ(ordered->getCheckPoint("draw"), nullptr);
}

} // namespace Qon::Core
