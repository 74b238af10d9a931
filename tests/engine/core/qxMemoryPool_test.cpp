/*
 * Tests what the engine's memory pools have in common: how they are listed and indexed, how a
 * block's header leads back to its size and pool, and how tracking, locking and dumping behave.
 * Pools sit in a global list under even indices; a block records its pool's index, which lets the
 * static calls on `qxMemory` find the right pool from a bare pointer. Pools made by a test must be
 * activated before those calls can find them, and they are released after their blocks.
 */
#include "engine/core/qxMemoryPool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/qxEventTracker.h"
#include "engine/core/qxFile.h"
#include "engine/core/qxMallocMemoryPool.h"
#include "engine/core/qxSemaphore.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

using MemoryPoolTest = qxEngineTest;

TEST_F(MemoryPoolTest, TheNamedClassGivesTheFirstPool)
{
    qxMemoryPool* first = qxMemoryPool::getDefaultMemoryPool();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, qxMemoryPool::getCurrentMemoryPool());
    // Class descriptions live in this same pool, so it has to exist before any class is set up.
    EXPECT_EQ(first, DazCore->_metaObjectMemoryPool);
    EXPECT_TRUE(first->isOfExactType(qxMallocMemoryPool::_Meta));
    EXPECT_EQ(qxMemoryPool::getMemoryPoolIndex(first), 0u);
    EXPECT_EQ(qxMemoryPool::getMemoryPoolByIndex(0), first);
}

TEST_F(MemoryPoolTest, FreedSlotIsTakenByTheNextPool)
{
    qxMallocMemoryPool* a = qxMallocMemoryPool::_instantiateFromPool(nullptr);
    qxMallocMemoryPool* b = qxMallocMemoryPool::_instantiateFromPool(nullptr);
    EXPECT_EQ(qxMemoryPool::getMemoryPoolIndex(a), 4u); // 0 and 2 are the first and the non-tracked pool
    EXPECT_EQ(qxMemoryPool::getMemoryPoolIndex(b), 6u);
    a->release();
    qxMallocMemoryPool* c = qxMallocMemoryPool::_instantiateFromPool(nullptr);
    // Slot 4, freed by the release above, is reused before the list grows to 8, so an index
    // identifies a pool only while that pool lives.
    EXPECT_EQ(qxMemoryPool::getMemoryPoolIndex(c), 4u);
    b->release();
    c->release();
}

// The list of pools grows through the first pool while many pools live; every pool keeps its
// index and every block finds its own pool again.
TEST_F(MemoryPoolTest, ManyPoolsAliveAtOnce)
{
    constexpr int kPools = 40;
    std::vector<qxMallocMemoryPool*> pools;
    std::vector<qxMemory*> blocks;
    for (int i = 0; i < kPools; ++i)
    {
        pools.push_back(qxMallocMemoryPool::_instantiateFromPool(nullptr));
        ASSERT_NE(pools.back(), nullptr);
        pools.back()->activate();
        blocks.push_back(pools.back()->malloc(24));
        ASSERT_NE(blocks.back(), nullptr);
    }
    for (int i = 0; i < kPools; ++i)
    {
        unsigned int index = qxMemoryPool::getMemoryPoolIndex(pools[i]);
        // The first two entries are taken and indices step by two, so the last of the 40 pools has
        // 4 + 2 * 39 = 82.
        EXPECT_EQ(index, 4u + 2u * (unsigned)i) << i;
        EXPECT_EQ(qxMemoryPool::getMemoryPoolByIndex(index), pools[i]) << i;
        EXPECT_EQ(qxMemoryPool::getContainingMemoryPool(blocks[i]), pools[i]) << i;
        // A reallocation in a pool far down the list reads the list it grew.
        blocks[i] = qxMemory::qxRealloc(blocks[i], 2000);
        ASSERT_NE(blocks[i], nullptr);
        // The reallocation takes only a block, and the grown block must still belong to the pool
        // it came from, not to the current one.
        EXPECT_EQ(blocks[i]->getMemoryPool(), pools[i]) << i;
    }
    // Works backwards through the list, and gives back each block before its pool is released.
    for (int i = kPools - 1; i >= 0; --i)
    {
        qxMemory::qxFree(blocks[i]);
        EXPECT_EQ(pools[i]->getTotalAllocatedSize(), 0u) << i;
        pools[i]->release();
    }
}

