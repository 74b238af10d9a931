/*
 * Tests a pool that cuts a caller's region into elements of one size and hands out whole elements.
 * The fixture creates the pool, and its activate() helper sets region, alignment and element size
 * before switching the pool on. Since the region starts at an odd offset on purpose-aligned
 * storage, the tests can work out by hand where elements begin and how many fit. From there they
 * follow the scan for free elements through single, aligned, resized and gang allocations.
 */
#include "engine/core/qxFixedSizeMemoryPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

class FixedSizePool : public qxEngineTest
{
protected:
    void SetUp() override
    {
        qxEngineTest::SetUp();
        pool = qxFixedSizeMemoryPool::_instantiateFromPool(nullptr);
        ASSERT_NE(pool, nullptr);
    }
    void TearDown() override
    {
        pool->release();
        qxEngineTest::TearDown();
    }
    // A region at an address that is 2 more than a multiple of 8.
    char* region() { return storage + 2; }
    // The order matters: once the pool is active, these setters return kFailure, so the layout has
    // to be complete before pool->activate().
    void activate(unsigned short alignment, unsigned int elementSize, unsigned long long size)
    {
        ASSERT_EQ(pool->setRawMemoryForPool(region(), size, false), Qon::kSuccess);
        ASSERT_EQ(pool->setAlignment(alignment), Qon::kSuccess);
        ASSERT_EQ(pool->setElementSize(elementSize), Qon::kSuccess);
        pool->activate();
    }

    // The 64-byte alignment fixes the offsets the tests rely on: the region starts at storage + 2,
    // so the first element is 6 bytes in for alignment 8 and 2 bytes in for alignment 4.
    alignas(64) char storage[2048] = {};
    qxFixedSizeMemoryPool* pool = nullptr;
};

} // namespace

TEST_F(FixedSizePool, ElementsAreAlignedAndCountedFromTheRegion)
{
    EXPECT_EQ(pool->getAlignment(), 4);
    activate(8, 12, 1000);
    ASSERT_TRUE(pool->isActive());
    // An element size of 12 is rounded up to 16, the next multiple of the alignment 8. After the
    // offset of 6, 994 bytes remain, and 994 / 16 gives 62 whole elements.
    EXPECT_EQ(pool->getElementSize(), 16u);
    EXPECT_EQ(pool->_offset, 6u);
    EXPECT_EQ(pool->_numBits, 62u);
    EXPECT_EQ(reinterpret_cast<char*>(pool->allocElement()), region() + 6);
    EXPECT_EQ(qxMemoryPool::getMemoryPoolIndex(pool) % 2, 1u); // listed with the fixed-region pools
    EXPECT_EQ(pool->setElementSize(8), Qon::kFailure);
    EXPECT_EQ(pool->setAlignment(4), Qon::kFailure);
    EXPECT_EQ(pool->setPoolSize(10), Qon::kFailure);
    EXPECT_EQ(pool->setRawMemoryForPool(nullptr, 0, false), Qon::kFailure);
    EXPECT_EQ(pool->setMaxSize(10), Qon::kFailure);
    EXPECT_EQ(pool->getMaxSize(), 1000u);
}

TEST_F(FixedSizePool, ARegionTooSmallForOneElementStaysInactive)
{
    // After the offset of 6 only 14 bytes remain, less than one element of 16, so activation
    // leaves the pool off.
    activate(8, 12, 20);
    EXPECT_FALSE(pool->isActive());
    EXPECT_EQ(pool->allocElement(), nullptr);
    EXPECT_EQ(pool->getTotalFreeSize(), 0u);
}

TEST_F(FixedSizePool, AllocationGoesRoundTheElements)
{
    // Room for exactly four elements behind the offset of 6.
    activate(8, 16, 4 * 16 + 6);
    ASSERT_EQ(pool->_numBits, 4u);
    EXPECT_EQ(pool->malloc(17), nullptr);
    qxMemory* first = pool->malloc(16);
    qxMemory* second = pool->allocElement();
    pool->free(first);
    // The scan goes on behind the last element handed out, so a freed element is not reused until
    // the scan comes round to it.
    qxMemory* third = pool->allocElement();
    EXPECT_EQ(reinterpret_cast<char*>(third), reinterpret_cast<char*>(second) + 16); // not the freed one
    EXPECT_EQ(pool->getLargestAvailableAllocationSize(), 16u);
    qxMemory* fourth = pool->allocElement();
    EXPECT_EQ(pool->allocElement(), first); // the scan wrapped round
    EXPECT_EQ(pool->getLargestAvailableAllocationSize(), 0u);
    EXPECT_EQ(pool->allocElement(), nullptr);
    EXPECT_EQ(pool->getTotalAllocatedSize(), 64u);
    EXPECT_EQ(pool->getTotalFreeSize(), 0u);
    EXPECT_TRUE(pool->contains(fourth));
    EXPECT_EQ(qxMemoryPool::getContainingMemoryPool(fourth), pool);
    // The static call gets no pool; the block goes back to the one whose region contains its
    // address.
    qxMemory::qxFree(fourth);
    EXPECT_EQ(pool->getTotalFreeSize(), 16u);
    pool->reset();
    EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
}

