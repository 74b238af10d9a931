/*
 * Exercises the arena pool through its public calls and compares its byte totals, its allocation
 * counts and its reports with worked-out values. The ArenaPool fixture starts the engine, captures
 * reports and hands each test an activated pool, which it releases at the end. Single tests take
 * on sizes, reallocation, fill patterns, budgets, sentinels, gangs, system blocks, teardown, fixed
 * regions, dumping and threads, and a randomised run mixes most of these against a copy of the
 * bytes. The last test builds a pool by hand, without the fixture, as it must work before the
 * object model exists. Many tests end on the same rule: no bytes outstanding, and as many frees as
 * allocations.
 */
#include "engine/core/qxArenaMemoryPool.h"
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/qxArenaAllocator.h"
#include "engine/core/qxSystemMemory.h"
#include "tests/engine/core/qxArenaTest_helpers.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

// Order matters at both ends. The engine comes up first, then the capture, so that messages from
// making and activating the pool are gathered too. Teardown runs the other way round, so the pool
// is released while the engine still exists.
class ArenaPool : public qxEngineTest
{
protected:
    void SetUp() override
    {
        qxEngineTest::SetUp();
        capture = std::make_unique<qxReportCapture>(reports);
        pool = qxArenaMemoryPool::_instantiateFromPool(nullptr);
        ASSERT_NE(pool, nullptr);
        pool->_messageLevel = qxArenaMemoryPool::kNotifications;
        pool->activate();
    }
    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp fails, and pool is then null.
        if (pool)
            pool->release();
        capture.reset();
        qxEngineTest::TearDown();
    }
    bool reported(const std::string& part) const { return qxReportCapture::contains(reports, part); }
    std::string firstReport() const { return reports.empty() ? "nothing" : reports.front(); }
    char* bytes(void* block) { return static_cast<char*>(block); }

    // Declared before the capture that is built over it, so it is destroyed after it.
    std::vector<std::string> reports;
    std::unique_ptr<qxReportCapture> capture;
    qxArenaMemoryPool* pool = nullptr;
};

// Reads a header word that lies the given number of bytes before a block; 4 is the word right in
// front of it. memcpy avoids reading the word through a pointer of another type.
uint32_t wordBefore(const void* block, int back)
{
    uint32_t word;
    std::memcpy(&word, static_cast<const char*>(block) - back, 4);
    return word;
}

void writeWordBefore(void* block, int back, uint32_t word)
{
    std::memcpy(static_cast<char*>(block) - back, &word, 4);
}

} // namespace

TEST_F(ArenaPool, IsListedWithTheClassDefaults)
{
    EXPECT_EQ(qxMemoryPool::getMemoryPoolIndex(pool),
              4u); // 0 is the first pool, 2 the non-tracked pool made at start
    EXPECT_TRUE(pool->isOfExactType(qxArenaMemoryPool::_Meta));
    EXPECT_FALSE(pool->usesRawMemory());
    // All bits set stands for no limit.
    EXPECT_EQ(pool->getMaxSize(), ~0ull);
    EXPECT_EQ(pool->getAlignment(), 8);
    EXPECT_EQ(pool->_poolOptionFlags, qxArenaMemoryPool::kZeroMemory | qxArenaMemoryPool::kAutoLock);
    EXPECT_EQ(pool->_heapIntegrityCheckLevel, qxArenaMemoryPool::kNoChecking);
    EXPECT_NE(pool->_allocationLock, nullptr); // auto-locking came with activate
    // The pool grows on demand, so a fixed pool size is refused.
    EXPECT_EQ(pool->setPoolSize(100), Qon::kFailure);
    EXPECT_EQ(qxArenaMemoryPool::getMessageLevelMetaEnum(), qxArenaMemoryPool::getMessageLevelMetaEnum());
}

