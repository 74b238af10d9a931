/*
 * Drives the arena allocator with long random sequences, checked against a model that keeps a copy
 * of each block's bytes, and with fixed cases for header forms, trimming, alignment, tuning and
 * raw regions. The fixture creates the block list before use and trims at the end. Errors the
 * allocator reports are collected in `reports`, which stays empty unless a test provokes one. Most
 * tests also call `checkHeap` and compare `_systemAllocated` to see that memory really went back
 * to the system.
 */
#include "engine/core/qxArenaAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/core/qxSystemMemory.h"
#include "tests/engine/core/qxArenaTest_helpers.h"

using namespace Qon::Core;

namespace
{

class ArenaAllocator : public ArenaReports
{
protected:
    void SetUp() override
    {
        ArenaReports::SetUp();
        ASSERT_TRUE(arena.createBlockList());
    }
    void TearDown() override
    {
        arena.trim();
        ArenaReports::TearDown();
    }
    // Reads the size the caller asked for from the header. The chunk itself is larger, for example
    // 32 bytes for a request of 0.
    uint32_t recordedSize(void* memory)
    {
        return uint32_t(qxArenaAllocator::headerSize(qxArenaAllocator::chunkOf(memory)));
    }

    qxArenaAllocator arena;
};

// A block as the test expects it: its address, requested size, alignment and a copy of its bytes.
struct Shadow
{
    unsigned char* memory;
    uint32_t size;
    size_t alignment;
    std::vector<unsigned char> bytes;
};

// Fast deterministic fill.
void fill(std::vector<unsigned char>& bytes, size_t from, uint64_t& state)
{
    for (size_t i = from; i < bytes.size(); ++i)
    {
        // Shifts and exclusive-ors turn one state into the next, and a state of zero would stay
        // zero for good, so callers must start with another value.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes[i] = static_cast<unsigned char>(state);
    }
}

// Large blocks are compared in full when they are touched and at their ends otherwise, so that
// a step stays cheap.
bool intact(const Shadow& block, bool full)
{
    const size_t edge = 4096;
    // An empty vector may return a null pointer from `data()`, which must not be passed to
    // `memcmp` even with length 0.
    if (block.size == 0)
        return true;
    // Up to 8192 bytes the two edges would cover the whole block or overlap, and below 4096 `size
    // - edge` would wrap around, so such blocks are compared in full.
    if (full || block.size <= 2 * edge)
        return std::memcmp(block.memory, block.bytes.data(), block.size) == 0;
    return std::memcmp(block.memory, block.bytes.data(), edge) == 0 &&
           std::memcmp(block.memory + block.size - edge, block.bytes.data() + block.size - edge, edge) == 0;
}

struct RandomRun
{
    int checkLevel;
    int steps;
    unsigned int seed;
};

// The framework finds this function by the argument's type and uses it to print the parameter when
// a run fails.
void PrintTo(const RandomRun& run, std::ostream* out)
{
    *out << "check level " << run.checkLevel << ", " << run.steps << " steps, seed " << run.seed;
}

class ArenaAllocatorRandom : public ArenaAllocator, public testing::WithParamInterface<RandomRun>
{
};

} // namespace

