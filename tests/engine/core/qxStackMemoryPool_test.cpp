/*
 * Exercises a pool that stacks blocks upwards in a caller-supplied region while a table of 4-byte
 * slots takes space from the same region. The fixture hands its own 256-byte buffer to the pool,
 * so tests can check exact offsets and sizes. Freeing a block that isn't topmost only marks it,
 * and its space returns once the blocks above it go. Reallocation and gang allocation are checked
 * against the same totals.
 */
#include "engine/core/qxStackMemoryPool.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

class StackPool : public qxEngineTest
{
protected:
    void SetUp() override
    {
        qxEngineTest::SetUp();
        pool = qxStackMemoryPool::_instantiateFromPool(nullptr);
        ASSERT_NE(pool, nullptr);
        ASSERT_EQ(pool->setRawMemoryForPool(storage, sizeof storage, false), Qon::kSuccess);
        pool->activate();
    }
    void TearDown() override
    {
        // The pool goes before the base fixture is torn down, in reverse order of set-up, and
        // while storage still exists.
        pool->release();
        qxEngineTest::TearDown();
    }
    char* at(qxMemory* block) { return reinterpret_cast<char*>(block); }

    // The aligned start makes the first block begin at storage itself, which the offset checks
    // rely on.
    alignas(16) char storage[256] = {};
    qxStackMemoryPool* pool = nullptr;
};

} // namespace

TEST_F(StackPool, SpaceComesBackWhenTheTopmostBlockGoes)
{
    const unsigned long long empty = pool->getTotalFreeSize();
    EXPECT_EQ(empty, 252u); // the first table slot is the region's last word
    qxMemory* a = pool->malloc(10);
    qxMemory* b = pool->malloc(10);
    qxMemory* c = pool->malloc(10);
    EXPECT_EQ(at(a), storage);
    EXPECT_EQ(at(b), storage + 12); // aligned to 4
    EXPECT_EQ(pool->getMemorySize(b), 10u);
    // A pointer inside a block yields the bytes left from there: 10 - 3 = 7.
    EXPECT_EQ(pool->getMemorySize(at(b) + 3), 7u);
    // The first block counts 10; the later ones add 2 bytes of padding each, so the stack ends at
    // 34.
    EXPECT_EQ(pool->getTotalAllocatedSize(), 10u + 12u + 12u);
    unsigned long long free = pool->getTotalFreeSize();
    pool->free(b);
    EXPECT_EQ(pool->getTotalFreeSize(), free); // marked only
    pool->free(c);
    // Freeing the top block also reclaims the marked one below it. The end drops from 34 to 10,
    // and two table slots return: 24 + 8 = 32 bytes.
    EXPECT_EQ(pool->getTotalFreeSize(), free + 2 * (12 + 4));
    EXPECT_EQ(pool->malloc(3), b);
    EXPECT_EQ(pool->getTotalAllocatedSizeWithOverhead(),
              sizeof storage - pool->getLargestAvailableAllocationSize());
    pool->reset();
    EXPECT_EQ(pool->getTotalFreeSize(), empty);
}

TEST_F(StackPool, ZeroSizesAndAlignment)
{
    EXPECT_EQ(pool->malloc(0), nullptr);
    // Unlike malloc, the aligned call turns a size of 0 into a block of 1 byte.
    qxMemory* one = pool->mallocAligned(0, 4);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(pool->getMemorySize(one), 1u);
    qxMemory* aligned = pool->mallocAligned(8, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    // Element allocation yields null until an element size is set.
    EXPECT_EQ(pool->allocElement(), nullptr);
    pool->setElementSize(6);
    EXPECT_NE(pool->allocElement(), nullptr);
    unsigned char* cleared = reinterpret_cast<unsigned char*>(pool->calloc(3, 4));
    ASSERT_NE(cleared, nullptr);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(cleared[i], 0);
    EXPECT_EQ(pool->setPoolSize(10), Qon::kFailure);
    EXPECT_EQ(pool->setMaxSize(10), Qon::kFailure);
}

TEST_F(StackPool, ReallocationCopiesAndAFailedOneLosesTheBlock)
{
    char* block = at(pool->malloc(8));
    std::memcpy(block, "stackpoo", 8);
    char* grown = at(pool->realloc(block, 40));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, "stackpoo", 8), 0);
    unsigned long long free = pool->getTotalFreeSize();
    // The request exceeds the whole region. Unlike the C function, a failed realloc also frees the
    // old block, so grown must not be used afterwards.
    EXPECT_EQ(pool->realloc(grown, 1000), nullptr);
    EXPECT_GT(pool->getTotalFreeSize(), free);
    EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
}

TEST_F(StackPool, GangsAreConsecutiveAllocations)
{
    const unsigned int sizes[3] = {5, 16, 3};
    qxMemory* blocks[3];
    qxMemory* below = pool->malloc(4);
    ASSERT_EQ(pool->gangAlloc(3, sizes, blocks), Qon::kSuccess);
    // The first size, 5, is rounded up to 8, while 16 needs no padding.
    EXPECT_EQ(at(blocks[1]), at(blocks[0]) + 8);
    EXPECT_EQ(at(blocks[2]), at(blocks[1]) + 16);
    const unsigned int huge[2] = {100, 200};
    // Both entries start non-null, which shows that the failing call itself writes the nulls. A
    // gang is all or nothing: 300 bytes don't fit, so the free size stays as it was.
    qxMemory* failed[2] = {below, below};
    unsigned long long free = pool->getTotalFreeSize();
    EXPECT_EQ(pool->gangAlloc(2, huge, failed), Qon::kFailure);
    EXPECT_EQ(failed[0], nullptr);
    EXPECT_EQ(failed[1], nullptr);
    EXPECT_EQ(pool->getTotalFreeSize(), free);
    pool->gangFree(3, blocks);
    EXPECT_EQ(pool->getTotalAllocatedSize(), 4u);
    // A gang below the top is marked and reclaimed with what lies above it.
    ASSERT_EQ(pool->gangAlloc(3, sizes, blocks), Qon::kSuccess);
    qxMemory* above = pool->malloc(4);
    pool->gangFree(3, blocks);
    pool->free(above);
    EXPECT_EQ(pool->getTotalAllocatedSize(), 4u);
    const unsigned short alignments[2] = {32, 4};
    const unsigned int two[2] = {1, 1};
    ASSERT_EQ(pool->gangAllocAligned(2, two, blocks, alignments), Qon::kSuccess);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[0]) % 32, 0u);
}

} // namespace Qon::Core