TEST_F(ArenaPool, BlocksKnowTheirPoolAndSize)
{
    // A request for no bytes still gives a real block, which has to be freed and is counted like
    // any other.
    qxMemory* empty = pool->malloc(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(pool->getMemorySize(empty), 0u);
    // The mask drops the low four bits, which hold flags and not the size.
    EXPECT_EQ(wordBefore(empty, 4) & 0xFFFFFFF0u, (2u << 24) | (0u << 4)); // position 2, size 0
    qxMemory* block = pool->malloc(100);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    EXPECT_TRUE(pool->contains(block));
    EXPECT_FALSE(pool->contains(nullptr));
    // Finds the pool from the address alone, without being told which pool to ask.
    EXPECT_EQ(qxMemoryPool::getContainingMemoryPool(block), pool);
    EXPECT_EQ(block->getSize(), 100u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(bytes(block)[i], 0) << "cleared by kZeroMemory";
    // This total counts the bytes asked for, 0 and 100. The next one counts whole chunks: 32, the
    // minimum, for the empty block, and 100 + 16 rounded up to 128 for the other.
    EXPECT_EQ(pool->getTotalAllocatedSize(), 100u);
    EXPECT_EQ(pool->getTotalAllocatedSizeWithOverhead(), 32u + 128u);
    qxMemory::qxFree(block);
    pool->free(empty);
    // Freeing null does nothing and is not counted, or the comparison of allocations and frees
    // below would fail.
    pool->free(nullptr);
    EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
    EXPECT_EQ(pool->getTotalAllocatedSizeWithOverhead(), 0u);
    EXPECT_EQ(pool->_nAllocs, pool->_nFrees);
    qxMemory* fromNull = pool->realloc(nullptr, 16);
    EXPECT_EQ(pool->getMemorySize(fromNull), 16u);
    pool->free(fromNull);
}

TEST_F(ArenaPool, ReallocationKeepsTheBytesAndHonoursAlignment)
{
    char* block = bytes(pool->malloc(40));
    for (int i = 0; i < 40; ++i)
        block[i] = char(i);
    // Grows far beyond the chunk, so the 40 bytes must survive a possible move.
    block = bytes(pool->realloc(block, 5000));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(block[i], char(i));
    // Shrinks and asks for a 256-byte boundary in one call; the bytes must follow to the new
    // place.
    block = bytes(pool->reallocAligned(block, 3000, 256));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 256, 0u);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(block[i], char(i));
    EXPECT_EQ(pool->getMemorySize(block), 3000u);
    qxMemory* aligned = pool->mallocAligned(10, 4096);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 4096, 0u);
    pool->free(aligned);
    pool->free(block);
    EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
    // Holds across the reallocations too: they leave the two counts balanced.
    EXPECT_EQ(pool->_nAllocs, pool->_nFrees);
}

TEST_F(ArenaPool, FillPatternsAndClearing)
{
    // Assigned, not added, so clearing is off and the fill pattern can be seen.
    pool->_poolOptionFlags = qxArenaMemoryPool::kFillMemory;
    unsigned char* filled = reinterpret_cast<unsigned char*>(pool->malloc(64));
    // First and last byte, to show that the pattern covers the whole request.
    EXPECT_EQ(filled[0], 0xCD);
    EXPECT_EQ(filled[63], 0xCD);
    // calloc promises zeros, which must win over the fill option.
    unsigned char* cleared = reinterpret_cast<unsigned char*>(pool->calloc(8, 8));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(cleared[i], 0);
    pool->free(filled);
    pool->free(cleared);
    // The product is 2 to the power 32, which wraps to 0 in 32 bits. Null shows that the overflow
    // is caught rather than served as an empty block.
    EXPECT_EQ(pool->calloc(0x10000, 0x10000), nullptr);
}