TEST_F(MemoryPoolTest, ObjectsRecordThePoolThatHoldsThem)
{
    qxSmartPointer<qxMallocMemoryPool> pool;
    pool.adopt(qxMallocMemoryPool::_instantiateFromPool(nullptr));
    pool->activate();
    qxSmartPointer<qxTestNode> node;
    node.adopt(qxTestNode::_instantiateFromPool(pool));
    EXPECT_EQ(node->getMemoryPoolIndex(), 4u);
    EXPECT_EQ(node->getMemoryPool(), pool.get());
    // Drops the only reference, so the node is destroyed and its memory goes back to the pool,
    // which has to outlive it.
    node = static_cast<qxTestNode*>(nullptr);
    EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
}

TEST_F(MemoryPoolTest, HeaderFormsAndTheirFields)
{
    struct Case
    {
        unsigned int size;
        unsigned int poolIndex;
        unsigned int length;
    };
    alignas(16) unsigned char buffer[64];
    // The short header of 4 bytes needs both a size below 2^20 and a pool index of at most 62.
    // Size 1048576 breaks the first rule and index 64 the second, so both take 12 bytes, however
    // small the block with index 64 is.
    for (Case c : {Case{1048575, 62, 4}, Case{1048576, 0, 12}, Case{12, 64, 12}, Case{0xFFFFFFu, 130, 12}})
    {
        // Filled with ones, so a header bit that `setHeader` failed to write would show up in the
        // checks.
        std::memset(buffer, 0xFF, sizeof buffer);
        unsigned char* data = buffer + 32;
        // A header ends where the data starts, so its own start depends on its length.
        auto* header = reinterpret_cast<qxMallocMemory*>(data - c.length);
        header->setHeader(c.poolIndex, c.size, 0, 0, 0, 0, 0);
        // The length must be found from the data pointer alone, since a caller that frees a block
        // has nothing else.
        EXPECT_EQ(qxMallocMemory::headerLength(data), c.length) << c.size;
        EXPECT_EQ(qxMallocMemory::fromData(data), header);
        EXPECT_EQ(header->getSize(), c.size);
        // The header keeps half the index, for example 130 as 65; nothing is lost because indices
        // are even.
        EXPECT_EQ(header->getPoolPosition(), c.poolIndex / 2);
        EXPECT_EQ(header->word(0) & 1u, 0u);
        EXPECT_EQ(header->getPadding(), c.length == 4 ? 0u : 2u);
    }
}

TEST_F(MemoryPoolTest, SizeOfAllOnesDescribesTheBlockByItsLength)
{
    alignas(16) unsigned char buffer[32];
    auto* header = reinterpret_cast<qxMallocMemory*>(buffer);
    header->setHeader(0u, 0xFFFFFFFFu, 24, 0, 0, 0, 0);
    // With a size of all ones the size follows from the block's full length: 24 less a 4-byte
    // header leaves 20.
    EXPECT_EQ(header->getSize(), 20u);
    EXPECT_EQ(header->getHeaderLength(), 4u);
    header->setHeader(0u, 0xFFFFFFFFu, 24, 0, 0, 0, 1);
    // Setting the last argument makes the block self-contiguous and its header 12 bytes long, so
    // 24 - 12 = 12 remain.
    EXPECT_EQ(header->getSize(), 12u);
    EXPECT_TRUE(header->isSelfContiguous());
}

TEST_F(MemoryPoolTest, GangLinkSitsBeforeTheHeaderOrTheAlignmentDistance)
{
    alignas(16) unsigned char buffer[64];
    unsigned char* data = buffer + 32;
    auto* header = reinterpret_cast<qxMallocMemory*>(data - 4);
    header->setHeader(0u, 8, 0, 0, 1, 0, 0);
    // Four bytes of header and four of link put the link 8 bytes before the data.
    EXPECT_EQ(getGangAllocMemoryHeader(data), data - 8);
    header->setHeader(0u, 8, 0, 16, 1, 0, 0);
    // An alignment adds two bytes between the link and the header, which moves the link to 4 + 2 +
    // 4 = 10 bytes before the data.
    EXPECT_EQ(getGangAllocMemoryHeader(data), data - 10);
    EXPECT_EQ(getArenaGangAllocMemoryHeader(data), data - 10);
}

