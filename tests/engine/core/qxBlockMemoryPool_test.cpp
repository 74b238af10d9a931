#include "engine/core/qxBlockMemoryPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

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
        ASSERT_EQ(pool->setRawMemoryForPool(region, sizeof region, false), Qon::kSuccess);
        pool->activate();
    }
    // The pieces as (length, in use) pairs.
    std::vector<std::pair<unsigned int, bool>> pieces() const
    {
        std::vector<std::pair<unsigned int, bool>> result;
        for (int i = 0; i < pool->getDescriptorCount(); ++i)
        {
            unsigned int d = pool->getDescriptor(i);
            result.emplace_back(d & qxBlockMemoryPool::kLengthMask, (d & qxBlockMemoryPool::kInUse) != 0);
        }
        return result;
    }
    alignas(64) unsigned char region[1000];
    qxSmartPointer<qxBlockMemoryPool>& pool = object;
};

using Pieces = std::vector<std::pair<unsigned int, bool>>;

// The pool's rule worked on a plain list of pieces in address order, every piece looked at for every
// request: what the pool must answer whatever it keeps beside its list.
struct ReferencePool
{
    const unsigned char* base;
    Pieces pieces;

    unsigned int offsetOf(size_t index) const
    {
        unsigned int offset = 0;
        for (size_t i = 0; i < index; ++i)
            offset += pieces[i].first;
        return offset;
    }
    int indexOf(unsigned int offset) const
    {
        unsigned int at = 0;
        for (size_t i = 0; i < pieces.size(); at += pieces[i].first, ++i)
            if (at == offset)
                return (int)i;
        return -1;
    }
    // The merged piece's index and the length of the free piece before the block.
    std::pair<size_t, unsigned int> release(size_t i)
    {
        pieces[i].second = false;
        unsigned int preceding = 0;
        if (i > 0 && !pieces[i - 1].second)
        {
            preceding = pieces[i - 1].first;
            pieces[i - 1].first += pieces[i].first;
            pieces.erase(pieces.begin() + (long)i);
            --i;
        }
        while (i + 1 < pieces.size() && !pieces[i + 1].second)
        {
            pieces[i].first += pieces[i + 1].first;
            pieces.erase(pieces.begin() + (long)i + 1);
        }
        return {i, preceding};
    }
    void occupy(size_t i, unsigned int size, unsigned int gap)
    {
        const unsigned int after = pieces[i].first - size - gap;
        pieces[i] = {size, true};
        if (after)
            pieces.insert(pieces.begin() + (long)i + 1, {after, false});
        if (gap)
            pieces.insert(pieces.begin() + (long)i, {gap, false});
    }
    // The block's offset, or -1 for null.
    long long realloc(long long block, unsigned int size, unsigned int a)
    {
        unsigned int oldSize = 0;
        std::pair<size_t, unsigned int> merged{0, 0};
        if (block >= 0)
        {
            const int i = indexOf((unsigned int)block);
            if (i < 0)
                return -1;
            oldSize = pieces[(size_t)i].first;
            merged = release((size_t)i);
        }
        if (size == 0)
            return -1;
        auto square = [](unsigned int v) { return v * v; };
        int32_t best = 0x7FFFFFFF;
        int winner = -1;
        unsigned int winnerGap = 0;
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            if (pieces[i].second)
                continue;
            const unsigned int d = pieces[i].first;
            const uintptr_t p = reinterpret_cast<uintptr_t>(base) + offsetOf(i);
            const unsigned int lead = (unsigned int)((a - p % a) % a);
            if (d < size + lead)
                continue;
            const int32_t atStart = (int32_t)(square(d) - square(lead) - square(d - size - lead));
            if (atStart < best)
                best = atStart, winner = (int)i, winnerGap = lead;
            const unsigned int endAfter = (d - lead - size) % a;
            const unsigned int endBefore = d - size - endAfter;
            const int32_t atEnd = (int32_t)(square(d) - square(endAfter) - square(endBefore));
            if (atEnd < best)
                best = atEnd, winner = (int)i, winnerGap = endBefore;
        }
        if (winner < 0)
        {
            if (block >= 0)
                occupy(merged.first, oldSize, merged.second);
            return -1;
        }
        const long long result = offsetOf((size_t)winner) + winnerGap;
        occupy((size_t)winner, size, winnerGap);
        return result;
    }
};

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
    EXPECT_EQ(pool->gangAlloc(3, sizes, blocks), Qon::kFailure);
    EXPECT_EQ(pieces(), (Pieces{{1000, false}}));
    const unsigned int fits[2] = {300, 300};
    ASSERT_EQ(pool->gangAlloc(2, fits, blocks), Qon::kSuccess);
    EXPECT_EQ(pool->getTotalAllocatedSize(), 600u);
    pool->gangFree(2, blocks);
    EXPECT_EQ(pool->getTotalFreeSize(), 1000u);
}

// Long runs of requests of mixed sizes and alignments, blocks freed, grown and shrunk in any order: every
// answer, and the pieces after every request, are those of the rule applied to the whole list.
TEST_F(BlockPoolTest, ManyBlocksFollowTheRuleOverTheWholeList)
{
    for (unsigned int seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE(seed);
        pool->reset();
        ReferencePool reference{region, {{sizeof region, false}}};
        std::mt19937 random(seed);
        std::vector<qxMemory*> live;
        for (int step = 0; step < 600; ++step)
        {
            const unsigned int size = 1 + random() % 200;
            const unsigned short alignment = (unsigned short)(1u << (random() % 6));
            const unsigned int action = random() % 4;
            qxMemory* block = live.empty() || action == 0 ? nullptr : live[random() % live.size()];
            const long long at = block ? static_cast<unsigned char*>(static_cast<void*>(block)) - region : -1;
            qxMemory* result = nullptr;
            long long expected = -1;
            if (block && action == 1)
            {
                pool->free(block);
                reference.realloc(at, 0, 4);
            }
            else
            {
                result = pool->reallocAligned(block, size, alignment);
                expected = reference.realloc(at, size, alignment < 4 ? 4 : alignment);
            }
            if (block && (action == 1 || result != nullptr))
                std::erase(live, block);
            if (result)
                live.push_back(result);
            const long long got =
                result ? static_cast<unsigned char*>(static_cast<void*>(result)) - region : -1;
            ASSERT_EQ(got, expected) << "step " << step;
            ASSERT_EQ(pieces(), reference.pieces) << "step " << step;
            ASSERT_TRUE(pool->sanityCheck());
        }
        for (qxMemory* block : live)
        {
            EXPECT_TRUE(pool->contains(block));
            EXPECT_GT(pool->getMemorySize(block), 0u);
            pool->free(block);
        }
        EXPECT_EQ(pieces(), (Pieces{{sizeof region, false}}));
        EXPECT_FALSE(pool->contains(region + sizeof region));
    }
}

TEST_F(BlockPoolTest, ResetForgetsEveryBlock)
{
    pool->malloc(10);
    pool->malloc(20);
    pool->reset();
    EXPECT_EQ(pieces(), (Pieces{{1000, false}}));
    pool->deactivate();
    EXPECT_EQ(pool->getDescriptorCount(), 0);
    EXPECT_EQ(pool->setRawMemoryForPool(region, 500, true), Qon::kSuccess);
    EXPECT_TRUE(pool->usesVorthexRawMemory());
    pool->activate();
    EXPECT_EQ(pieces(), (Pieces{{500, false}}));
}

} // namespace Qon::Core