TEST_F(ArenaPool, ABudgetRefusesWithoutChangingTheCounts)
{
    // The budget is measured in requested bytes, without overhead: after 600, a request for 401
    // would make 1001 and is refused, while 400 reaches exactly 1000 and is served.
    ASSERT_EQ(pool->setMaxSize(1000), Qon::kSuccess);
    qxMemory* first = pool->malloc(600);
    ASSERT_NE(first, nullptr);
    unsigned long long before = pool->getTotalAllocatedSize();
    int allocations = pool->_nAllocs;
    EXPECT_EQ(pool->malloc(401), nullptr);
    EXPECT_EQ(pool->getTotalAllocatedSize(), before);
    EXPECT_EQ(pool->_nAllocs, allocations);
    // The number in square brackets is the pool's index, 4 for the pool of this fixture.
    EXPECT_TRUE(
        reported("qxArenaMemoryPool::memoryOperation[4](E91) - Operation refused request of 401 bytes\n"
                 "Pool has already allocated 600 bytes of maximum 1000 bytes\n"))
        << firstReport();
    EXPECT_NE(pool->malloc(400), nullptr);
    EXPECT_EQ(pool->getTotalFreeSize(), 1000 - pool->getTotalAllocatedSizeWithOverhead());
    pool->setMaxSize(~0ull);
}

TEST_F(ArenaPool, SentinelsCatchDamagedBlocks)
{
    pool->_poolOptionFlags |= qxArenaMemoryPool::kSentinels;
    qxMemory* block = pool->malloc(24);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    // With sentinels on, the word right before the block is the head sentinel. The word before
    // that holds 16, the distance from the chunk's memory to the block, which is how the pool
    // finds its way back.
    EXPECT_EQ(wordBefore(block, 4), 0xAAAAAAAFu);
    EXPECT_EQ(wordBefore(block, 8), 16u);
    EXPECT_EQ(pool->getMemorySize(block), 24u);
    EXPECT_TRUE(pool->contains(block));
    EXPECT_EQ(pool->getTotalAllocatedSize(), 24u);

    // A damaged head: reported, and the block is not freed.
    writeWordBefore(block, 4, 0x12345678);
    // The result is ignored; the call is made for its report.
    pool->getMemorySize(block);
    EXPECT_TRUE(reported("qxArenaMemoryPool::getMemorySize(E86): Bad head sentinel.  Address 0x"))
        << firstReport();
    EXPECT_EQ(pool->realloc(block, 100), nullptr);
    EXPECT_TRUE(reported("qxArenaMemoryPool::realloc(E93): Bad head sentinel."));
    pool->free(block);
    EXPECT_TRUE(reported("qxArenaMemoryPool::free(E89): Bad head sentinel.  Address 0x"));
    EXPECT_TRUE(reported("qxArenaMemoryPool::free(E90) - Invalid memory block 0x"));
    // The refused free left the block allocated, so its 24 bytes still count.
    EXPECT_EQ(pool->getTotalAllocatedSize(), 24u);
    // The head sentinel is also how a block is recognised, so a damaged one makes the pool disown
    // the block.
    EXPECT_FALSE(pool->contains(block));

    // A damaged tail: reported, and the block is freed all the same.
    writeWordBefore(block, 4, 0xAAAAAAAFu);
    // The tail sentinel is the chunk's last word: 24 bytes and 20 of overhead make a 64-byte chunk.
    char* tail = bytes(block) - 16 - 16 + 64 - 4;
    // The block starts 32 bytes into the chunk: 16 of header and 16 in front for the head
    // sentinel. The last word is therefore at block + 28, behind the 24 bytes of data.
    std::memset(tail, 0, 4);
    qxMemory* moved = pool->realloc(block, 30);
    EXPECT_TRUE(reported("qxArenaMemoryPool::realloc(E92): Bad tail sentinel."));
    ASSERT_NE(moved, nullptr);
    // The new chunk has another size, so the tail is worked out from the header: 30 bytes, 20 of
    // sentinels and 16 of header make 66, rounded up to 80, which puts the tail at moved + 44.
    char* movedTail = bytes(moved) - 32 + int(qxArenaAllocator::chunkSize(bytes(moved) - 32)) - 4;
    std::memset(movedTail, 0, 4);
    pool->free(moved);
    EXPECT_TRUE(reported("qxArenaMemoryPool::free(E88): Bad tail sentinel."));
    EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
}

