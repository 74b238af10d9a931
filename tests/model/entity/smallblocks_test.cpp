#include "model/entity/smallblocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

TEST(SmallBlocks, BlocksAreAlignedDisjointAndReusedWithinTheirSizeClass)
{
    CSmallBlocks blocks;
    struct Case
    {
        std::size_t size;
        std::size_t sameClassAs;
    };
    // 1..8 share a class, 9..16 the next, and so on up to the largest pooled size.
    const std::vector<Case> cases = {{0, 8}, {1, 8}, {8, 1}, {9, 16}, {16, 9}, {505, 512}, {512, 505}};
    for (const Case& c : cases)
    {
        void* p = blocks.Allocate(c.size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % CSmallBlocks::kGranule, 0u) << c.size;
        std::memset(p, 0xAB, c.size);
        blocks.Free(p, c.size);
        EXPECT_EQ(blocks.Allocate(c.sameClassAs), p) << c.size << " then " << c.sameClassAs;
        blocks.Free(p, c.sameClassAs);
    }
    void* p8 = blocks.Allocate(8);
    blocks.Free(p8, 8);
    EXPECT_NE(blocks.Allocate(9), p8) << "a larger class never takes a smaller block";

    // Many live blocks of mixed sizes never overlap.
    std::vector<std::pair<char*, std::size_t>> live;
    for (std::size_t i = 0; i < 20000; ++i)
    {
        const std::size_t size = 1 + (i * 37) % CSmallBlocks::kMaxBlock;
        auto* p = static_cast<char*>(blocks.Allocate(size));
        std::memset(p, static_cast<int>(i & 0xFF), size);
        live.emplace_back(p, size);
    }
    std::sort(live.begin(), live.end());
    for (std::size_t i = 1; i < live.size(); ++i)
        EXPECT_LE(live[i - 1].first + live[i - 1].second, live[i].first);
    EXPECT_GT(blocks.CountRegions(), 1u);
    for (auto& [p, size] : live)
        blocks.Free(p, size);
}

TEST(SmallBlocks, FreedBlocksComeBackBeforeNewRegionsAndLargeOnesUseTheHeap)
{
    CSmallBlocks blocks;
    std::vector<void*> first;
    for (int i = 0; i < 5000; ++i)
        first.push_back(blocks.Allocate(48));
    const std::size_t regions = blocks.CountRegions();
    for (void* p : first)
        blocks.Free(p, 48);
    std::set<void*> again;
    for (int i = 0; i < 5000; ++i)
        again.insert(blocks.Allocate(48));
    EXPECT_EQ(again, std::set<void*>(first.begin(), first.end()));
    EXPECT_EQ(blocks.CountRegions(), regions);
    for (void* p : again)
        blocks.Free(p, 48);

    void* pLarge = blocks.Allocate(CSmallBlocks::kMaxBlock + 1);
    std::memset(pLarge, 0, CSmallBlocks::kMaxBlock + 1);
    blocks.Free(pLarge, CSmallBlocks::kMaxBlock + 1);
    EXPECT_EQ(blocks.CountRegions(), regions);
    blocks.Free(nullptr, 8);
}

// A reserve made before a model is read comes as one region the blocks asked for then fill; what the
// free lists hold counts as room already, and a reserve smaller than a region makes none.
TEST(SmallBlocks, AReserveIsOneRegionAndCountsTheFreedBlocks)
{
    CSmallBlocks blocks;
    blocks.Reserve(CSmallBlocks::kRegionSize / 2);
    EXPECT_EQ(blocks.CountRegions(), 0u);
    constexpr std::size_t kBytes = 8 * 1024 * 1024;
    blocks.Reserve(kBytes);
    EXPECT_EQ(blocks.CountRegions(), 1u);
    std::vector<char*> live;
    for (std::size_t i = 0; i < kBytes / 64; ++i)
    {
        live.push_back(static_cast<char*>(blocks.Allocate(64)));
        std::memset(live.back(), static_cast<int>(i & 0xFF), 64);
    }
    EXPECT_EQ(blocks.CountRegions(), 1u) << "the blocks reserved for fit the region";
    std::sort(live.begin(), live.end());
    EXPECT_EQ(static_cast<std::size_t>(live.back() - live.front()), kBytes - 64) << "one run of blocks";
    for (char* p : live)
        blocks.Free(p, 64);
    blocks.Reserve(kBytes);
    EXPECT_EQ(blocks.CountRegions(), 1u) << "the freed blocks are room enough";
    blocks.Reserve(3 * kBytes);
    EXPECT_EQ(blocks.CountRegions(), 2u);
}

