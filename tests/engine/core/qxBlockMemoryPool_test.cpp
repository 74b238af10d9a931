/*
 * Tests a pool that hands out blocks from a caller's raw buffer by splitting and merging pieces of
 * it. The fixture lends the pool a 1000-byte region and activates it, and the tests compare the
 * piece list, read from the pool's descriptors, after allocating and freeing. Once everything is
 * freed the list has to show one free piece of the full size, which proves that neighbours were
 * merged.
 */
#include "engine/core/qxBlockMemoryPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

class BlockPoolTest : public qxEngineObjectTest<qxBlockMemoryPool>
{
protected:
    void SetUp() override
    {
        qxEngineObjectTest::SetUp();
        // The region goes in before activation, because an active pool refuses a new one.
        ASSERT_EQ(pool->setRawMemoryForPool(region, sizeof region, false), Qon::kSuccess);
        pool->activate();
    }
    // The pieces as (length, in use) pairs.
    std::vector<std::pair<unsigned int, bool>> pieces() const
    {
        std::vector<std::pair<unsigned int, bool>> result;
        for (int i = 0; i < pool->getDescriptorCount(); ++i)
        {
            // A descriptor packs the length and the in-use flag into one integer, so two masks
            // split it.
            unsigned int d = pool->getDescriptor(i);
            result.emplace_back(d & qxBlockMemoryPool::kLengthMask, (d & qxBlockMemoryPool::kInUse) != 0);
        }
        return result;
    }
    alignas(64) unsigned char region[1000];
    qxSmartPointer<qxBlockMemoryPool>& pool = object;
};

using Pieces = std::vector<std::pair<unsigned int, bool>>;

} // namespace

TEST_F(BlockPoolTest, IsTheFirstRawMemoryPool)
{
    EXPECT_EQ(qxMemoryPool::getMemoryPoolIndex(pool), 1u);
    EXPECT_EQ(qxMemoryPool::getMemoryPoolByIndex(1), pool.get());
    EXPECT_EQ(pool->setPoolSize(10), Qon::kFailure);
    EXPECT_EQ(pool->setAutoLockAllocationState(true), Qon::kFailure);
    EXPECT_EQ(pool->setRawMemoryForPool(region, 10, false), Qon::kFailure); // while active
    EXPECT_EQ(pool->getMaxSize(), 1000u);
}

TEST_F(BlockPoolTest, AllocateAndFreeTheWholeRegion)
{
    qxMemory* block = pool->malloc(100);
    EXPECT_EQ(static_cast<void*>(block), static_cast<void*>(region));
    EXPECT_EQ(pieces(), (Pieces{{100, true}, {900, false}}));
    EXPECT_EQ(qxMemoryPool::getContainingMemoryPool(block), pool.get());
    // The one block in use adds 4 bytes of overhead to its 100; the free remainder adds none.
    EXPECT_EQ(pool->getTotalAllocatedSizeWithOverhead(), 104u);
    pool->free(block);
    EXPECT_EQ(pieces(), (Pieces{{1000, false}}));
    EXPECT_TRUE(pool->sanityCheck());
    EXPECT_EQ(pool->malloc(1001), nullptr);
    EXPECT_EQ(pool->malloc(0), nullptr);
}

TEST_F(BlockPoolTest, BestFitTakesTheSmallestPiece)
{
    qxMemory* a = pool->malloc(64);
    qxMemory* b = pool->malloc(100);
    qxMemory* c = pool->malloc(200);
    qxMemory* d = pool->malloc(100);
    pool->free(a);
    pool->free(c);
    // The free pieces are now 64, 200 and the tail of 1000 - 464 = 536 bytes. The request for 60
    // goes into the 64, so the tail stays whole as the largest piece.
    qxMemory* e = pool->malloc(60);
    EXPECT_EQ(e, a);
    EXPECT_TRUE(pool->sanityCheck());
    EXPECT_EQ(pool->getLargestAvailableAllocationSize(), 536u);
    pool->free(b);
    pool->free(d);
    pool->free(e);
    EXPECT_EQ(pieces(), (Pieces{{1000, false}}));
}

TEST_F(BlockPoolTest, AlignedPlacement)
{
    qxMemory* skew = pool->malloc(4);
    // With the first 4 bytes taken, the next multiple of 64 is offset 64, which leaves a gap of
    // 60. The gap must not count in the block's size and must merge back on free.
    qxMemory* aligned = pool->mallocAligned(40, 64);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    EXPECT_TRUE(pool->sanityCheck());
    EXPECT_EQ(pool->getMemorySize(aligned), 40u);
    pool->free(skew);
    pool->free(aligned);
    EXPECT_EQ(pieces(), (Pieces{{1000, false}}));
}

TEST_F(BlockPoolTest, GrowingInPlaceKeepsTheAddress)
{
    qxMemory* block = pool->malloc(100);
    std::memset(block, 0x5A, 100);
    qxMemory* grown = pool->realloc(block, 300);
    EXPECT_EQ(grown, block);
    EXPECT_EQ(static_cast<unsigned char*>(static_cast<void*>(grown))[99], 0x5A);
    EXPECT_EQ(pool->getMemorySize(grown), 300u);
    EXPECT_EQ(pool->realloc(grown, 5000), nullptr); // refused: the block stays where it was
    EXPECT_EQ(pool->getMemorySize(grown), 300u);
    EXPECT_TRUE(pool->sanityCheck());
    EXPECT_EQ(pool->realloc(grown, 0), nullptr); // a free
    EXPECT_EQ(pieces(), (Pieces{{1000, false}}));
}

TEST_F(BlockPoolTest, GangAllOrNothing)
{
    const unsigned int sizes[3] = {300, 300, 500};
    qxMemory* blocks[3] = {};
    // The first two sizes would fit but 300 + 300 + 500 is 1100, so the call has to fail without
    // keeping any piece.
    EXPECT_EQ(pool->gangAlloc(3, sizes, blocks), Qon::kFailure);
    EXPECT_EQ(pieces(), (Pieces{{1000, false}}));
    const unsigned int fits[2] = {300, 300};
    ASSERT_EQ(pool->gangAlloc(2, fits, blocks), Qon::kSuccess);
    EXPECT_EQ(pool->getTotalAllocatedSize(), 600u);
    pool->gangFree(2, blocks);
    EXPECT_EQ(pool->getTotalFreeSize(), 1000u);
}

TEST_F(BlockPoolTest, ResetForgetsEveryBlock)
{
    pool->malloc(10);
    pool->malloc(20);
    pool->reset();
    EXPECT_EQ(pieces(), (Pieces{{1000, false}}));
    // Deactivating drops the descriptors and lets the pool accept another region, here the first
    // 500 bytes of the same buffer.
    pool->deactivate();
    EXPECT_EQ(pool->getDescriptorCount(), 0);
    EXPECT_EQ(pool->setRawMemoryForPool(region, 500, true), Qon::kSuccess);
    EXPECT_TRUE(pool->usesVorthexRawMemory());
    pool->activate();
    EXPECT_EQ(pieces(), (Pieces{{500, false}}));
}

} // namespace Qon::Core