TEST_F(ArenaPool, GangsLiveUntilTheirLastMember)
{
    // Sentinels change the layout in front of each member, so the whole sequence runs with and
    // without them.
    for (int flags : {0, int(qxArenaMemoryPool::kSentinels)})
    {
        pool->_poolOptionFlags = qxArenaMemoryPool::kZeroMemory | flags;
        const unsigned int sizes[3] = {10, 200, 3};
        qxMemory* blocks[3];
        ASSERT_EQ(pool->gangAlloc(3, sizes, blocks), Qon::kSuccess);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % 16, 0u);
            EXPECT_EQ(pool->getMemorySize(blocks[i]), sizes[i]);
            EXPECT_TRUE(pool->contains(blocks[i]));
            // Writes every byte of each member. If members overlapped, this would damage a
            // neighbour's header and the frees below would report it.
            std::memset(blocks[i], 0x77, sizes[i]);
        }
        EXPECT_LT(bytes(blocks[0]) + 10, bytes(blocks[1]));
        EXPECT_LT(bytes(blocks[1]) + 200, bytes(blocks[2]));
        // The members are freed out of order with the middle one last. Until then the shared
        // memory must stay counted, so the total falls to zero at the last free and not before.
        pool->free(blocks[2]);
        pool->free(blocks[0]);
        EXPECT_GT(pool->getTotalAllocatedSize(), 0u);
        pool->free(blocks[1]);
        EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
        EXPECT_EQ(pool->_nAllocs, pool->_nFrees);
        EXPECT_TRUE(reports.empty()) << firstReport();

        ASSERT_EQ(pool->gangAlloc(3, sizes, blocks), Qon::kSuccess);
        // One member is already gone when gangFree gets the full list, and it must not be freed or
        // counted twice. In the second round the check for empty reports also covers this step of
        // the first.
        pool->free(blocks[1]);
        pool->gangFree(3, blocks);
        EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
        EXPECT_EQ(pool->_nAllocs, pool->_nFrees);
    }
    // Freeing a member of a gang that is gone is reported and changes nothing.
    pool->_poolOptionFlags = 0;
    const unsigned int sizes[2] = {16, 16};
    qxMemory* blocks[2];
    ASSERT_EQ(pool->gangAlloc(2, sizes, blocks), Qon::kSuccess);
    // Stays allocated through the stale free below, so the expected total is exactly 500 and a
    // wrong change to it would show.
    qxMemory* keep = pool->malloc(500);
    pool->free(blocks[0]);
    pool->free(blocks[1]);
    EXPECT_EQ(pool->getTotalAllocatedSize(), 500u);
    int frees = pool->_nFrees;
    // Both members are gone by now, so this address is stale. The count saved just before shows
    // that the free was refused.
    pool->free(blocks[0]);
    EXPECT_TRUE(reported("free() call on gang alloced memory that was already free (0x")) << firstReport();
    EXPECT_EQ(pool->_nFrees, frees);
    // A missing list of alignments is a failure, not a request for default alignment.
    EXPECT_EQ(pool->gangAllocAligned(2, sizes, blocks, nullptr), Qon::kFailure);
    pool->free(keep);
}

