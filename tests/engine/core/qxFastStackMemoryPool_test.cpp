/*
 * Tests a pool that hands out memory from a caller's buffer by moving one pointer forward. The
 * fixture gives it 100 bytes and activates it before a test body runs. The tests compare block
 * addresses and the allocated total to show which calls move the pointer and that reset() brings
 * it back to the start.
 */
#include "engine/core/qxFastStackMemoryPool.h"

#include <gtest/gtest.h>

#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

class FastStackPool : public qxEngineTest
{
protected:
    void SetUp() override
    {
        qxEngineTest::SetUp();
        pool = qxFastStackMemoryPool::_instantiateFromPool(nullptr);
        ASSERT_NE(pool, nullptr);
        ASSERT_EQ(pool->setRawMemoryForPool(storage, sizeof storage, true), Qon::kSuccess);
        pool->activate();
    }
    void TearDown() override
    {
        pool->release();
        qxEngineTest::TearDown();
    }
    char* at(qxMemory* block) { return reinterpret_cast<char*>(block); }

    alignas(16) char storage[100] = {};
    qxFastStackMemoryPool* pool = nullptr;
};

} // namespace

TEST_F(FastStackPool, OnlyThePointerMoves)
{
    qxMemory* first = pool->malloc(3);
    qxMemory* second = pool->malloc(0);
    EXPECT_EQ(at(first), storage);
    // The 3 bytes are rounded up to 4, so the next block starts at storage + 4.
    EXPECT_EQ(at(second), storage + 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pool->mallocAligned(1, 32)) % 32, 0u);
    EXPECT_EQ(pool->realloc(first, 10), nullptr);
    EXPECT_NE(pool->realloc(nullptr, 10), nullptr);
    unsigned long long used = pool->getTotalAllocatedSize();
    // Freeing a block leaves the total as it was; the space comes back with reset().
    pool->free(first);
    EXPECT_EQ(pool->getTotalAllocatedSize(), used);
    EXPECT_FALSE(pool->implementsGetMemorySize());
    EXPECT_EQ(pool->getMemorySize(first), 0u);
    EXPECT_TRUE(pool->usesVorthexRawMemory());
    EXPECT_EQ(pool->getTotalFreeSize(), sizeof storage - used);
    pool->reset();
    EXPECT_EQ(pool->getTotalFreeSize(), sizeof storage);
    EXPECT_EQ(pool->malloc(100), first);
    EXPECT_EQ(pool->malloc(1), nullptr);
    EXPECT_EQ(pool->setPoolSize(10), Qon::kFailure);
}

TEST_F(FastStackPool, AGangThatRunsOutLeavesThePointerWhereItWas)
{
    pool->malloc(20);
    unsigned long long used = pool->getTotalAllocatedSize();
    const unsigned int sizes[3] = {30, 30, 30};
    qxMemory* blocks[3];
    // From offset 20 the blocks would start at 20, 52 and 84, and 84 + 30 passes 100, so the whole
    // gang fails and the pointer returns to 20.
    EXPECT_EQ(pool->gangAlloc(3, sizes, blocks), Qon::kFailure);
    EXPECT_EQ(blocks[2], nullptr);
    EXPECT_EQ(pool->getTotalAllocatedSize(), used);
    const unsigned int fit[2] = {30, 30};
    EXPECT_EQ(pool->gangAlloc(2, fit, blocks), Qon::kSuccess);
    EXPECT_EQ(at(blocks[1]), at(blocks[0]) + 32);
    pool->setElementSize(8);
    EXPECT_NE(pool->allocElement(), nullptr);
    pool->deactivate();
    EXPECT_FALSE(pool->isActive());
    EXPECT_EQ(pool->malloc(1), nullptr);
}

} // namespace Qon::Core
