/*
 * Exercises one malloc-backed pool through its whole interface: plain, aligned and gang
 * allocation, reallocation, the size budget, the header in front of the data, and the optional
 * lock. The fixture makes a fresh pool and activates it before each test. Most tests allocate,
 * inspect the block through the pool or through its header word, free it, and then expect the
 * pool's totals to return to zero. Those totals count requested bytes, while the overhead is kept
 * in a separate figure.
 */
#include "engine/core/qxMallocMemoryPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>

#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

class MallocPoolTest : public qxEngineObjectTest<qxMallocMemoryPool>
{
protected:
    // The base class must run first, because `pool` is only another name for its `object`, which
    // is dereferenced here.
    void SetUp() override
    {
        qxEngineObjectTest::SetUp();
        pool->activate();
    }
    // A reference rather than a second smart pointer, so the fixture adds no owner that could keep
    // the pool alive.
    qxSmartPointer<qxMallocMemoryPool>& pool = object;
};

// Copies the four bytes that end where the data begins, the place of the header's first word in
// the short form. The top bit tells the two header forms apart. Using memcpy avoids reading the
// bytes through a pointer of another type.
uint32_t wordBefore(const void* data)
{
    uint32_t w;
    std::memcpy(&w, static_cast<const char*>(data) - 4, 4);
    return w;
}

} // namespace

TEST_F(MallocPoolTest, IsListedAfterTheFirstPool)
{
    EXPECT_EQ(qxMemoryPool::getMemoryPoolIndex(qxMemoryPool::getDefaultMemoryPool()), 0u);
    // Indices advance by two, so the third pool in the list has index 4, not 2.
    EXPECT_EQ(qxMemoryPool::getMemoryPoolIndex(pool), 4u); // after the first pool and the non-tracked pool
    EXPECT_TRUE(pool->isOfExactType(qxMallocMemoryPool::_Meta));
    EXPECT_EQ(pool->getMaxSize(), ~0ull);
    EXPECT_EQ(pool->getAlignment(), 4);
    EXPECT_EQ(qxMallocMemoryPool::_Meta->_writeProxy, &qxMemoryPool::getClassMetaSafe);
}

TEST_F(MallocPoolTest, BudgetAllowsEqualAndRefusesMore)
{
    pool->setMaxSize(100);
    qxMemory* first = pool->malloc(60);
    ASSERT_NE(first, nullptr);
    // 60 + 41 = 101 exceeds the limit of 100 and is refused, while 60 + 40 = 100 just fits. The
    // refused request must not be counted, or the second one would fail too.
    EXPECT_EQ(pool->malloc(41), nullptr);
    qxMemory* second = pool->malloc(40);
    EXPECT_NE(second, nullptr);
    // Exactly 100, so headers are not charged to the budget.
    EXPECT_EQ(pool->getTotalAllocatedSize(), 100u);
    pool->free(first);
    pool->free(second);
    EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
    EXPECT_EQ(pool->getTotalAllocatedSizeWithOverhead(), 0u);
}