TEST_P(ArenaAllocatorRandom, AllocateFreeAndReallocateAgainstAShadowModel)
{
    const RandomRun run = GetParam();
    arena._heapIntegrityCheckLevel = run.checkLevel;
    std::mt19937 random(run.seed);
    // The product wraps at 32 bits, and the added 1 keeps a seed of 0 from giving the zero state
    // that `fill` cannot leave.
    uint64_t fillState = run.seed * 2654435761u + 1;
    auto pickSize = [&]() -> uint32_t
    {
        // Of 1000 draws, about 550 give 0 to 96 bytes, 300 give up to 1199, 125 give 1200 to 71199
        // and 20 give 70000 to 469999. The last 5 give 1048552 to 1048599, on both sides of
        // 1048576.
        unsigned int r = random() % 1000;
        if (r < 550)
            return random() % 97;
        if (r < 850)
            return random() % 1200;
        if (r < 975)
            return 1200 + random() % 70000;
        if (r < 995)
            return 70000 + random() % 400000;
        return (1u << 20) - 24 + random() % 48; // around the change of header form
    };
    std::vector<Shadow> live;
    // A neighbour that takes and gives back system memory now and then, so that the arena cannot
    // always grow where its top ends and must start new arena blocks, or reuse released pages.
    qxArenaAllocator neighbour;
    ASSERT_TRUE(neighbour.createBlockList());
    std::vector<void*> neighbourBlocks;
    for (int step = 0; step < run.steps; ++step)
    {
        // Happens at steps 20, 60, 100 and so on. With no neighbour block left it must allocate,
        // since there is nothing to free.
        if (step % 40 == 20)
        {
            if (neighbourBlocks.empty() || random() % 2)
            {
                neighbourBlocks.push_back(neighbour.qxArena_malloc(6000 + random() % 30000));
            }
            else
            {
                neighbour.qxArena_free(neighbourBlocks.back());
                neighbourBlocks.pop_back();
                // Freeing alone may leave the memory with the neighbour; trimming offers it back
                // to the system, where the arena can get it again.
                neighbour.trim();
            }
        }
        unsigned int op = random() % 10;
        // Draws 0 to 3 allocate while fewer than 150 blocks live. At 150 they fall through to the
        // next branch and free instead, which bounds the model's size.
        if (live.empty() || (op < 4 && live.size() < 150))
        {
            Shadow block{nullptr, pickSize(), 16, {}};
            // One in three of the draws with `op` 0 asks for an alignment from 32 to 4096, a power
            // of two from 32 shifted by 0 to 7.
            if (op == 0 && random() % 3 == 0)
                block.alignment = size_t(32) << (random() % 8);
            block.memory = static_cast<unsigned char*>(
                block.alignment > 16 ? arena.qxArena_memalign(block.alignment, block.size)
                                     : arena.qxArena_malloc(block.size));
            ASSERT_NE(block.memory, nullptr) << "step " << step;
            block.bytes.resize(block.size);
            fill(block.bytes, 0, fillState);
            if (block.size)
                std::memcpy(block.memory, block.bytes.data(), block.size);
            live.push_back(std::move(block));
        }
        else if (op < 7)
        {
            size_t index = random() % live.size();
            ASSERT_TRUE(intact(live[index], true)) << "step " << step;
            arena.qxArena_free(live[index].memory);
            // The last entry fills the gap, as the order of the model does not matter. If the
            // freed entry is itself the last, the following `pop_back` discards it.
            live[index] = std::move(live.back());
            live.pop_back();
        }
        else
        {
            Shadow& block = live[random() % live.size()];
            ASSERT_TRUE(intact(block, true)) << "step " << step;
            // Draw 9 grows the block by 0 to 199 bytes, a small step that may fit in place; 7 and
            // 8 pick any size, so they also shrink.
            uint32_t size = op == 9 ? block.size + random() % 200 : pickSize();
            auto* moved = static_cast<unsigned char*>(arena.qxArena_realloc(block.memory, size));
            ASSERT_NE(moved, nullptr) << "step " << step;
            block.memory = moved;
            // After a reallocation the model expects only 16-byte alignment, even if the block
            // came from `memalign`.
            block.alignment = 16;
            // Needs the old size, so it comes before `block.size` is overwritten. Going from 300
            // to 100 keeps 100 bytes; going from 100 to 300 also keeps 100, and the other 200 are
            // filled anew.
            size_t kept = std::min(block.size, size);
            block.bytes.resize(size);
            block.size = size;
            if (kept)
            {
                ASSERT_EQ(std::memcmp(moved, block.bytes.data(), kept), 0) << "step " << step;
            }
            fill(block.bytes, kept, fillState);
            if (size > kept)
                std::memcpy(moved + kept, block.bytes.data() + kept, size - kept);
        }
        ASSERT_EQ(arena.checkHeap(), Qon::kSuccess) << "step " << step;
        // The streamed text is evaluated only when the check fails, so `front()` is not called on
        // an empty vector.
        ASSERT_TRUE(reports.empty()) << "step " << step << ": " << reports.front();
        // Going over every live block after each step catches a write into a neighbouring block at
        // the step that made it, not when that block is freed much later.
        for (const Shadow& block : live)
        {
            ASSERT_EQ(reinterpret_cast<uintptr_t>(block.memory) % block.alignment, 0u) << "step " << step;
            ASSERT_EQ(recordedSize(block.memory), block.size) << "step " << step;
            // The usable size may be more than the requested one, but never less.
            ASSERT_GE(arena.qxArena_musable(block.memory), block.size) << "step " << step;
            ASSERT_TRUE(intact(block, false)) << "step " << step;
        }
    }
    for (const Shadow& block : live)
    {
        // The per-step check looks only at the ends of large blocks, so their middles are compared
        // once more here.
        ASSERT_TRUE(intact(block, true));
        arena.qxArena_free(block.memory);
    }
    EXPECT_EQ(arena.checkHeap(), Qon::kSuccess);
    EXPECT_TRUE(arena.trim());
    // With every block freed, trimming must bring the total to zero; a chunk that was lost or not
    // merged would hold its arena block back.
    EXPECT_EQ(arena._systemAllocated, 0u);
    for (void* block : neighbourBlocks)
        neighbour.qxArena_free(block);
    neighbour.trim();
    EXPECT_EQ(neighbour._systemAllocated, 0u);
    EXPECT_TRUE(reports.empty()) << reports.front();
}