TEST_F(MemoryPoolTest, FreeAndReallocOfNothing)
{
    qxMemory::qxFree(nullptr);
    // With no block to grow, the call acts as a plain allocation from the current pool.
    qxMemory* block = qxMemory::qxRealloc(nullptr, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->getSize(), 16u);
    EXPECT_EQ(block->getMemoryPool(), qxMemoryPool::getCurrentMemoryPool());
    // The copy is a block of its own with the same size, so both must be freed.
    qxMemory* copy = block->createCopy();
    EXPECT_EQ(copy->getSize(), 16u);
    qxMemory::qxFree(copy);
    qxMemory::qxFree(block);
}

TEST_F(MemoryPoolTest, ReallocOfABlockNoPoolHoldsIsRefused)
{
    // A block of a pool that is no longer active is held by no active pool.
    qxMallocMemoryPool* pool = qxMallocMemoryPool::_instantiateFromPool(nullptr);
    pool->activate();
    qxMemory* block = pool->malloc(8);
    // Comes after the allocation, so the block is valid but its pool can no longer be found
    // through the active pools.
    pool->deactivate();
    EXPECT_EQ(qxMemory::qxRealloc(block, 16), nullptr);
    // The refused reallocation left the block as it was, and it goes back by a direct call to its
    // own pool.
    pool->free(block);
    pool->release();
}

TEST_F(MemoryPoolTest, NothingToTrim)
{
    // The non-tracked arena pool made at start may hold a freed chunk; once trimmed, nothing is left.
    qxMemoryPool::getDefaultMemoryPool()->trimAll();
    EXPECT_FALSE(qxMemoryPool::getDefaultMemoryPool()->trimAll());
}

namespace
{

// A malloc pool of its own whose tracked operations go to a tracker of its own.
struct TrackedPool
{
    // The tracker is made ready, with its capacity set and activated, before the pool is pointed
    // at it, so it is working from the first tracked call.
    TrackedPool()
    {
        pool.adopt(qxMallocMemoryPool::_instantiateFromPool(nullptr));
        pool->activate();
        tracker.adopt(qxEventTracker::_instantiateFromPool(nullptr));
        tracker->setCapacity(64);
        tracker->activate();
        pool->setEventTracker(tracker.get());
    }
    // Members are destroyed in reverse order, the tracker's pointer before the pool's, so the pool
    // lets go of the tracker here while both still exist.
    ~TrackedPool() { pool->setEventTracker(nullptr); }
    std::string tagOf(const void* block)
    {
        int offset = tracker->findMemoryEvent((qxCodeAddress)(uintptr_t)block);
        qxEventData event;
        if (offset < 0 || tracker->getEvent(offset, event) != Qon::kSuccess)
            return "<none>";
        return event._tag ? event._tag : "";
    }
    qxSmartPointer<qxMallocMemoryPool> pool;
    qxSmartPointer<qxEventTracker> tracker;
};

} // namespace

TEST_F(MemoryPoolTest, TrackedCallsFilterByScope)
{
    TrackedPool tracked;
    qxMallocMemoryPool* pool = tracked.pool.get();
    qxMemoryPool::setEventTrackerScopeFlags(1);
    struct Case
    {
        unsigned int scope;
        bool recorded;
    };
    // Scope flags of 0 are always recorded; others only when they share a bit with the engine's.
    for (Case c : {Case{2, false}, Case{3, true}, Case{0, true}, Case{1, true}, Case{4, false}})
    {
        // Counted anew in each round, as the tracker keeps the events of earlier rounds.
        int before = tracked.tracker->getCount();
        qxMemory* block = pool->mallocTracked(8, c.scope, "group", nullptr, __FILE__, __LINE__, -1);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(tracked.tracker->getCount(), before + (c.recorded ? 1 : 0)) << c.scope;
        block = pool->reallocTracked(block, 32, c.scope, nullptr, nullptr, __FILE__, __LINE__, -1);
        EXPECT_EQ(pool->getMemorySize(block), 32u);
        // A tracked reallocation adds two events, so the count goes from 1 to 3, and the free
        // below makes it 4. With a filtered scope the memory work is done all the same and only
        // the recording is left out.
        EXPECT_EQ(tracked.tracker->getCount(), before + (c.recorded ? 3 : 0)) << c.scope;
        pool->freeTracked(block, c.scope, nullptr, nullptr, __FILE__, __LINE__, -1);
        EXPECT_EQ(tracked.tracker->getCount(), before + (c.recorded ? 4 : 0)) << c.scope;
    }
    // The flags are shared by the whole engine, so all bits are set again for the tests that
    // follow.
    qxMemoryPool::setEventTrackerScopeFlags(0xFFFFFFFFu);
    EXPECT_EQ(pool->getTotalAllocatedSize(), 0u);
}

