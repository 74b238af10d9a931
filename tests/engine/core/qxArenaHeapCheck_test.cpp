/*
 * Damages a small arena in one known way at a time and expects the arena's own checks to report
 * that damage under its code. Heap builds the known shape and offers helpers that rewrite chunk
 * headers; the kCases table pairs a message fragment with a function that does the damage and then
 * calls the check that should notice it. HeapCheck runs the table, with a new Heap per case,
 * against the messages its fixture gathers. The tests after the table cover a block list that
 * cannot grow, the levels that turn checking or messages off, an empty arena, and a report handler
 * that silences one message. Cases that change process-wide state put it back themselves, since
 * later cases share it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "engine/core/qxArenaAllocator.h"
#include "engine/core/qxSystemMemory.h"
#include "tests/engine/core/qxArenaTest_helpers.h"

using namespace Qon::Core;

namespace
{

using A = qxArenaAllocator;

// A small heap in a known shape: a, b (free, in the unsorted bin), c, and a guard before the top;
// plus one fast chunk.
struct Heap
{
    // These hold chunk addresses, not the memory handed to a caller, so they go through memoryOf
    // before a free. The chunks lie in the order a, b, c, fast, guard, top, which the cases rely
    // on when they damage one chunk through its neighbour.
    A arena;
    char *a, *b, *c, *guard, *fast;

    Heap()
    {
        arena.createBlockList();
        arena._heapIntegrityCheckLevel = A::kLightChecking;
        arena._messageLevel = 3;
        // A chunk is the request plus 16 header bytes, rounded up to a multiple of 16: 100 gives
        // 128, 200 gives 224, 300 gives 320 and 40 gives 64. The cases use these sizes as
        // literals, so changing a request here means changing them too.
        a = block(arena.qxArena_malloc(100));
        b = block(arena.qxArena_malloc(200));
        c = block(arena.qxArena_malloc(300));
        fast = block(arena.qxArena_malloc(40));
        // Allocated last so that the freed fast chunk does not border the top.
        guard = block(arena.qxArena_malloc(40));
        // Both neighbours of b are in use, so it stays a separate free chunk of 224 bytes.
        arena.qxArena_free(A::memoryOf(b));
        arena.qxArena_free(A::memoryOf(fast));
    }
    static char* block(void* memory) { return A::chunkOf(memory); }
    // Rewrites the size field of a short header.
    static void setHeaderSize(char* chunk, uint32_t size)
    {
        // Replaces the 20 size bits, 4 to 23, and leaves the flags below and the bits above as
        // they were. The field leaves out the 16 header bytes, so a chunk of 224 is written as
        // 208, and 0 describes a chunk of 16.
        uint32_t word = A::load32(chunk + 12);
        A::store32(chunk + 12, (word & ~(0xFFFFFu << 4)) | (size << 4));
    }
    // A header that claims about 4 GiB, far past any arena block.
    static void setHugeSize(char* chunk)
    {
        // The previous-in-use bit is carried over, so the size is the damage and the chunk below
        // still looks as it did.
        uint32_t previous = A::load32(A::firstWordOf(chunk)) & 1u;
        // In the long form the low 20 size bits stand in the word at 4 and the upper 12 in the
        // word at 12; with all of them set the size is just under 4 GiB.
        A::store32(chunk + 4, 0x80000000u | (0xFFFFFu << 4) | previous);
        A::store32(chunk + 12, 0x80000000u | 0xFFFu);
    }
    // Sorts b (and the fast chunk) into their small bins; the large request comes from the top
    // and goes back to it.
    void sortB() { arena.qxArena_free(arena.qxArena_malloc(600)); }
    char* top() { return arena._top; }
    // Start and end addresses alternate here: entries 0 and 1 are the first block. _blockCount
    // counts these entries, so one block makes it 2.
    uintptr_t* pair() { return arena._blocks; }
};

struct Case
{
    // A fragment of the message. Where the text goes on with an address, the fragment stops at 0x,
    // because the address differs between runs.
    const char* expected;
    // A plain function pointer, so the lambdas in the table cannot capture and must work through
    // the Heap they are given.
    void (*provoke)(Heap&);
};

class HeapCheck : public ArenaReports, public testing::WithParamInterface<Case>
{
};

// The heap is shaped and healthy before each corruption.
TEST_F(ArenaReports, TheShapedHeapIsHealthy)
{
    Heap heap;
    heap.arena._heapIntegrityCheckLevel = A::kHeavyChecking;
    EXPECT_EQ(heap.arena.checkHeap(), Qon::kSuccess);
    heap.sortB();
    EXPECT_EQ(heap.arena.checkHeap(), Qon::kSuccess);
    // The streamed part is evaluated on failure only, so front() is not called on an empty list.
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_P(HeapCheck, ReportsTheCorruption)
{
    Heap heap;
    // Stops here if building the heap already reported something, as that message could be
    // mistaken for the one provoked.
    ASSERT_TRUE(reports.empty()) << reports.front();
    GetParam().provoke(heap);
    // One corruption may cause several reports; the case passes if the expected one is among them.
    EXPECT_TRUE(reported(GetParam().expected))
        << "expected " << GetParam().expected << "; got "
        << (reports.empty() ? std::string("nothing") : reports.front());
    // The corrupted heap is abandoned, never trimmed.
}

const Case kCases[] = {
    {"(E3) Below used address range",
     [](Heap& h)
     {
         // The limit is static and shared by all arenas, so it is saved and put back. Raised to
         // guard, it leaves a below the range although a itself is intact.
         char* saved = qxSystemMemory::_lowestAddress;
         qxSystemMemory::_lowestAddress = h.guard;
         h.arena.qxArenaDoCheckChunk(h.a);
         qxSystemMemory::_lowestAddress = saved;
     }},
    {"(E4) Above used address range",
     [](Heap& h)
     {
         Heap::setHugeSize(h.b);
         h.arena.qxArenaDoCheckChunk(h.b);
     }},
    {"(E5) Block size less than: 0x20",
     [](Heap& h)
     {
         // A field of 0 means a chunk of 16 bytes, half the minimum of 0x20.
         Heap::setHeaderSize(h.top(), 0);
         h.arena.checkHeap();
     }},
    {"(E6) Corrupted header",
     [](Heap& h)
     {
         // The bit in the top's header describes guard. A free chunk there would have been merged
         // into the top, so the top must see its neighbour as in use.
         A::clearPrevInUse(h.top());
         h.arena.checkHeap();
     }},
    {"(E12) Corrupted header",
     [](Heap& h)
     {
         // b's header in the long form with the mapped flag.
         uint32_t previous = A::load32(h.b + 12) & 1u;
         // The size still comes to 224, b's real size, so the flag is what differs from a proper
         // free chunk.
         A::store32(h.b + 4, 0x80000000u | ((224u - 16) << 4) | (2u << 1) | previous);
         A::store32(h.b + 12, 0x80000000u | 0x01000000u);
         h.arena.qxArenaDoCheckFreeChunk(h.b);
     }},
    {"(E11) This block should be marked as free but it's not.",
     [](Heap& h)
     {
         // Whether b is free is recorded in the header of c, the chunk after it. Setting the bit
         // makes b look allocated while it is still on a free list.
         A::setPrevInUse(h.c);
         h.arena.checkHeap();
     }},
    {"(E13) Chunk size not aligned",
     [](Heap& h)
     {
         // 212 and the 16 header bytes make 228, which is 4 past a multiple of 16.
         Heap::setHeaderSize(h.b, 224 - 16 + 4);
         h.arena.checkHeap();
     }},
    {"(E14) Misaligned, possibly corrupted header.",
     [](Heap& h)
     {
         // A free-looking chunk built inside c at an odd place.
         char* fake = h.c + 16 + 4;
         // The fake is complete apart from its address: a size of 64, the same number in the
         // footer after it, null links, and a following header whose clear bit says the fake is
         // free. All of it lies within the 320 bytes of c.
         h.arena.writeFreeHeader(fake, 64, true);
         A::store32(fake + 64, 64);
         A::storeLink(fake + 16, nullptr);
         A::storeLink(fake + 24, nullptr);
         A::store32(fake + 64 + 12, 0);
         h.arena.qxArenaDoCheckFreeChunk(fake);
     }},
    {"(E15) Footer size doesn't match, possible corruption: 0xe0",
     [](Heap& h)
     {
         // While b is free, the first word of c is b's footer and must repeat b's size, 224 or
         // 0xe0.
         A::store32(h.c, 12345);
         h.arena.checkHeap();
     }},
    {"(E16) Block may be corrupted - not consolidated.",
     [](Heap& h)
     {
         // This declares a free, and two free neighbours in a row should have been merged into
         // one.
         A::clearPrevInUse(h.b);
         h.arena.checkHeap();
     }},
    {"(E17) Subsequent block may be corrupted - not consolidated.",
     [](Heap& h)
     {
         // The header after c now says that c is free, so b appears to have a free chunk right
         // behind it.
         A::clearPrevInUse(h.fast);
         h.arena.checkHeap();
     }},
    {"(E18) Corrupted free list forward link.",
     [](Heap& h)
     {
         // The forward link is at 16 and the back link at 24. Neighbours in a free list must point
         // at each other, and a has no link back to b.
         A::storeLink(h.b + 16, h.a);
         h.arena.qxArenaDoCheckFreeChunk(h.b);
     }},
    {"(E19) Corrupted free list back link.",
     [](Heap& h)
     {
         A::storeLink(h.b + 24, h.c);
         h.arena.qxArenaDoCheckFreeChunk(h.b);
     }},
    {"(E20) Invalid marker size, possible corruption",
     [](Heap& h)
     {
         // A long header with no padding describes an 8-byte chunk.
         char* fake = h.c + 32;
         A::store32(fake + 4, 0x80000000u);
         A::store32(fake + 12, 0x80000000u);
         // A zero word also describes a chunk of 16 bytes at fake + 8. The next write is the
         // header after that one, which then marks it free as well.
         A::store32(fake + 8 + 12, 0); // what follows looks free
         A::store32(fake + 8 + 16 + 12, 0);
         h.arena.qxArenaDoCheckFreeChunk(fake);
     }},
    {"(E21) This block should be marked as in use but it's not.",
     [](Heap& h)
     {
         h.arena.qxArena_free(A::memoryOf(h.b)); // freed twice: reported, and left alone
     }},
    {"(E22) Corrupted free list.",
     [](Heap& h)
     {
         // Stepping back 48 bytes from c lands inside b, where no chunk starts, rather than 224
         // bytes back at b itself.
         A::store32(h.c, 48); // c's view of the free chunk below it
         h.arena.qxArenaDoCheckInUseChunk(h.c);
     }},
    {"(E23) This block should be marked as in use but it's not.",
     [](Heap& h)
     {
         A::clearPrevInUse(h.top());
         h.arena.qxArenaDoCheckInUseChunk(h.guard);
     }},
    {"(E24) Block size too small, possible corruption: 0x10",
     [](Heap& h)
     {
         // The top is the chunk after guard, so checking guard reads this size: 0 and 16 header
         // bytes give 0x10.
         Heap::setHeaderSize(h.top(), 0);
         h.arena.qxArenaDoCheckInUseChunk(h.guard);
     }},
    {"(E25) Below used address range",
     [](Heap& h)
     {
         char* saved = qxSystemMemory::_lowestAddress;
         qxSystemMemory::_lowestAddress = h.top();
         // The request fits the 64-byte fast chunk, which is reused and lies below the raised
         // limit.
         h.arena.qxArena_malloc(40);
         qxSystemMemory::_lowestAddress = saved;
     }},
    {"(E27) Block size less than: 0x20",
     [](Heap& h)
     {
         Heap::setHeaderSize(h.top(), 0);
         h.arena.qxArenaDoCheckRemallocedChunk(h.top(), 32);
     }},
    {"(E28) Corrupted header",
     [](Heap& h)
     {
         A::clearPrevInUse(h.top());
         h.arena.qxArenaDoCheckRemallocedChunk(h.top(), 32);
     }},
    {"(E26) Above used address range",
     [](Heap& h)
     {
         Heap::setHugeSize(h.fast);
         h.arena.qxArena_malloc(40);
     }},
    {"(E33) Block size too small - possible corruption",
     [](Heap& h)
     {
         // Keeps just the previous-in-use bit, so the size becomes 16. The same damage serves E35
         // further down: one allocation reports both, and each case looks for its own message.
         A::store32(h.fast + 12, A::load32(h.fast + 12) & 1u);
         h.arena.qxArena_malloc(40);
     }},
    {"(E34) Block not aligned properly", [](Heap& h) { h.arena.qxArenaDoCheckRemallocedChunk(h.c + 8, 32); }},
    {"(E35) Block size bad - possible corruption",
     [](Heap& h)
     {
         A::store32(h.fast + 12, A::load32(h.fast + 12) & 1u);
         h.arena.qxArena_malloc(40);
     }},
    {"(E36) Block size bad - possible corruption: 0x70",
     [](Heap& h)
     {
         // 88 and 16 make 104, reported as the next multiple of 16, 112 or 0x70. The request for
         // 40 bytes expects a chunk of 64.
         Heap::setHeaderSize(h.fast, 88);
         h.arena.qxArena_malloc(40);
     }},
    {"(E37) Corrupted header",
     [](Heap& h)
     {
         // b fits a request of 200 exactly, so it is handed out again and its header is checked on
         // the way.
         A::clearPrevInUse(h.b);
         h.arena.qxArena_malloc(200);
     }},
    {"qxArenaMemoryPool: (E38) Corrupted control structure - page size bad.",
     [](Heap& h)
     {
         // Not a power of two, as a page size has to be.
         h.arena._pageSize = 4000;
         h.arena.checkHeap();
     }},
    {"(E39) Corrupted control structure - bad _maxFastBinSize.",
     [](Heap& h)
     {
         h.arena._maxFast = 512 | 3;
         h.arena.checkHeap();
     }},
    {"(E40) Corrupted control structure - all bins past _maxFastBinSize are not empty.",
     [](Heap& h)
     {
         // The two low bits are flags and the rest is the limit. With a limit of 32, the freed
         // 64-byte chunk sits in a bin that should be empty.
         h.arena._maxFast = 32 | 3;
         h.arena.checkHeap();
     }},
    {"(E41) Corrupted control structure - chunk doesn't belong in this bin.",
     [](Heap& h)
     {
         unsigned int bin = A::fastIndex(64);
         std::swap(h.arena._fastBins[bin], h.arena._fastBins[bin + 1]);
         h.arena.checkHeap();
     }},
    {"(E42) Corrupted control structure - expected some fast chunks.",
     [](Heap& h)
     {
         // Bit 1 tells that fast chunks may exist; cleared, it contradicts the one in the bin.
         h.arena._maxFast &= ~2u;
         h.arena.checkHeap();
     }},
    {"(E44) Corrupted control structure - bin should have been empty.",
     [](Heap& h)
     {
         // b must be in its small bin first, because the map describes the sorted bins and not the
         // unsorted one.
         h.sortB();
         std::memset(h.arena._binMap, 0, sizeof h.arena._binMap);
         h.arena.checkHeap();
     }},
    {"(E46) Corrupted block or free block list - bin block wrong size.",
     [](Heap& h)
     {
         h.sortB();
         // 240 belongs to another bin than the one b was sorted into as a chunk of 224.
         Heap::setHeaderSize(h.b, 240 - 16);
         h.arena.checkHeap();
     }},
    {"(E47) Corrupted block or free block list - bad links or block size.",
     [](Heap& h)
     {
         h.sortB();
         A::storeLink(h.b + 24, reinterpret_cast<char*>(64));
         h.arena.checkHeap();
     }},
    {"(E60) Corrupted block header.",
     [](Heap& h)
     {
         char* big = Heap::block(h.arena.qxArena_malloc(5000));
         h.arena.qxArena_malloc(600); // keeps the big chunk away from the top
         h.arena.qxArena_free(A::memoryOf(big));
         h.arena.qxArena_malloc(6000); // sorts the 5000-byte chunk into its large bin
         // The footer written next agrees with the false size of 1016, so the mismatch shows when
         // the chunk is taken for a request that needs at least 2016 bytes.
         Heap::setHeaderSize(big, 1000);
         A::store32(big + 1016, 1016);
         EXPECT_EQ(h.arena.qxArena_malloc(2000), nullptr); // taking it would overrun
     }},
    {"qxArenaMemoryPool::qxArenaSystemMalloc (E66) - Possibly corrupt memory block at: 0x",
     [](Heap& h)
     {
         // Sets bits above the size field, so the size of the top stays right. A request of 100000
         // exceeds the top and goes to the system path; the next case stays within the top and
         // reports from qxArena_malloc.
         A::store32(h.top() + 12, A::load32(h.top() + 12) | (5u << 24));
         h.arena.qxArena_malloc(100000);
     }},
    {"qxArenaMemoryPool::qxArena_malloc (E67) - Possibly corrupt memory block at: 0x",
     [](Heap& h)
     {
         A::store32(h.top() + 12, A::load32(h.top() + 12) | (5u << 24));
         h.arena.qxArena_malloc(300); // more than any free chunk holds
     }},
    {"qxArenaMemoryPool(E67): Block list is invalid.",
     [](Heap& h)
     {
         h.arena._heapIntegrityCheckLevel = A::kModerateChecking;
         uintptr_t start = h.pair()[0], end = h.pair()[1];
         // The second block is made up: the list learns of it, but no memory was obtained there.
         // Giving it the first block's start then breaks the order of the list before the next
         // change to it.
         h.arena.arenaBlockManagement(reinterpret_cast<char*>(end + 4096), 4096);
         h.pair()[2] = start;
         h.arena.arenaBlockManagement(reinterpret_cast<char*>(start + 64), -64);
     }},
    {"qxArenaMemoryPool::checkHeap(E69): No arena block list.",
     [](Heap& h)
     {
         uintptr_t* saved = h.arena._blocks;
         h.arena._blocks = nullptr;
         h.arena.checkArena();
         h.arena._blocks = saved;
     }},
    {"qxArenaMemoryPool::checkHeap(E70): Arena block list data corrupted.",
     [](Heap& h)
     {
         // More entries than the list has room for. The count is put back so that it matches the
         // list again.
         h.arena._blockCount = h.arena._blockCapacity + 2;
         EXPECT_EQ(h.arena.checkArena(), Qon::kFailure);
         h.arena._blockCount = 2;
     }},
    {"qxArenaMemoryPool::checkHeap(E71): At index 0, block (0x",
     [](Heap& h)
     {
         h.pair()[0] = 16;
         EXPECT_EQ(h.arena.checkHeap(), Qon::kFailure);
     }},
    {"qxArenaMemoryPool::checkHeap(E72): At index 0, block end (0x",
     [](Heap& h)
     {
         // The highest address that is a multiple of 16, far above the used range.
         h.pair()[1] = ~uintptr_t(15);
         h.arena.checkHeap();
     }},
    {"qxArenaMemoryPool::checkHeap(E73): At index 0, the end block (0x",
     [](Heap& h)
     {
         std::swap(h.pair()[0], h.pair()[1]);
         h.arena.checkHeap();
     }},
    {"qxArenaMemoryPool::checkHeap(E74): Arena (0x",
     [](Heap& h)
     {
         // Nothing lies before a in its block, so the first chunk must always show its predecessor
         // as in use.
         A::clearPrevInUse(h.a);
         h.arena.checkHeap();
     }},
    {"qxArenaMemoryPool::checkHeap(E75): The block at 0x",
     [](Heap& h)
     {
         Heap::setHugeSize(h.c);
         h.arena.checkHeap();
     }},
    {"qxArenaMemoryPool::trim(E76): Arena block list data corrupted.",
     [](Heap& h)
     {
         // The trim cases repeat the damage of the checkHeap cases, because trim tests the blocks
         // itself and reports under its own codes.
         h.arena._blockCount = -2;
         EXPECT_FALSE(h.arena.trim());
         h.arena._blockCount = 2;
     }},
    {"qxArenaMemoryPool::trimArenaBlock(E77): At index 0, block (0x",
     [](Heap& h)
     {
         h.pair()[0] = 16;
         EXPECT_FALSE(h.arena.trim());
     }},
    {"qxArenaMemoryPool::trimArenaBlock(E78): At index 0, block end (0x",
     [](Heap& h)
     {
         h.pair()[1] = ~uintptr_t(15);
         h.arena.trim();
     }},
    {"qxArenaMemoryPool::trimArenaBlock(E79): At index 0, the end block (0x",
     [](Heap& h)
     {
         std::swap(h.pair()[0], h.pair()[1]);
         h.arena.trim();
     }},
    {"qxArenaMemoryPool::trimArenaBlock(E80): Arena (0x",
     [](Heap& h)
     {
         A::clearPrevInUse(h.a);
         h.arena.trim();
     }},
    {"qxArenaMemoryPool::trimArenaBlock(E81): The block at 0x",
     [](Heap& h)
     {
         Heap::setHugeSize(h.c);
         h.arena.trim();
     }},
    {"qxArenaMemoryPool::qxArenaDoCheckMallocState(E95) - Possibly corrupt memory block at: 0x",
     [](Heap& h)
     {
         h.arena._fastBins[0] = reinterpret_cast<char*>(16);
         h.arena.checkHeap();
     }},
    {"(E96) Corrupted free block link in block.",
     [](Heap& h)
     {
         // A chunk in a fast bin keeps the link to the next one at 16.
         A::storeLink(h.fast + 16, reinterpret_cast<char*>(32));
         h.arena.checkHeap();
     }},
    {"qxArenaMemoryPool(E1): Raw memory size set, but no memory",
     [](Heap&)
     {
         // The shaped heap is not used: this needs an arena that has a raw size and a null raw
         // address.
         A raw;
         raw._rawSize = 4096;
         EXPECT_EQ(raw.qxArena_malloc(8), nullptr);
     }},
};

// GoogleTest finds this by argument lookup and prints the message for a failing case instead of
// the bytes of the struct.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.expected;
}

INSTANTIATE_TEST_SUITE_P(Codes, HeapCheck, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info)
                         {
                             // Takes the digits between "(E" and the next bracket: "(E3) Below" in
                             // first place becomes E3_0. The index is needed because E67 occurs
                             // twice and test names must be unique.
                             std::string name = info.param.expected;
                             size_t at = name.find("(E");
                             std::string code = name.substr(at + 2, name.find(')', at) - at - 2);
                             return "E" + code + "_" + std::to_string(info.index);
                         });

namespace
{

// A manager whose C heap refuses to grow blocks.
class RefusingSystemMemory : public qxMacosSystemMemory
{
public:
    void* systemRealloc(void*, size_t) override { return nullptr; }
};

} // namespace

TEST_F(ArenaReports, AFullBlockListThatCannotGrowIsReported)
{
    Heap heap;
    RefusingSystemMemory refusing;
    qxSystemMemory* saved = qxSystemMemoryManager;
    // With the capacity equal to the count, adding a block has to grow the list.
    heap.arena._blockCapacity = heap.arena._blockCount;
    qxSystemMemoryManager = &refusing;
    heap.arena.arenaBlockManagement(reinterpret_cast<char*>(heap.pair()[1] + 4096), 4096);
    qxSystemMemoryManager = saved;
    // The failed growth leaves the list as it was, still with its one block.
    EXPECT_EQ(heap.arena._blockCount, 2);
    EXPECT_TRUE(reported("qxArenaMemoryPool(E68): Unable to allocate new block list."));
}

TEST_F(ArenaReports, NothingIsSaidWithoutCheckingOrWithoutMessages)
{
    Heap heap;
    heap.arena._heapIntegrityCheckLevel = A::kNoChecking;
    // The damage that gives E15 when checking is on. It stays in place for both halves: first
    // checking is off, then checking is on with messages off.
    A::store32(heap.c, 12345);
    heap.arena.checkHeap();
    heap.arena._heapIntegrityCheckLevel = A::kHeavyChecking;
    heap.arena._messageLevel = 0;
    heap.arena.checkHeap();
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(ArenaReports, AnEmptyArenaChecksClean)
{
    A arena;
    // The list exists but holds no blocks, which is a valid state and not E69.
    arena.createBlockList();
    arena._heapIntegrityCheckLevel = A::kHeavyChecking;
    EXPECT_EQ(arena.checkHeap(), Qon::kSuccess);
    EXPECT_TRUE(reports.empty());
}

namespace
{
int gE15 = 0, gE16 = 0;
int silenceE15(Qon::Core::qxReportHandler::ReportType, const char* text)
{
    // Counts the message and then returns 2, the answer that asks not to see it again. A 0 lets a
    // message come back.
    if (std::strstr(text, "(E15)"))
        return ++gE15, 2;
    if (std::strstr(text, "(E16)"))
        ++gE16;
    return 0;
}
} // namespace

// The silencing holds for the rest of the process, so it runs in a child process of its own.
TEST(HeapCheckSilencing, AnswerNotAgainSilencesThatMessageOnly)
{
    // The child exits with 0 if two checks delivered E15 once and two more delivered E16 twice.
    // std::exit ends it without running the destructor of the damaged heap.
    EXPECT_EXIT(
        {
            qxReportHandler::_Handler = &silenceE15;
            Heap heap;
            A::store32(heap.c, 12345); // E15 on b
            heap.arena.checkHeap();
            heap.arena.checkHeap();
            bool silenced = gE15 == 1;
            A::clearPrevInUse(heap.b); // E16 still speaks
            heap.arena.checkHeap();
            heap.arena.checkHeap();
            std::exit(silenced && gE16 == 2 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