// The generated names must be unique within the suite. They are built from the check level alone,
// so a second run with the same level would need another naming rule.
INSTANTIATE_TEST_SUITE_P(Runs, ArenaAllocatorRandom,
                         testing::Values(RandomRun{qxArenaAllocator::kNoChecking, 2500, 1},
                                         RandomRun{qxArenaAllocator::kLightChecking, 2500, 20261213},
                                         RandomRun{qxArenaAllocator::kModerateChecking, 1500, 7},
                                         RandomRun{qxArenaAllocator::kHeavyChecking, 1000, 99}),
                         [](const testing::TestParamInfo<RandomRun>& info)
                         { return "CheckLevel" + std::to_string(info.param.checkLevel); });

TEST_F(ArenaAllocator, BlockSizesAndHeaderForms)
{
    arena._heapIntegrityCheckLevel = qxArenaAllocator::kLightChecking;
    void* empty = arena.qxArena_malloc(0);
    ASSERT_NE(empty, nullptr);
    // A request for 0 bytes still gets a chunk of its own, 32 bytes long, with 0 recorded as its
    // size.
    EXPECT_EQ(qxArenaAllocator::chunkSize(qxArenaAllocator::chunkOf(empty)), 32u);
    EXPECT_EQ(recordedSize(empty), 0u);

    // 1048575 bytes take the one-word header, 1048576 the three-word one; both stay 16-aligned.
    void* shortForm = arena.qxArena_malloc(1048575);
    void* longForm = arena.qxArena_malloc(1048576);
    ASSERT_TRUE(shortForm && longForm);
    uint32_t wordBefore;
    // The word just before the data tells the form by its top bit. When that is clear, bits 4 to
    // 23 hold the size: 20 bits, so at most 0xFFFFF = 1048575.
    std::memcpy(&wordBefore, static_cast<char*>(shortForm) - 4, 4);
    EXPECT_EQ(wordBefore & 0x80000000u, 0u);
    EXPECT_EQ((wordBefore >> 4) & 0xFFFFFu, 1048575u);
    std::memcpy(&wordBefore, static_cast<char*>(longForm) - 4, 4);
    EXPECT_NE(wordBefore & 0x80000000u, 0u);
    EXPECT_EQ(recordedSize(longForm), 1048576u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(shortForm) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(longForm) % 16, 0u);

    // Growing across 1 MiB switches the header form and keeps the data.
    std::memset(shortForm, 0x3C, 1048575);
    // `shortForm` must not be used after this call; the clean-up below frees `grown` in its place.
    void* grown = arena.qxArena_realloc(shortForm, 2000000);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(recordedSize(grown), 2000000u);
    EXPECT_EQ(static_cast<unsigned char*>(grown)[0], 0x3C);
    // Index 1048574 is the last byte of the old block, so both ends of the copied data are
    // checked.
    EXPECT_EQ(static_cast<unsigned char*>(grown)[1048574], 0x3C);

    // Freeing null does nothing, and reallocating null allocates a new block.
    arena.qxArena_free(nullptr);
    void* fromNull = arena.qxArena_realloc(nullptr, 24);
    EXPECT_NE(fromNull, nullptr);
    // So close to 4 GiB, adding a header and rounding up would pass the 32-bit range. The request
    // must fail with ENOMEM and not wrap to a small size.
    EXPECT_EQ(arena.qxArena_malloc(0xFFFFFFF0u), nullptr);
    EXPECT_EQ(errno, ENOMEM);

    for (void* block : {empty, longForm, grown, fromNull})
        arena.qxArena_free(block);
    EXPECT_EQ(arena.checkHeap(), Qon::kSuccess);
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(ArenaAllocator, TrimGivesEveryFreeArenaBlockBack)
{
    std::vector<void*> blocks;
    // Sizes run from 100 to 315100 bytes, so the blocks cover a wide range before the 3 MiB one is
    // added.
    for (int i = 0; i < 64; ++i)
        blocks.push_back(arena.qxArena_malloc(100 + 5000 * i));
    void* big = arena.qxArena_malloc(3 << 20);
    ASSERT_NE(big, nullptr);
    EXPECT_GT(arena._systemAllocated, 3u << 20);
    // A live block keeps its arena block.
    for (void* block : blocks)
        arena.qxArena_free(block);
    arena.trim();
    // `big` is still live, so the memory it lies in must stay, and the total cannot reach zero
    // yet.
    EXPECT_GT(arena._systemAllocated, 0u);
    arena.qxArena_free(big);
    arena.trim();
    EXPECT_EQ(arena._systemAllocated, 0u);
    EXPECT_EQ(arena._blockCount, 0);
    // The allocator starts over on new system memory.
    void* again = arena.qxArena_malloc(50);
    ASSERT_NE(again, nullptr);
    arena.qxArena_free(again);
    EXPECT_EQ(arena.checkHeap(), Qon::kSuccess);
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(ArenaAllocator, AlignedCallocAndIndependentAllocation)
{
    arena._heapIntegrityCheckLevel = qxArenaAllocator::kLightChecking;
    for (size_t alignment : {32, 64, 256, 4096, 100})
    {
        void* block = arena.qxArena_memalign(alignment, 77);
        ASSERT_NE(block, nullptr);
        // 100 is no power of two and is raised to the next one, 128.
        size_t power = alignment == 100 ? 128 : alignment;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % power, 0u) << alignment;
        EXPECT_EQ(recordedSize(block), 77u);
        arena.qxArena_free(block);
    }
    void* page = arena.qxArena_pvalloc(5000);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(page) % 4096, 0u);
    // 5000 bytes are rounded up to two pages of 4096, and the rounded size is what the header
    // records.
    EXPECT_EQ(recordedSize(page), 8192u);
    arena.qxArena_free(page);

    // Leaves 0xEE bytes in a freed chunk. The `calloc` below asks for 10 * 20 = 200 bytes again
    // and may get that chunk, so it has to clear it.
    auto* dirty = static_cast<unsigned char*>(arena.qxArena_malloc(200));
    std::memset(dirty, 0xEE, 200);
    arena.qxArena_free(dirty);
    auto* cleared = static_cast<unsigned char*>(arena.qxArena_calloc(10, 20));
    ASSERT_NE(cleared, nullptr);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(cleared[i], 0) << i;
    // 0x10000 times 0x10000 is 2 to the power 32, which is 0 in 32 bits. Without an overflow check
    // this would hand out a tiny block.
    EXPECT_EQ(arena.qxArena_calloc(0x10000, 0x10000), nullptr);
    arena.qxArena_free(cleared);

    // With null for the array, the allocator also creates the array of pointers, and the caller
    // has to free it.
    void** equal = arena.qxArena_icalloc(5, 40, nullptr);
    ASSERT_NE(equal, nullptr);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(recordedSize(equal[i]), 40u);
        for (int b = 0; b < 40; ++b)
            ASSERT_EQ(static_cast<unsigned char*>(equal[i])[b], 0);
        // Filling each element to its last byte would damage the next header if they overlapped,
        // which `checkHeap` below would notice.
        std::memset(equal[i], i, 40);
    }
    const uint32_t sizes[3] = {8, 300, 20};
    void* given[3];
    // The caller's own array is used and returned, so only its three blocks are freed later, not
    // the array.
    ASSERT_EQ(arena.qxArena_icomalloc(3, sizes, given), given);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(recordedSize(given[i]), sizes[i]);
    EXPECT_EQ(arena.checkHeap(), Qon::kSuccess);
    for (int i = 0; i < 5; ++i)
        arena.qxArena_free(equal[i]);
    // Freed after its elements, because the loop above still reads their addresses from it.
    arena.qxArena_free(equal);
    for (void* block : given)
        arena.qxArena_free(block);
    EXPECT_EQ(arena.checkHeap(), Qon::kSuccess);
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(ArenaAllocator, TuningEntryPoints)
{
    // The result is 1 when a setting is accepted and 0 when it is refused. For the first option 0
    // gives a limit of 16 and 64 gives 80, while 81 is refused.
    EXPECT_EQ(arena.qxArena_mallopt(1, 0), 1);
    EXPECT_EQ(arena.fastLimit(), 16u);
    EXPECT_EQ(arena.qxArena_mallopt(1, 64), 1);
    EXPECT_EQ(arena.fastLimit(), 80u);
    EXPECT_EQ(arena.qxArena_mallopt(1, 81), 0);
    // Of the two values tried for this option, only 0 is accepted.
    EXPECT_EQ(arena.qxArena_mallopt(-4, 1), 0);
    EXPECT_EQ(arena.qxArena_mallopt(-4, 0), 1);
    EXPECT_EQ(arena.qxArena_mallopt(-1, 1 << 20), 1);
    EXPECT_EQ(arena._trimThreshold, 1u << 20);
    EXPECT_EQ(arena.qxArena_mallopt(7, 1), 0);
    qxArenaMallinfo info = arena.qxArena_mallinfo();
    EXPECT_EQ(info.arena + info.uordblks + info.keepcost, 0);
    EXPECT_EQ(arena.qxArena_musable(nullptr), 0u);
    // Capturing starts just before the call and ends in the check below, which reads the text and
    // restores the stream.
    testing::internal::CaptureStderr();
    arena.qxArena_mstats();
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "max system bytes =          0\nsystem bytes     =          0\nin use bytes     =          0\n");
}