// A reserve filled ahead hands out the same blocks as one that is not: what the blocks hold is theirs
// alone, while the fill runs, after it ends (the room past the last block goes back to the system) and
// when a block needs a region of its own.
TEST(SmallBlocks, AReserveFilledAheadKeepsEveryBlockAsWritten)
{
    CSmallBlocks blocks;
    constexpr std::size_t kBytes = 64 * 1024 * 1024;
    blocks.ReserveFillingAhead(kBytes);
    EXPECT_EQ(blocks.CountRegions(), 1u);
    std::vector<std::pair<unsigned char*, unsigned char>> live;
    auto allocate = [&](std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            auto* p = static_cast<unsigned char*>(blocks.Allocate(152));
            const auto value = static_cast<unsigned char>(live.size() * 31 + 7);
            std::memset(p, value, 152);
            live.emplace_back(p, value);
        }
    };
    allocate(150000); // about 23 MB, several steps past the first report
    blocks.EndFillAhead();
    allocate(20000);
    blocks.ReserveFillingAhead(kBytes * 2);
    EXPECT_EQ(blocks.CountRegions(), 2u);
    allocate(20000);
    // A region of its own for blocks that no longer fit ends the fill of the one before.
    blocks.Reserve(kBytes * 4);
    allocate(1000);
    for (const auto& [p, value] : live)
    {
        ASSERT_EQ(p[0], value);
        ASSERT_EQ(p[151], value);
    }
}

// A read that makes more blocks than its reserve holds goes on in regions as large as the reserve,
// filled ahead in the same way, until the fill ends; after that a full region is followed by a small
// one again. Every block keeps what was written to it throughout.
TEST(SmallBlocks, AReadOutgrowingItsReserveGoesOnInRegionsAsLarge)
{
    CSmallBlocks blocks;
    constexpr std::size_t kBytes = 4 * 1024 * 1024;
    constexpr std::size_t kBlock = 96;
    blocks.ReserveFillingAhead(kBytes);
    ASSERT_EQ(blocks.CountRegions(), 1u);
    std::vector<std::pair<unsigned char*, unsigned char>> live;
    auto allocate = [&](std::size_t bytes)
    {
        for (std::size_t i = 0; i < bytes / kBlock; ++i)
        {
            auto* p = static_cast<unsigned char*>(blocks.Allocate(kBlock));
            const auto value = static_cast<unsigned char>(live.size() * 13 + 5);
            std::memset(p, value, kBlock);
            live.emplace_back(p, value);
        }
    };
    // Two reserves and a half: at most two more regions (a region is the reserve rounded up to large
    // pages), where regions of the usual size would be some forty.
    allocate(kBytes * 5 / 2);
    EXPECT_GE(blocks.CountRegions(), 2u);
    EXPECT_LE(blocks.CountRegions(), 3u);
    blocks.EndFillAhead();
    const std::size_t nAtEnd = blocks.CountRegions();
    allocate(kBytes * 2);
    EXPECT_GE(blocks.CountRegions(), nAtEnd + kBytes / CSmallBlocks::kRegionSize)
        << "past the read the regions are the usual ones";
    for (const auto& [p, value] : live)
    {
        ASSERT_EQ(p[0], value);
        ASSERT_EQ(p[kBlock - 1], value);
    }
}

// A block freed on another thread than the one that made it goes to the freeing thread's blocks. They
// outlive that thread: the next thread to start takes them over and hands the block out again.
TEST(SmallBlocks, ModelBlocksMayBeFreedOnAnotherThread)
{
    CSmallBlocks* pMine = CSmallBlocks::OfThread();
    ASSERT_NE(pMine, nullptr);
    EXPECT_EQ(CSmallBlocks::OfThread(), pMine);
    void* p = pMine->Allocate(40);
    std::memset(p, 1, 40);
    CSmallBlocks* pFreer = nullptr;
    std::thread(
        [&]
        {
            pFreer = CSmallBlocks::OfThread();
            pFreer->Free(p, 40);
        })
        .join();
    ASSERT_NE(pFreer, nullptr);
    EXPECT_NE(pFreer, pMine);
    CSmallBlocks* pHeir = nullptr;
    void* pAgain = nullptr;
    std::thread(
        [&]
        {
            pHeir = CSmallBlocks::OfThread();
            pAgain = pHeir->Allocate(40);
        })
        .join();
    EXPECT_EQ(pHeir, pFreer) << "a new thread takes over the blocks of one that ended";
    EXPECT_EQ(pAgain, p) << "the block went back to the blocks of the thread that freed it";
    pMine->Free(pAgain, 40);
    // Through the calls entities use, which take the thread's blocks outside sanitizer builds: a block
    // made here is freed on a thread, blocks made on a thread are freed here, and none overlaps another.
    void* pHere = CSmallBlocks::AllocateForModel(40);
    std::memset(pHere, 1, 40);
    std::thread([pHere] { CSmallBlocks::FreeForModel(pHere, 40); }).join();
    std::vector<char*> made;
    std::thread(
        [&made]
        {
            for (int i = 0; i < 100; ++i)
            {
                made.push_back(static_cast<char*>(CSmallBlocks::AllocateForModel(24)));
                std::memset(made.back(), i, 24);
            }
        })
        .join();
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(std::count(made[i], made[i] + 24, static_cast<char>(i)), 24) << i;
    for (char* q : made)
        CSmallBlocks::FreeForModel(q, 24);
}