TEST_F(MallocPoolTest, RefusalIsNoticedOnlyAtTheNotificationLevel)
{
    pool->setMaxSize(10);
    // The first refusal runs at the level the pool starts with and must print nothing; only after
    // the level is raised does the same refusal give a notice.
    testing::internal::CaptureStdout();
    EXPECT_EQ(pool->malloc(11), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    pool->_messageLevel = qxMallocMemoryPool::kNotifications;
    testing::internal::CaptureStdout();
    EXPECT_EQ(pool->malloc(11), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("NOTICE: qxMallocMemoryPool 0x"), std::string::npos);
    // The notice reports 0 bytes allocated even after two refusals, which shows that a refused
    // request leaves the total alone.
    EXPECT_NE(
        out.find(" - refused request of 11 bytes\nPool has already allocated 0 bytes of maximum 10 bytes\n"),
        std::string::npos);
}

TEST_F(MallocPoolTest, HeaderFormBySizeAndDataAlignedTo16)
{
    struct Case
    {
        unsigned int size;
        bool longHeader;
    };
    // The sizes straddle 2^20: 1048575 is the largest that still gets the short header, and
    // 1048576 is the first with the long one. Size 0 also yields a real block that has to be
    // freed.
    for (Case c :
         {Case{0, false}, Case{1, false}, Case{100, false}, Case{1048575, false}, Case{1048576, true}})
    {
        qxMemory* block = pool->malloc(c.size);
        ASSERT_NE(block, nullptr) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << c.size;
        EXPECT_EQ((wordBefore(block) & 0x80000000u) != 0, c.longHeader) << c.size;
        EXPECT_EQ(pool->getMemorySize(block), c.size);
        EXPECT_EQ(qxMemoryPool::getContainingMemoryPool(block), pool.get());
        pool->free(block);
    }
}

TEST_F(MallocPoolTest, ReallocToALongHeaderKeepsTheData)
{
    unsigned char* block = reinterpret_cast<unsigned char*>(pool->malloc(100));
    for (int i = 0; i < 100; ++i)
        block[i] = (unsigned char)i;
    // Growing from 100 to 2000000 bytes crosses the 2^20 border, so the block changes header form
    // as well as size. From here on only `grown` may be used.
    unsigned char* grown = reinterpret_cast<unsigned char*>(pool->realloc(block, 2000000));
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(wordBefore(grown) & 0x80000000u, 0u);
    EXPECT_EQ(pool->getMemorySize(grown), 2000000u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(grown[i], i);
    // The old 100 bytes have left the total; otherwise it would read 2000100.
    EXPECT_EQ(pool->getTotalAllocatedSize(), 2000000u);
    pool->free(grown);
    EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
}

TEST_F(MallocPoolTest, FailedReallocLeavesTheBlock)
{
    qxMemory* block = pool->malloc(16);
    // Lowered after the block exists: 16 bytes fit under 32, but the 64 asked for next do not.
    pool->setMaxSize(32);
    EXPECT_EQ(pool->realloc(block, 64), nullptr);
    // A null result from realloc leaves the old block, with its size, in the caller's hands, so it
    // must still be freed.
    EXPECT_EQ(pool->getMemorySize(block), 16u);
    pool->free(block);
}

TEST_F(MallocPoolTest, AlignedBlocks)
{
    // 8 is less than the 16 that plain blocks already get, yet such a block is still marked as
    // aligned in its header.
    for (unsigned short alignment : {8, 32, 64, 256, 4096})
    {
        qxMemory* block = pool->mallocAligned(10, alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << alignment;
        EXPECT_NE(qxMallocMemory::fromData(block)->word(0) & qxMallocMemory::kAligned, 0u);
        EXPECT_EQ(pool->getMemorySize(block), 10u);
        std::memset(block, 0xAB, 10);
        qxMemory* moved = pool->realloc(block, 20);
        ASSERT_NE(moved, nullptr);
        // Index 9 is the last of the ten bytes written, so the whole old content has been carried
        // over.
        EXPECT_EQ(static_cast<unsigned char*>(static_cast<void*>(moved))[9], 0xAB);
        pool->free(moved);
    }
    EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
    EXPECT_EQ(pool->getTotalAllocatedSizeWithOverhead(), 0u);
}

TEST_F(MallocPoolTest, GangLivesUntilItsLastMemberIsFreed)
{
    const unsigned int sizes[3] = {10, 2000, 33};
    qxMemory* blocks[3] = {};
    ASSERT_EQ(pool->gangAlloc(3, sizes, blocks), Qon::kSuccess);
    // Taken after the gang is made, so the difference at the end counts just the three member
    // frees.
    int freesBefore = pool->_nFrees;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(blocks[i], nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % 16, 0u);
        EXPECT_EQ(pool->getMemorySize(blocks[i]), sizes[i]);
        EXPECT_TRUE(pool->contains(blocks[i]));
        // Each member gets its own fill value, up to its full size, so an overlap between
        // neighbours would show in the byte read later.
        std::memset(blocks[i], i + 1, sizes[i]);
    }
    // 10 + 2000 + 33 = 2043; a gang is charged for more than the sum of its members.
    EXPECT_GT(pool->getTotalAllocatedSize(), 2043u);
    pool->free(blocks[2]);
    pool->free(blocks[0]);
    EXPECT_GT(pool->getTotalAllocatedSize(), 0u);
    // The neighbours on both sides are already freed, but the shared memory must stay until the
    // middle member goes too.
    EXPECT_EQ(static_cast<unsigned char*>(static_cast<void*>(blocks[1]))[1999], 2);
    pool->free(blocks[1]);
    EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
    EXPECT_EQ(pool->_nFrees - freesBefore, 3);
}

TEST_F(MallocPoolTest, GangFreedAtOnce)
{
    const unsigned int sizes[2] = {8, 8};
    qxMemory* blocks[2] = {};
    ASSERT_EQ(pool->gangAlloc(2, sizes, blocks), Qon::kSuccess);
    pool->gangFree(2, blocks);
    EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
}

TEST_F(MallocPoolTest, GangsRefusedWithAnAlignmentOrOverBudget)
{
    const unsigned int sizes[2] = {8, 8};
    qxMemory* blocks[2] = {};
    pool->setAlignment(8);
    EXPECT_EQ(pool->gangAlloc(2, sizes, blocks), Qon::kFailure);
    // Back to 4, so that the next refusal comes from the budget and not from the alignment.
    pool->setAlignment(4);
    // The members add up to 8 + 8 = 16, equal to the limit, but the gang needs more than that sum
    // and is refused. The limit also applies to the aligned call below.
    pool->setMaxSize(16);
    EXPECT_EQ(pool->gangAlloc(2, sizes, blocks), Qon::kFailure);
    EXPECT_EQ(blocks[0], nullptr);
    EXPECT_EQ(pool->gangAllocAligned(2, sizes, blocks, nullptr), Qon::kFailure);
}

TEST_F(MallocPoolTest, ZeroFilledAndCopiedText)
{
    unsigned char* zeros = reinterpret_cast<unsigned char*>(pool->calloc(4, 5));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(zeros[i], 0);
    char* text = pool->strdup("pool text");
    EXPECT_STREQ(text, "pool text");
    pool->free(zeros);
    pool->free(text);
    // Freeing null is allowed and does nothing.
    pool->free(nullptr);
}

TEST_F(MallocPoolTest, LockedAllocations)
{
    EXPECT_EQ(pool->setAutoLockAllocationState(true), Qon::kSuccess);
    // The lock object exists only while automatic locking is on.
    EXPECT_NE(pool->_allocationLock, nullptr);
    qxMemory* block = pool->malloc(32);
    block = pool->realloc(block, 64);
    pool->free(block);
    EXPECT_EQ(pool->setAutoLockAllocationState(false), Qon::kSuccess);
    EXPECT_EQ(pool->_allocationLock, nullptr);
}

TEST_F(MallocPoolTest, LockKeepsTheCountsWholeAcrossThreads)
{
    ASSERT_EQ(pool->setAutoLockAllocationState(true), Qon::kSuccess);
    auto work = [this]
    {
        for (int i = 0; i < 5000; ++i)
        {
            qxMemory* block = pool->malloc((unsigned int)(i % 200));
            // The new size runs from 1 to 300 and is never 0, while the malloc above does ask for
            // 0 bytes at times.
            block = pool->realloc(block, (unsigned int)(i % 300 + 1));
            pool->free(block);
        }
    };
    std::thread a(work), b(work);
    // Both threads must have ended before the counters are read, as the checks below read them
    // without the lock.
    a.join();
    b.join();
    EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
    EXPECT_EQ(pool->getTotalAllocatedSizeWithOverhead(), 0u);
    EXPECT_EQ(pool->_nAllocs, pool->_nFrees);
    // Two threads times 5000 rounds times two: the malloc and the realloc each count as one
    // allocation. As the frees match, a realloc also counts as one free.
    EXPECT_EQ(pool->_nAllocs, 2 * 5000 * 2);
}

TEST_F(MallocPoolTest, DumpHasNoMeaning)
{
    testing::internal::CaptureStdout();
    pool->dump(1, 16, 8, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "The method dump() has no meaning for an qxMallocMemoryPool\n");
}

} // namespace Qon::Core