TEST_F(ArenaPool, SelfContiguousBlocksComeStraightFromTheSystem)
{
    // These blocks take another path through the pool, so size, ownership and both totals are
    // checked for each layout.
    for (int flags : {0, int(qxArenaMemoryPool::kSentinels)})
    {
        pool->_poolOptionFlags = flags;
        qxMemory* block = pool->selfContiguousMalloc(3000);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        EXPECT_EQ(pool->getMemorySize(block), 3000u);
        EXPECT_TRUE(pool->contains(block));
        // Writes to the full length, so that a block too short for its size would damage its own
        // tail or what follows.
        std::memset(block, 1, 3000);
        EXPECT_EQ(pool->getTotalAllocatedSize(), 3000u);
        pool->free(block);
        EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
        EXPECT_EQ(pool->getTotalAllocatedSizeWithOverhead(), 0u);
    }
    EXPECT_TRUE(reports.empty()) << firstReport();
    // The limit applies here as well, although the memory does not come from the arena.
    pool->setMaxSize(100);
    EXPECT_EQ(pool->selfContiguousMalloc(101), nullptr);
    EXPECT_TRUE(reported("qxMallocMemoryPool[4](E83) - refused request of 101 bytes\n"
                         "Pool has already allocated 0 bytes of maximum 100 bytes\n"));
    pool->setMaxSize(~0ull);
}

namespace
{
class RefusingSystemMemory : public qxMacosSystemMemory
{
public:
    void* systemMalloc(size_t) override { return nullptr; }
};
} // namespace

TEST_F(ArenaPool, FailuresAreReported)
{
    RefusingSystemMemory refusing;
    qxSystemMemory* saved = qxSystemMemoryManager;
    // The manager is a global used by the whole engine, and this one lives on the stack. It is
    // swapped in for a single call and out again before anything else can allocate.
    qxSystemMemoryManager = &refusing;
    EXPECT_EQ(pool->selfContiguousMalloc(10), nullptr);
    qxSystemMemoryManager = saved;
    EXPECT_TRUE(reported("qxArenaMemoryPool[4](E82) - malloc failed on request of 10 bytes\n"));
    // The size is 16 below 2 to the power 32, so adding 16 bytes of header would wrap to 0. The
    // message prints it as a signed number, hence -16.
    EXPECT_EQ(pool->malloc(0xFFFFFFF0u), nullptr);
    EXPECT_TRUE(
        reported("qxArenaMemoryPool::memoryOperation[4](E94) - Operation failed on request of -16 bytes\n"));
}

TEST_F(ArenaPool, TeardownReportsWhatWasLeftBehind)
{
    // The leak total belongs to the class and may already hold bytes from other tests, so the
    // growth is compared and not the value.
    unsigned int leaked = qxArenaMemoryPool::_Leaked;
    qxArenaMemoryPool* other = qxArenaMemoryPool::_instantiateFromPool(nullptr);
    other->_messageLevel = qxArenaMemoryPool::kNotifications;
    other->activate();
    // Left allocated on purpose; release must report it and add it to the leak total.
    other->malloc(77);
    other->release();
    // The fixture's pool has index 4 and the next one made gets 6. After the release the place is
    // free again, which is why the second pool below is also 6.
    EXPECT_TRUE(
        reported("qxArenaMemoryPool[6](E84) being reset with outstanding memory blocks of 77 bytes.\n"))
        << firstReport();
    EXPECT_EQ(qxArenaMemoryPool::_Leaked, leaked + 77);

    other = qxArenaMemoryPool::_instantiateFromPool(nullptr);
    other->_messageLevel = qxArenaMemoryPool::kNotifications;
    other->activate();
    // An empty block leaves no bytes outstanding, so the leak shows only in the comparison of
    // allocations with frees.
    other->malloc(0);
    other->release();
    EXPECT_TRUE(reported("qxArenaMemoryPool[6](E85) being reset with 1 allocations and 0 frees.\n"))
        << firstReport();
}