TEST_F(FixedSizePool, AlignedBlocksFindAnElementWithRoom)
{
    // Eight elements start at storage + 8, 32, 56, 80 and so on.
    activate(8, 24, 24 * 8 + 6);
    // 24 is no multiple of 16: only every other element starts on a multiple of 16.
    qxMemory* block = pool->mallocAligned(24, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(pool->getMemorySize(block), 24u);
    // Sixteen bytes also fit an element that starts 8 past a multiple of 16, since 8 bytes skipped
    // plus 16 used make 24.
    qxMemory* smaller = pool->mallocAligned(16, 16);
    ASSERT_NE(smaller, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(smaller) % 16, 0u);
    EXPECT_EQ(pool->mallocAligned(25, 16), nullptr);
    qxMemory* cleared = pool->callocAligned(2, 4, 16);
    ASSERT_NE(cleared, nullptr);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(cleared)[1], 0u);
    // 5 * 5 is 25, one byte more than an element holds.
    EXPECT_EQ(pool->callocAligned(5, 5, 8), nullptr);
}

TEST_F(FixedSizePool, ReallocationStaysInsideItsElementWhenItCan)
{
    activate(8, 32, 32 * 4 + 6);
    char* block = reinterpret_cast<char*>(pool->malloc(10));
    std::memcpy(block, "fixed-size", 10);
    // The element has 32 bytes however few were asked for, so growing from 10 to 32 keeps the
    // address. At 33 the call returns null, as no element is larger.
    EXPECT_EQ(pool->realloc(block, 32), reinterpret_cast<qxMemory*>(block));
    EXPECT_EQ(pool->realloc(block, 33), nullptr);
    // Moving to an aligned place inside the same element keeps the bytes.
    char* inside = block + 8;
    std::memcpy(inside, "fixed", 5);
    char* moved = reinterpret_cast<char*>(pool->reallocAligned(inside, 20, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % 16, 0u);
    EXPECT_EQ(std::memcmp(moved, "fixed", 5), 0);
    // Elements here start 8 past a multiple of 16, so moved, a multiple of 16, is never the start
    // of one. Resizing it to 0 still frees its whole element, and the total drops to 0.
    EXPECT_EQ(pool->realloc(moved, 0), nullptr);
    EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
    qxMemory* fresh = pool->realloc(nullptr, 5);
    EXPECT_NE(fresh, nullptr);
    unsigned char* element = reinterpret_cast<unsigned char*>(pool->calloc(4, 8));
    ASSERT_NE(element, nullptr);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(element[i], 0);
    EXPECT_EQ(pool->calloc(3, 11), nullptr);
}

TEST_F(FixedSizePool, GangsTakeConsecutiveElementsThatNeverWrap)
{
    // Behind the offset of 2, 100 bytes remain, which is six elements of 16.
    activate(4, 16, 16 * 6 + 6);
    const unsigned int sizes[3] = {16, 8, 1};
    qxMemory* blocks[3];
    // Sizes 16, 8 and 1 take one element each, so the blocks lie 16 bytes apart whatever was asked
    // for.
    ASSERT_EQ(pool->gangAlloc(3, sizes, blocks), Qon::kSuccess);
    EXPECT_EQ(reinterpret_cast<char*>(blocks[1]), reinterpret_cast<char*>(blocks[0]) + 16);
    EXPECT_EQ(reinterpret_cast<char*>(blocks[2]), reinterpret_cast<char*>(blocks[0]) + 32);
    qxMemory* single = pool->allocElement(); // element 3
    pool->gangFree(3, blocks);
    // Elements 4 and 5 are free, 0 to 2 are free: a run of three starts at 0 again.
    ASSERT_EQ(pool->gangAlloc(3, sizes, blocks), Qon::kSuccess);
    EXPECT_LT(reinterpret_cast<char*>(blocks[0]), reinterpret_cast<char*>(single));
    // Elements 0 to 3 are taken now, and the two left are too few for a run of three.
    EXPECT_EQ(pool->gangAlloc(3, sizes, blocks), Qon::kFailure);
    const unsigned int tooBig[1] = {17};
    EXPECT_EQ(pool->gangAlloc(1, tooBig, blocks), Qon::kFailure);
    const unsigned short alignments[2] = {16, 16};
    const unsigned int two[2] = {4, 4};
    pool->free(single);
    // Elements start 4 past a multiple of 16, so an aligned block lies 12 bytes in, and its 4
    // bytes just fit: 12 + 4 = 16.
    EXPECT_EQ(pool->gangAllocAligned(2, two, blocks, alignments), Qon::kSuccess);
}

TEST_F(FixedSizePool, DumpShowsTheRegion)
{
    activate(4, 16, 32);
    std::memset(region(), 0xAB, 32);
    // Capturing has to start before dump(), which writes to standard output when given a null
    // target.
    testing::internal::CaptureStdout();
    pool->dump(4, 4, 4, nullptr);
    std::string text = testing::internal::GetCapturedStdout();
    // One row shows 16 bytes as four groups of four, with a space before the line break.
    EXPECT_NE(text.find(": abababab abababab abababab abababab \n"), std::string::npos) << text;
}

} // namespace Qon::Core
