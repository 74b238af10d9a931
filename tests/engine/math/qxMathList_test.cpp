/*
 * Tests the engine's typed lists of vectors, quaternions and matrices, which are reference-counted
 * objects taken from a pool. The first test compares what each class reports about its elements
 * with the registered math field kinds; the others add, copy, resize and nest lists. A list made
 * here has to be released before the fixture shuts the engine down.
 */
#include "engine/math/qxMathList.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/math/qxMathMetaField.h"
#include "tests/engine/math/qxMathTest_helpers.h"

#include <gtest/gtest.h>

using namespace Qon::Math;

using MathListTest = qxMathEngineTest;

TEST_F(MathListTest, ListsDescribeTheirElementsWithTheMathKinds)
{
    struct Case
    {
        Qon::Core::qxDataList* list;
        Qon::Core::qxMetaField* elementKind;
        int elementSize;
    };
    // Sizes are in bytes: three floats make 12, four make 16 and sixteen make 64. The quaternion
    // list shares the four-float vector kind instead of having one of its own.
    const Case cases[] = {
        {qxVec3fList::_instantiateFromPool(), qxVec3fMetaField::_MetaField, 12},
        {qxVec4fList::_instantiateFromPool(), qxVec4fMetaField::_MetaField, 16},
        {qxQuaternionfList::_instantiateFromPool(), qxVec4fMetaField::_MetaField, 16},
        {qxMatrix44fList::_instantiateFromPool(), qxMatrix44fMetaField::_MetaField, 64},
    };
    for (const auto& c : cases)
    {
        ASSERT_NE(c.list, nullptr);
        const char* name = c.list->getMeta()->getName();
        ASSERT_NE(c.elementKind, nullptr) << name;
        EXPECT_EQ(c.list->getElementSize(), c.elementSize) << name;
        EXPECT_EQ(c.list->getMeta()->getParent(), Qon::Core::qxDataList::getClassMeta()) << name;
        // The cast is unchecked, so it relies on "_data" being declared as a memory reference
        // field in the list classes. Its element type is what ties a list to its math kind.
        auto* data = static_cast<Qon::Core::qxMemoryRefMetaField*>(c.list->getMeta()->getMetaField("_data"));
        ASSERT_NE(data, nullptr) << name;
        EXPECT_EQ(data->_memType, c.elementKind) << name;
        EXPECT_EQ(c.list->getCount(), 0) << name;
        // Each pass gives back the list its table row created; a failed ASSERT leaves the test
        // before the remaining ones are released.
        c.list->release();
    }
}

TEST_F(MathListTest, VectorsAppendAndCopy)
{
    qxVec3fList* list = qxVec3fList::_instantiateFromPool();
    ASSERT_NE(list, nullptr);
    // Element i is (i, 2i, -1), so the six entries all differ and find can have one answer only:
    // (3, 6, -1) is at index 3.
    for (int i = 0; i < 6; ++i)
        list->append(qxVec3f(float(i), float(2 * i), -1));
    ASSERT_EQ(list->getCount(), 6);
    EXPECT_EQ(list->get(4), qxVec3f(4, 8, -1));
    EXPECT_EQ(list->find(qxVec3f(3, 6, -1)), 3);
    // The cast gives the same pointer for the list's own class, and null both for an unrelated
    // list class and for a null argument.
    EXPECT_EQ(qxVec3fList::dynamicCast(list), list);
    EXPECT_EQ(qxVec4fList::dynamicCast(list), nullptr);
    EXPECT_EQ(qxVec3fList::dynamicCast(nullptr), nullptr);

    // The copy comes back as a general object and is cast by hand. It has its own array, so the
    // two lists can be changed and released independently.
    auto* copy = static_cast<qxVec3fList*>(list->createCopy(Qon::Core::qxObject::kCopyDeep));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getCount(), 6);
    EXPECT_NE(copy->getArray(), list->getArray());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(copy->get(i), list->get(i));

    qxQuaternionfList* rotations = qxQuaternionfList::_instantiateFromPool();
    rotations->append(qxQuaternionf());
    rotations->append(qxQuaternionf(0, 0, 1, 0));
    EXPECT_EQ(rotations->get(1), qxQuaternionf(0, 0, 1, 0));

    rotations->release();
    copy->release();
    list->release();
}

TEST_F(MathListTest, MatrixListGrowsWithIdentityMatrices)
{
    qxMatrix44fList* list = qxMatrix44fList::_instantiateFromPool();
    ASSERT_NE(list, nullptr);
    // The elements added by a larger count must be constructed, not just allocated; raw or zeroed
    // memory would fail the comparison with the identity.
    list->setCount(3);
    ASSERT_EQ(list->getCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->get(i), qxMatrix44f::identityMatrix);

    qxMatrix44f m;
    m.makeScale(2, 3, 4);
    list->set(1, m);
    EXPECT_EQ(list->get(1), m);
    // Setting past the end grows the list; the entries in between are identities.
    list->set(5, m);
    ASSERT_EQ(list->getCount(), 6);
    EXPECT_EQ(list->get(3), qxMatrix44f::identityMatrix);
    EXPECT_EQ(list->get(4), qxMatrix44f::identityMatrix);
    EXPECT_EQ(list->get(5), m);
    // The matrices lie one after another.
    EXPECT_EQ(reinterpret_cast<const char*>(&list->get(5)) - reinterpret_cast<const char*>(&list->get(0)),
              5 * 64);

    // Shrinking keeps the first entries; growing again makes the new ones identities, not the old values.
    list->setCount(1);
    ASSERT_EQ(list->getCount(), 1);
    list->setCount(2);
    EXPECT_EQ(list->get(1), qxMatrix44f::identityMatrix);
    // A negative index is ignored: the count stays 2 and nothing is stored.
    list->set(-1, m);
    EXPECT_EQ(list->getCount(), 2);
    // clean trims the spare capacity left from the time the list held six matrices, down to the
    // current count of 2.
    list->clean();
    EXPECT_EQ(list->getCapacity(), 2);
    list->release();
}

TEST_F(MathListTest, ListsOfVectorLists)
{
    qxVec3fListList* targets = qxVec3fListList::_instantiateFromPool();
    qxVec3fList* first = qxVec3fList::_instantiateFromPool();
    ASSERT_NE(targets, nullptr);
    first->append(qxVec3f(1, 2, 3));
    targets->append(first);
    EXPECT_EQ(first->getRefCount(), 2u); // the list holds its own reference
    EXPECT_EQ(targets->get(0)->get(0), qxVec3f(1, 2, 3));
    EXPECT_EQ(targets->getElementType(), qxVec3fList::getClassMeta());
    // Drops the test's own reference. The vector list stays alive through the outer list's
    // reference until that list is released in turn.
    first->release();
    targets->release();
}