TEST_F(ArenaPool, TrimResetAndDeactivateGiveMemoryBack)
{
    std::vector<qxMemory*> blocks;
    // The sizes run from 3000 to 51853 bytes, enough to make the arena ask the system for memory.
    for (int i = 0; i < 50; ++i)
        blocks.push_back(pool->malloc(3000 + 997 * i));
    EXPECT_GT(pool->getSystemAllocatedSize(), 0u);
    for (qxMemory* block : blocks)
        pool->free(block);
    pool->reset();
    // True means that something was given back. The second call finds nothing left and returns
    // false, which is no error.
    EXPECT_TRUE(pool->trim());
    EXPECT_EQ(pool->getSystemAllocatedSize(), 0u);
    EXPECT_FALSE(pool->trim());
    EXPECT_EQ(pool->checkHeap(), Qon::kSuccess);
    pool->deactivate();
    EXPECT_FALSE(pool->isActive());
    EXPECT_NE(pool->malloc(10), nullptr); // an inactive pool still serves
}

TEST_F(ArenaPool, AFixedRegionIsAllThePoolHas)
{
    // Eight spare bytes, so that a start shifted by 3 still leaves the full 64 KiB within the
    // array.
    static char region[64 * 1024 + 8];
    qxArenaMemoryPool* fixed = qxArenaMemoryPool::_instantiateFromPool(nullptr);
    // Running out of memory is expected here and would otherwise be reported.
    fixed->_messageLevel = qxArenaMemoryPool::kNoMessages;
    // Starts at an odd address on purpose: the pool has to align its blocks itself and still stay
    // within the region.
    ASSERT_EQ(fixed->setRawMemoryForPool(region + 3, 64 * 1024, true), Qon::kSuccess);
    EXPECT_TRUE(fixed->usesVorthexRawMemory());
    EXPECT_EQ(fixed->getRawMemoryForPool(), region + 3);
    // The maximum cannot exceed the region, since there is nowhere else to take memory from.
    EXPECT_EQ(fixed->setMaxSize(128 * 1024), Qon::kFailure);
    fixed->activate();
    // Once the pool is active its region can no longer be replaced.
    EXPECT_EQ(fixed->setRawMemoryForPool(region, 100, false), Qon::kFailure);
    std::vector<qxMemory*> blocks;
    // Allocates until the pool is empty, so it proves both that null comes at the end and that
    // each block lies inside the region.
    for (qxMemory* block; (block = fixed->malloc(1000)) != nullptr;)
    {
        EXPECT_GE(bytes(block), region);
        EXPECT_LE(bytes(block) + 1000, region + sizeof region);
        blocks.push_back(block);
    }
    // Each request takes 1000 + 16 bytes, rounded up to 1024, and 64 KiB holds at most 64 of
    // those. The lower bound of 55 leaves room for the pool's own data.
    EXPECT_GE(blocks.size(), 55u);
    EXPECT_EQ(fixed->getSystemAllocatedSize(), 0u);
    for (qxMemory* block : blocks)
        fixed->free(block);
    // No single freed chunk is near this size, so it succeeds only if the neighbours were merged
    // again.
    EXPECT_NE(fixed->malloc(30000), nullptr);
    fixed->release();
}

TEST_F(ArenaPool, DumpHasNothingToShow)
{
    testing::internal::CaptureStdout();
    // A null path sends the text to standard output, and a path writes it to that file.
    pool->dump(4, 8, 8, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "The method dump() has no meaning for an qxArenaMemoryPool\n");
    // The process id keeps test runs that share the temporary folder apart.
    std::string path = testing::TempDir() + "arena-dump." + std::to_string(getpid()) + ".txt";
    pool->dump(4, 8, 8, path.c_str());
    std::ifstream written(path);
    std::string line;
    std::getline(written, line);
    EXPECT_EQ(line, "The method dump() has no meaning for an qxArenaMemoryPool");
    std::remove(path.c_str());
    pool->dump(4, 8, 8, "/nonexistent-folder/dump.txt");
    EXPECT_TRUE(reported(
        "qxArenaMemoryPool::dump() (E87) Could not open file (/nonexistent-folder/dump.txt) for output\n"));
}