TEST_F(MemoryPoolTest, TagScopeTagsTheEventsOfItsLifetime)
{
    TrackedPool tracked;
    qxMallocMemoryPool* pool = tracked.pool.get();
    tracked.tracker->setEventTag("outer");
    qxMemory* inside = nullptr;
    {
        // The scope saves the tracker's current tag and puts it back when it ends. Nested scopes
        // therefore unwind in order: "nested" gives way to "loading", and that to "outer".
        qxTagMemoryTrackingScope scope("loading", pool);
        EXPECT_STREQ(tracked.tracker->_eventTag.c_str(), "loading");
        inside = pool->mallocTracked(8, 0, nullptr, nullptr, __FILE__, __LINE__, -1);
        {
            qxTagMemoryTrackingScope nested("nested", pool);
            EXPECT_STREQ(tracked.tracker->_eventTag.c_str(), "nested");
        }
        EXPECT_STREQ(tracked.tracker->_eventTag.c_str(), "loading");
    }
    EXPECT_STREQ(tracked.tracker->_eventTag.c_str(), "outer");
    qxMemory* after = pool->mallocTracked(8, 0, nullptr, nullptr, __FILE__, __LINE__, -1);
    // The tag is fixed when the event is recorded, so this one still reads "loading" although the
    // tracker has since gone back to "outer".
    EXPECT_EQ(tracked.tagOf(inside), "loading");
    EXPECT_EQ(tracked.tagOf(after), "outer");
    pool->free(inside);
    pool->free(after);

    // A pool without a tracker: nothing saved, nothing given back.
    qxSmartPointer<qxMallocMemoryPool> bare;
    bare.adopt(qxMallocMemoryPool::_instantiateFromPool(nullptr));
    {
        qxTagMemoryTrackingScope scope("ignored", bare.get());
        EXPECT_FALSE(scope._hadTracker);
        EXPECT_EQ(scope._savedTag.c_str(), nullptr);
    }
    EXPECT_STREQ(tracked.tracker->_eventTag.c_str(), "outer");
}

// Both pools that lock take an engine semaphore; held from outside, it keeps an allocation
// waiting until it is given back.
TEST_F(MemoryPoolTest, AutoLockIsAnEngineSemaphore)
{
    for (const char* kind : {"qxMallocMemoryPool", "qxArenaMemoryPool"})
    {
        qxSmartPointer<qxObject> made = qxMetaObject::createInstanceRef(kind);
        ASSERT_NE(made.get(), nullptr) << kind;
        // The cast is unchecked, so a kind may be added to this list only if its class derives
        // from `qxLockingMemoryPool`.
        auto* pool = static_cast<qxLockingMemoryPool*>(made.get());
        pool->activate();
        ASSERT_EQ(pool->setAutoLockAllocationState(true), Qon::kSuccess) << kind;
        qxSemaphore* lock = pool->_allocationLock;
        ASSERT_NE(lock, nullptr) << kind;
        EXPECT_TRUE(lock->isOfType(qxSemaphore::getClassTypeSafe())) << kind;
        EXPECT_EQ(pool->setAutoLockAllocationState(true), Qon::kSuccess) << kind;
        // Turning the lock on twice keeps the same semaphore; a replacement would leave threads
        // waiting on the old one.
        EXPECT_EQ(pool->_allocationLock, lock) << kind;

        // Held by this thread, so the malloc in the other thread has to wait before `done` can be
        // set.
        ASSERT_EQ(lock->obtainResource(true), Qon::kSuccess) << kind;
        std::atomic<bool> done{false};
        std::thread other(
            [&]
            {
                pool->free(pool->malloc(16));
                done = true;
            });
        // Gives the other thread time to reach the lock. A thread that starts late cannot make the
        // test fail, because `done` is then false as well.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(done) << kind;
        // Must come before the join, which would otherwise wait forever for a thread that is
        // itself waiting for the lock.
        lock->releaseResource();
        other.join();
        EXPECT_TRUE(done) << kind;

        // Done only after the other thread has ended, since turning locking off also drops the
        // semaphore it was using.
        EXPECT_EQ(pool->setAutoLockAllocationState(false), Qon::kSuccess) << kind;
        EXPECT_EQ(pool->_allocationLock, nullptr) << kind;
        EXPECT_EQ(pool->getTotalAllocatedSize(), 0u) << kind;
    }
}

