/*
 * Checks how object pools hand out, take back and reuse instances, and how a manager keeps one
 * pool for each class. A pool is a row of objects with a free index: entries below it are in use,
 * and allocate gives out the entry at the index and moves it up. Rewinding and deallocating lower
 * the index, so the tests compare plain pointers to prove that the same objects come back. A pool
 * needs a class before it can allocate, which the tests for the classless pool and the scene file
 * rely on.
 */
#include "engine/sg/qxObjectPool.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/qxDirectoryEntry.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxQXBFile.h"
#include "engine/utils/qxValueObject.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Qon::Utils::qxMatrixObject;

namespace
{
class qxObjectPoolTest : public qxSgEngineTest
{
};
} // namespace

TEST_F(qxObjectPoolTest, GrowsInBlocksAndRewindsToTheSameInstances)
{
    auto pool = qxMake<qxMatrixObjectPool>();
    EXPECT_EQ(pool->getObjectMeta(), qxMatrixObject::getClassTypeSafe());
    EXPECT_EQ(pool->getCount(), 0);

    std::vector<qxMatrixObject*> handed;
    struct Step
    {
        int allocations;
        int count;     // entries in the pool afterwards
        int freeIndex; // handed out afterwards
    };
    // Entries come in blocks of 50: the first call brings the count to 50, calls 2 to 50 use that
    // block up and leave the free index at 50, and call 51 finds no free entry and grows the pool
    // to 100.
    const Step steps[] = {{1, 50, 1}, {49, 50, 50}, {1, 100, 51}};
    for (const Step& s : steps)
    {
        for (int i = 0; i < s.allocations; ++i)
            handed.push_back(pool->allocate());
        EXPECT_EQ(pool->getCount(), s.count);
        EXPECT_EQ(pool->getFreeIndex(), s.freeIndex);
    }
    for (qxMatrixObject* m : handed)
        ASSERT_NE(m, nullptr);
    EXPECT_NE(handed[0], handed[1]);
    handed[0]->_m.setTranslation(1, 2, 3);

    pool->rewind();
    for (size_t i = 0; i < handed.size(); ++i)
        EXPECT_EQ(pool->allocate(), handed[i]) << i;
    // Rewinding keeps the state the last user left.
    EXPECT_EQ(handed[0]->_m.getTranslation(), Math::qxVec3f(1, 2, 3));
    EXPECT_EQ(pool->getCount(), 100);
    // The vector holds plain pointers, so handing the object out twice has added no reference to
    // it.
    EXPECT_EQ(handed[0]->getRefCount(), 1u);
}

TEST_F(qxObjectPoolTest, DeallocateMovesTheLastHandedOutIntoTheGap)
{
    auto pool = qxMake<qxMatrixObjectPool>();
    qxMatrixObject* a = pool->allocate();
    qxMatrixObject* b = pool->allocate();
    qxMatrixObject* c = pool->allocate();
    b->_m.setTranslation(5, 5, 5);
    // The pool holds a, b, c with the free index at 3. Giving back b swaps it with c, the last one
    // in use, and lowers the index to 2: the used entries stay without a gap, but their order
    // changes.
    pool->deallocate(b);
    EXPECT_EQ(pool->getFreeIndex(), 2);
    EXPECT_EQ(pool->get(1), c);
    EXPECT_EQ(pool->get(2), b);
    // Given back, its fields are at their defaults again.
    EXPECT_EQ(b->_m, Math::qxMatrix44f::identityMatrix);
    EXPECT_EQ(pool->allocate(), b);
    pool->deallocate(b); // now the last handed-out one: nothing moves
    EXPECT_EQ(pool->getFreeIndex(), 2);
    // Something the pool never gave out changes nothing.
    auto stranger = qxMake<qxMatrixObject>();
    pool->deallocate(stranger);
    EXPECT_EQ(pool->getFreeIndex(), 2);
    EXPECT_EQ(pool->get(0), a);
}

TEST_F(qxObjectPoolTest, PoolWithoutClassHandsOutNothing)
{
    auto pool = qxMake<qxObjectPool>();
    EXPECT_EQ(pool->allocate(), nullptr);
    pool->setObjectMeta(qxMatrixObject::getClassTypeSafe());
    EXPECT_NE(pool->allocate(), nullptr);
}

TEST_F(qxObjectPoolTest, PoolInASceneFileFindsItsClassAgain)
{
    // The pool's class is not written as an object of the file: read back, a typed pool knows it
    // from its own type.
    Core::qxQXBFile::dazRegister();
    auto pool = qxMake<qxMatrixObjectPool>();
    pool->allocate();
    std::string file = ::testing::TempDir() + "kv_object_pool.qxb";
    {
        auto out = qxMake<Core::qxQXBFile>();
        ASSERT_GE(out->addObject(pool, "pool", Core::qxDirEntry::kLocal), 0);
        ASSERT_GT(out->writeFile(file.c_str()), 0);
    }
    {
        auto in = qxMake<Core::qxQXBFile>();
        ASSERT_GT(in->readFile(file.c_str()), 0);
        // The plain pointer is used only inside this block, while the file object it was found in
        // is still alive.
        auto* read = static_cast<qxObjectPool*>(in->findObjectRefByEntryName("pool"));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->getObjectMeta(), qxMatrixObject::getClassTypeSafe());
        EXPECT_NE(read->allocate(), nullptr);
    }
    std::remove(file.c_str());
}

TEST_F(qxObjectPoolTest, ManagerKeepsOnePoolPerClassSortedByClass)
{
    auto manager = qxMake<qxAttrPoolManager>();
    ASSERT_NE(manager->_sortKey, nullptr);
    Core::qxMetaObject* classes[] = {
        qxMatrixObject::getClassTypeSafe(), Utils::qxIntObject::getClassTypeSafe(),
        Utils::qxFloatObject::getClassTypeSafe(), Qon::Sg::qxObjectPool::getClassTypeSafe()};
    std::vector<qxObjectPool*> pools;
    for (Core::qxMetaObject* c : classes)
        pools.push_back(manager->getAttrPool(c));
    for (size_t i = 0; i < pools.size(); ++i)
    {
        ASSERT_NE(pools[i], nullptr);
        EXPECT_EQ(pools[i]->getObjectMeta(), classes[i]);
        EXPECT_EQ(manager->getAttrPool(classes[i]), pools[i]);
        EXPECT_EQ(manager->findAttrPool(classes[i]), pools[i]);
    }
    EXPECT_EQ(manager->getPoolCount(), 4);
    // Strictly rising addresses prove the order and also that no class has two pools. The casts
    // are needed because C++ leaves the result of < on unrelated pointers unspecified.
    for (int i = 1; i < manager->getPoolCount(); ++i)
        EXPECT_LT((uintptr_t)manager->getPool(i - 1)->getObjectMeta(),
                  (uintptr_t)manager->getPool(i)->getObjectMeta());
    // getAttrPool makes a missing pool, whereas a search for a class nobody asked for gives null.
    EXPECT_EQ(manager->findAttrPool(qxAttrPoolManager::getClassTypeSafe()), nullptr);

    pools[0]->allocate();
    pools[1]->allocate();
    manager->reset();
    EXPECT_EQ(pools[0]->getFreeIndex(), 0);
    EXPECT_EQ(pools[1]->getFreeIndex(), 0);
}