TEST_F(ArenaPool, TwoThreadsShareALockedPool)
{
    // Without the lock the threads below would race on the arena and on the counts.
    ASSERT_NE(pool->_allocationLock, nullptr);
    // Each thread has its own generator and its own list, so the pool is the one thing they
    // contend for. The sizes include 0.
    auto work = [this](unsigned int seed)
    {
        std::mt19937 random(seed);
        std::vector<qxMemory*> mine;
        for (int i = 0; i < 3000; ++i)
        {
            // At most 40 blocks are held per thread, which keeps allocations and frees interleaved
            // instead of filling up first.
            if (mine.size() < 40 && random() % 2)
            {
                qxMemory* block = pool->malloc(random() % 300);
                if (block)
                    mine.push_back(block);
            }
            else if (!mine.empty())
            {
                pool->free(mine.back());
                mine.pop_back();
            }
        }
        for (qxMemory* block : mine)
            pool->free(block);
    };
    std::thread a(work, 1), b(work, 2);
    a.join();
    b.join();
    EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
    EXPECT_EQ(pool->_nAllocs, pool->_nFrees);
    // Checking is switched on after both threads have ended, as one full pass over what they left
    // behind.
    pool->_heapIntegrityCheckLevel = qxArenaMemoryPool::kModerateChecking;
    EXPECT_EQ(pool->checkHeap(), Qon::kSuccess);
    EXPECT_TRUE(reports.empty()) << firstReport();
}

// Blocks of every kind, with sentinels and fill patterns, against a copy of their bytes.
TEST_F(ArenaPool, RandomisedWithSentinelsAndGangs)
{
    pool->_poolOptionFlags = qxArenaMemoryPool::kSentinels | qxArenaMemoryPool::kFillMemory;
    pool->_heapIntegrityCheckLevel = qxArenaMemoryPool::kLightChecking;
    // A fixed seed makes each run the same, so the step printed on a failure can be reached again.
    std::mt19937 random(4242);
    // The copy is what the memory should hold, and its length is the requested size. A gang keeps
    // its first member in memory and the others in gang, because all of them must be freed.
    struct Block
    {
        char* memory;
        std::vector<char> copy;
        std::vector<qxMemory*> gang;
    };
    std::vector<Block> live;
    auto fill = [&](Block& block)
    {
        for (char& c : block.copy)
            c = char(random());
        std::memcpy(block.memory, block.copy.data(), block.copy.size());
    };
    for (int step = 0; step < 1500; ++step)
    {
        unsigned int op = random() % 10;
        // Adds a block when there is none, or in four of ten steps while fewer than 60 are live.
        // With an empty list op can be anything, and values from 3 up take the plain malloc.
        if (live.empty() || (op < 4 && live.size() < 60))
        {
            // Two thirds stay under 200 bytes and the rest go up to 19999, so small and large bins
            // both see traffic. Zero can occur, which is why fill is skipped for it.
            unsigned int size = random() % 3 ? random() % 200 : random() % 20000;
            Block block{nullptr, std::vector<char>(size), {}};
            if (op == 0)
            {
                block.memory = bytes(pool->selfContiguousMalloc(size));
            }
            else if (op == 1)
            {
                block.memory = bytes(pool->mallocAligned(size, 64));
                ASSERT_EQ(reinterpret_cast<uintptr_t>(block.memory) % 64, 0u);
            }
            else if (op == 2)
            {
                // The first member has the random size and is tracked with a copy; the other two
                // are just held until the block is freed.
                const unsigned int sizes[3] = {size, 8, 40};
                qxMemory* members[3];
                ASSERT_EQ(pool->gangAlloc(3, sizes, members), Qon::kSuccess);
                block.memory = bytes(members[0]);
                block.gang.assign(members + 1, members + 3);
            }
            else
            {
                block.memory = bytes(pool->malloc(size));
            }
            ASSERT_NE(block.memory, nullptr);
            if (size)
                fill(block);
            live.push_back(std::move(block));
        }
        else if (op < 8 || !live.back().gang.empty())
        {
            // Reached for op 4 to 7, for lower values once 60 blocks are live, and whenever the
            // last block is a gang, since a member of a gang is not resized here.
            size_t index = random() % live.size();
            Block& block = live[index];
            ASSERT_EQ(pool->getMemorySize(block.memory), block.copy.size()) << step;
            if (!block.copy.empty())
            {
                ASSERT_EQ(std::memcmp(block.memory, block.copy.data(), block.copy.size()), 0) << step;
            }
            // The other members go first. The memory they share lasts until the first member is
            // freed after them.
            for (qxMemory* member : block.gang)
                pool->free(member);
            pool->free(block.memory);
            // The order of the list does not matter, so the last entry fills the gap instead of
            // shifting the rest.
            live[index] = std::move(live.back());
            live.pop_back();
        }
        else
        {
            Block& block = live.back();
            // May be 0, and the assertion below then expects a real empty block, not null.
            unsigned int size = random() % 3000;
            char* moved = bytes(pool->realloc(block.memory, size));
            ASSERT_NE(moved, nullptr);
            // Bytes up to the smaller of the two sizes must survive. After a growth the rest is
            // new and has no expected content.
            size_t kept = std::min<size_t>(size, block.copy.size());
            if (kept)
            {
                ASSERT_EQ(std::memcmp(moved, block.copy.data(), kept), 0) << step;
            }
            block.memory = moved;
            block.copy.resize(size);
            if (size)
                fill(block);
        }
        // Checked after each step, so a report is tied to the operation that caused it.
        ASSERT_TRUE(reports.empty()) << step << ": " << firstReport();
    }
    for (Block& block : live)
    {
        for (qxMemory* member : block.gang)
            pool->free(member);
        pool->free(block.memory);
    }
    EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
    EXPECT_EQ(pool->_nAllocs, pool->_nFrees);
    EXPECT_EQ(pool->checkHeap(), Qon::kSuccess);
    EXPECT_TRUE(reports.empty()) << firstReport();
}