TEST_F(ArenaAllocator, FreeingALargeBlockTrimsTheTop)
{
    void* keep = arena.qxArena_malloc(64);
    void* big = arena.qxArena_malloc(600000);
    uint64_t held = arena._systemAllocated;
    arena.qxArena_free(big);
    // No trim is called here: `qxArena_free` itself gives memory back once the top has become
    // large. `keep` is still live, so its part of the heap remains.
    EXPECT_LT(arena._systemAllocated, held);
    EXPECT_LT(arena.topSize(), size_t(arena._trimThreshold));
    arena.qxArena_free(keep);
}

TEST_F(ArenaAllocator, ARawRegionIsTheWholeHeapAndNeverGrows)
{
    // Static, because the fixture trims the arena in TearDown, after the test body and its local
    // variables are gone.
    alignas(16) static char region[4096 + 3];
    // Starts 3 bytes past an aligned address, so the allocator has to find an aligned place
    // itself. The array's 3 extra bytes keep the 4096 inside it. The region is set before the
    // first allocation.
    arena._rawRegion = region + 3;
    arena._rawSize = 4096;
    void* first = arena.qxArena_malloc(1000);
    ASSERT_NE(first, nullptr);
    EXPECT_GE(static_cast<char*>(first), region);
    EXPECT_LT(static_cast<char*>(first), region + sizeof region);
    // 5000 bytes cannot fit in 4096, and the allocator must fail and not turn to the system, as
    // the zero total below confirms.
    EXPECT_EQ(arena.qxArena_malloc(5000), nullptr);
    EXPECT_EQ(arena._systemAllocated, 0u);
    arena.qxArena_free(first);
    // A raw region has nothing that could be returned to the system, so trimming reports false.
    EXPECT_FALSE(arena.qxArenaSystemTrim(0));
    EXPECT_NE(arena.qxArena_malloc(3000), nullptr);
}

TEST_F(ArenaAllocator, ATooSmallRawRegionIsReported)
{
    alignas(16) static char region[16];
    arena._rawRegion = region;
    // Exactly 16 bytes is still too small: the region must be larger than that.
    arena._rawSize = 16;
    EXPECT_EQ(arena.qxArena_malloc(8), nullptr);
    // ASSERT, because the next check reads `reports[0]`, which must exist.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0],
              "qxArenaMemoryPool(E2): Raw memory pool size too small.  Must be bigger than 16 bytes.");
}