struct DumpCase
{
    unsigned int unitSize;
    unsigned int unitsPerLine;
    unsigned int addressDigits;
    unsigned long long length;
    const char* expected;
};

TEST_F(MemoryPoolTest, DumpFormats)
{
    // Aligned so that the units of 2, 4 and 8 bytes start at suitable addresses.
    alignas(16) const unsigned char bytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    // Units print as numbers in little-endian order, so bytes 01 02 appear as 0201. A unit size of
    // 0 prints like 1, and 9 like 8. Five bytes at three per line give a full line and a short
    // one. The 8-byte rows have no space before the line end.
    const DumpCase cases[] = {
        {0, 4, 0, 4, "01 02 03 04 \n"},     {1, 3, 0, 5, "01 02 03 \n04 05 \n"},
        {2, 4, 0, 4, "0201 0403 \n"},       {4, 2, 0, 8, "04030201 08070605 \n"},
        {8, 1, 0, 8, "0807060504030201\n"}, {9, 1, 0, 8, "0807060504030201\n"},
    };
    for (const DumpCase& c : cases)
    {
        testing::internal::CaptureStdout();
        qxMemory::dump(c.unitSize, c.unitsPerLine, c.addressDigits, bytes, c.length, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << c.unitSize;
    }
    testing::internal::CaptureStdout();
    qxMemory::dump(1, 8, 4, bytes, 1, nullptr);
    char expected[32];
    // With four address digits only the low 16 bits of the address are printed, so the expected
    // text is built from the real address masked with 0xFFFF.
    std::snprintf(expected, sizeof expected, "0x%04x: 01 \n",
                  (unsigned)(reinterpret_cast<uintptr_t>(bytes) & 0xFFFF));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

namespace
{

// A file that cannot be opened gives an empty string, so a dump that was never written fails the
// comparison instead of stopping the test.
std::string contentsOf(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST_F(MemoryPoolTest, DumpToAFile)
{
    const unsigned char bytes[2] = {0xAA, 0xBB};
    // The process id keeps test runs that share the temporary folder from writing to the same
    // file.
    std::string path = testing::TempDir() + "memory_dump." + std::to_string(getpid()) + ".txt";
    qxMemory::dump(1, 2, 0, bytes, 2, path.c_str());
    EXPECT_EQ(contentsOf(path), "aa bb \n");
    std::remove(path.c_str());
    // A file that cannot be opened makes the dump return 0.
    EXPECT_EQ(qxMemory::dump(1, 2, 0, bytes, 2, "/nonexistent-folder/dump.txt"), 0);
}

// Dumps write through the engine's file, so a bare name is placed along the engine's search path;
// the first pool holds its own object and dumps while it is locked.
TEST_F(MemoryPoolTest, DumpsWriteThroughTheEngineFile)
{
    std::string folder = testing::TempDir() + "pool_dumps." + std::to_string(getpid());
    // Fails if the folder already exists, so the files read later can only come from this run.
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // A setting of the whole engine, cleared again once the three dumps are written; the bare
    // names passed to them rely on it.
    qxFile::setSearchPath(folder.c_str());
    const unsigned char bytes[2] = {0x01, 0x02};
    qxMemory::dump(1, 2, 0, bytes, 2, "region.txt");
    qxMemoryPool* first = qxMemoryPool::getDefaultMemoryPool();
    ASSERT_EQ(first->setAutoLockAllocationState(true), Qon::kSuccess);
    first->dump(1, 16, 8, "first.txt");
    qxSmartPointer<qxObject> arena = qxMetaObject::createInstanceRef("qxArenaMemoryPool");
    static_cast<qxMemoryPool*>(arena.get())->dump(1, 16, 8, "arena.txt");
    qxFile::setSearchPath(nullptr);

    EXPECT_EQ(contentsOf(folder + "/region.txt"), "01 02 \n");
    EXPECT_EQ(contentsOf(folder + "/first.txt"),
              "The method dump() has no meaning for an qxMallocMemoryPool\n");
    EXPECT_EQ(contentsOf(folder + "/arena.txt"),
              "The method dump() has no meaning for an qxArenaMemoryPool\n");
    // The files have to go first, because rmdir removes only an empty folder.
    for (const char* name : {"/region.txt", "/first.txt", "/arena.txt"})
        std::remove((folder + name).c_str());
    ::rmdir(folder.c_str());
}

} // namespace Qon::Core