// The engine's first pool is built in place before the object model exists.
TEST(ArenaPoolBootstrap, BuiltInPlaceItServesBeforeTheObjectModelExists)
{
    // Plain C memory and placement new, because the usual way of making a pool needs the object
    // model. The global form is named so that an operator new of the class is not chosen.
    void* memory = std::malloc(sizeof(qxArenaMemoryPool));
    auto* pool = ::new (memory) qxArenaMemoryPool();
    pool->bootstrapInit();
    EXPECT_EQ(pool->getRefCount(), 1u);
    // Differs from a pool made the usual way, which has alignment 8 and locks itself.
    EXPECT_EQ(pool->getAlignment(), 1);
    EXPECT_EQ(pool->_poolOptionFlags, int(qxArenaMemoryPool::kZeroMemory));
    EXPECT_EQ(pool->getMaxSize(), ~0ull);
    pool->activate();
    // Automatic locking is not among the flags, so activate makes no lock.
    EXPECT_EQ(pool->_allocationLock, nullptr);
    qxMemory* block = pool->malloc(100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(pool->getMemorySize(block), 100u);
    EXPECT_TRUE(pool->contains(block));
    pool->free(block);
    EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
    // Must come before the destructor: it drops the arena state and hands the system memory back,
    // which the next two checks confirm.
    pool->bootstrapReset();
    EXPECT_EQ(pool->_arenaState, nullptr);
    EXPECT_EQ(pool->getSystemAllocatedSize(), 0u);
    // Placement new needs an explicit destructor call, and the memory returns to the function that
    // supplied it.
    pool->~qxArenaMemoryPool();
    std::free(memory);
}

} // namespace Qon::Core
