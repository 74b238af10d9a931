// The consistency checks of the arena allocator. They report numbered messages and carry on;
// they never change the heap, and they test a link or a foot before following it.
#include <cstring>

#include "engine/core/qxArenaAllocator.h"
#include "engine/core/qxSystemMemory.h"

namespace Qon::Core
{

namespace
{

inline uintptr_t address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}
// Messages print addresses with %x, which takes an unsigned int, so a pointer is cut to its low 32
// bits for display: 0x7f0012345670 appears as 0x12345670. Comparisons go through address(), which
// keeps the full width.
inline unsigned int low32(const void* p)
{
    return unsigned(address(p));
}

} // namespace

// A chunk or state check speaks when checking is on and errors are wanted.
#define QX_CHECK_NOTICE(...) QX_ARENA_NOTICE(checking(kLightChecking) && _messageLevel >= 1, __VA_ARGS__)
// The flag that silences a notice lives in the innermost macro, so two uses of this one are
// silenced apart from one another.
#define QX_CHECK_BLOCK(chunk, text)                                                                          \
    QX_CHECK_NOTICE("qxArenaMemoryPool: Invalid or corrupted block at 0x%x - %s", low32(chunk), text)
#define QX_CHECK_BLOCK_VALUE(chunk, text, value)                                                             \
    QX_CHECK_NOTICE("qxArenaMemoryPool: Invalid or corrupted block at 0x%x - %s: 0x%x", low32(chunk), text,  \
                    unsigned(value))
#define QX_CHECK_STATE(text) QX_CHECK_NOTICE("qxArenaMemoryPool: %s", text)
#define QX_CHECK_CORRUPT(site, chunk)                                                                        \
    QX_CHECK_NOTICE("qxArenaMemoryPool::%s - Possibly corrupt memory block at: 0x%x", site, low32(chunk))

// The result comes from the walk of the arena blocks alone. What the state check finds, such as a
// broken free list link, shows up in notices and leaves the result as it was. The state check runs
// even after a failed walk.
qxResult qxArenaAllocator::checkHeap()
{
    qxResult result = checkArena();
    qxArenaDoCheckMallocState();
    return result;
}

// _blockCount and _blockCapacity count words, not pairs: a count of 4 means two blocks, with
// starts at words 0 and 2 and ends at words 1 and 3. An arena without blocks passes at once, and
// the loop stops at the first block that fails.
qxResult qxArenaAllocator::checkArena()
{
    if (_blockCount == 0)
        return Qon::kSuccess;
    qxResult result = Qon::kSuccess;
    // A missing list is reported here, but the counts are still tested afterwards; the null test
    // further down then keeps the loop from reading the list.
    if (!_blocks || _blockCapacity == 0)
    {
        QX_ARENA_NOTICE(_messageLevel > 0, "qxArenaMemoryPool::checkHeap(E69): No arena block list.");
        result = Qon::kFailure;
    }
    if (_blockCount < 0 || _blockCapacity < 0 || _blockCount > _blockCapacity)
    {
        QX_ARENA_NOTICE(_messageLevel > 2,
                        "qxArenaMemoryPool::checkHeap(E70): Arena block list data corrupted.");
        return Qon::kFailure;
    }
    if (!_blocks)
        return result;
    for (int pair = 0; pair < _blockCount / 2; ++pair)
    {
        if (checkArenaBlock(pair, reinterpret_cast<char*>(_blocks[2 * pair]),
                            reinterpret_cast<char*>(_blocks[2 * pair + 1])) != Qon::kSuccess)
            return Qon::kFailure;
    }
    return result;
}

// A plain check has no use for the live answer, but the walk writes through the pointer when it
// meets a chunk in use, so it needs a place to write.
qxResult qxArenaAllocator::checkArenaBlock(int index, char* start, char* end)
{
    bool live = false;
    return walkArenaBlock(index, start, end, false, &live);
}

// Gives one block back to the owner, provided the walk finds it well formed and without a chunk in
// use; otherwise it answers kFailure and leaves the block as it was. kSuccess tells how the walk
// ended, not what arenaDeallocate answered.
qxResult qxArenaAllocator::trimArenaBlock(int index, char* start, char* end)
{
    bool live = false;
    if (walkArenaBlock(index, start, end, true, &live) != Qon::kSuccess || live)
        return Qon::kFailure;
    // The free range is handled while its memory is still held; after arenaDeallocate the chunk
    // headers in it could no longer be relied on.
    trimFreeBlockRange(start, end);
    // A top inside this block would point into released memory, so it falls back to the initial
    // top, whose topSize() is 0.
    if (address(_top) >= address(start) && address(_top) < address(end))
        _top = initialTop();
    // The masks need a page size that is a power of two. The range grows to whole pages: with
    // 4096-byte pages, a block from 0x10010 to 0x12ff0 is given back as 0x10000 to 0x13000, which
    // is 0x3000 bytes.
    size_t page = _pageSize ? _pageSize : kPageFallback;
    char* from = reinterpret_cast<char*>(address(start) & ~uintptr_t(page - 1));
    char* to = reinterpret_cast<char*>((address(end) + page - 1) & ~uintptr_t(page - 1));
    arenaDeallocate(from, size_t(to - from));
    return Qon::kSuccess;
}

// Tests the bounds, then steps from chunk to chunk by size until it lands exactly on end. *live is
// set to true here but not to false, so the caller must clear it first. The trimming flag picks
// the message texts and allows the early answer for a block that starts with the top.
qxResult qxArenaAllocator::walkArenaBlock(int index, char* start, char* end, bool trimming, bool* live)
{
    const bool say = _messageLevel > 0;
    char* lowest = arenaLowestAddress();
    char* highest = arenaHighestAddress();
    unsigned int low = low32(lowest), high = low32(highest);
    if (address(start) < address(lowest) || address(start) > address(highest))
    {
        if (trimming)
            QX_ARENA_NOTICE(say,
                            "qxArenaMemoryPool::trimArenaBlock(E77): At index %d, block (0x%x) is not in a "
                            "valid range (0x%x-0x%x).",
                            index, low32(start), low, high);
        else
            QX_ARENA_NOTICE(say,
                            "qxArenaMemoryPool::checkHeap(E71): At index %d, block (0x%x) is not in a valid "
                            "range (0x%x-0x%x).",
                            index, low32(start), low, high);
        return Qon::kFailure;
    }
    if (address(end) < address(lowest) || address(end) > address(highest))
    {
        if (trimming)
            QX_ARENA_NOTICE(say,
                            "qxArenaMemoryPool::trimArenaBlock(E78): At index %d, block end (0x%x) is not in "
                            "a valid range (0x%x-0x%x).",
                            index, low32(end), low, high);
        else
            QX_ARENA_NOTICE(say,
                            "qxArenaMemoryPool::checkHeap(E72): At index %d, block end (0x%x) is not in a "
                            "valid range (0x%x-0x%x).",
                            index, low32(end), low, high);
        return Qon::kFailure;
    }
    if (address(end) < address(start))
    {
        if (trimming)
            QX_ARENA_NOTICE(say,
                            "qxArenaMemoryPool::trimArenaBlock(E79): At index %d, the end block (0x%x) is "
                            "less than the start block (0x%x).",
                            index, low32(end), low32(start));
        else
            QX_ARENA_NOTICE(say,
                            "qxArenaMemoryPool::checkHeap(E73): At index %d, the end block (0x%x) is less "
                            "than the start block (0x%x).",
                            index, low32(end), low32(start));
        return Qon::kFailure;
    }
    // The first chunk has no chunk below it in the block, so its previous-in-use bit must be set;
    // a clear bit would claim a free neighbour below the start. When start equals end there is no
    // header to read.
    if (start != end && !prevInUse(start))
    {
        if (trimming)
            QX_ARENA_NOTICE(say,
                            "qxArenaMemoryPool::trimArenaBlock(E80): Arena (0x%x) corrupted.  First block "
                            "should have had previous in use bit set.",
                            low32(start));
        else
            QX_ARENA_NOTICE(say,
                            "qxArenaMemoryPool::checkHeap(E74): Arena (0x%x) corrupted.  First block should "
                            "have had previous in use bit set.",
                            low32(start));
        return Qon::kFailure;
    }
    // With the top at the very start there is no chunk in front of it that could be in use, so
    // *live stays false and no walk is needed.
    if (trimming && start == _top)
        return Qon::kSuccess;
    int count = 0;
    for (char* chunk = start; chunk != end; ++count)
    {
        bool top = chunk == _top;
        // Every chunk is at least one 16-byte slot; the top and the fence posts end a block exactly.
        bool readable = address(end) - address(chunk) >= kSlot && address(chunk) % kAlignment == 0;
        // A position that fails the test above gets size 0 without its header being read. The next
        // condition turns a size under 16 into a failure, which also makes sure that the walk
        // moves forward and ends.
        size_t size = !readable ? 0 : top ? topSize() : chunkSize(chunk);
        char* next = chunk + size;
        if (size < kSlot || address(next) > address(end) || address(next) < address(chunk) ||
            (top && next != end))
        {
            if (trimming)
                QX_ARENA_NOTICE(
                    say,
                    "qxArenaMemoryPool::trimArenaBlock(E81): The block at 0x%x at block index %d chunk index "
                    "%d has an invalid chunk size 0x%x.  Arena start is 0x%x, end is 0x%x",
                    low32(chunk), index, count, unsigned(size), low32(start), low32(end));
            else
                QX_ARENA_NOTICE(say,
                                "qxArenaMemoryPool::checkHeap(E75): The block at 0x%x at block index %d "
                                "chunk index %d has an invalid chunk size 0x%x.",
                                low32(chunk), index, count, unsigned(size));
            return Qon::kFailure;
        }
        // Whether a chunk is in use is recorded in the header of the next one: for a 48-byte chunk
        // at 0x1000 the bit is read from the chunk at 0x1030. When next is the end, that header
        // would lie outside the block, so the bit is not read. Pieces of 16 bytes do not count as
        // live.
        if (!top && size >= kMinChunk && next != end && prevInUse(next))
            *live = true;
        chunk = next;
    }
    return Qon::kSuccess;
}

// ---- Chunk checks

bool qxArenaAllocator::isReadable(const char* at, size_t bytes)
{
    // Subtracting from the limit avoids the overflow that adding bytes to the address could cause.
    // With a limit of 0x5000, 16 bytes at 0x4ff0 pass, but 16 bytes at 0x4ff8 do not, since 8
    // remain.
    char* lowest = arenaLowestAddress();
    char* limit = arenaHighestAddress();
    return address(at) >= address(lowest) && address(at) <= address(limit) &&
           address(limit) - address(at) >= bytes;
}

// The free and in-use checks both start from here. Mapped chunks are left out, the top is tested
// for its size and its bit, and other chunks are tested against the arena's address range when bit
// 0 of _properties is set.
void qxArenaAllocator::qxArenaDoCheckChunk(char* chunk)
{
    if (isMapped(chunk))
        return;
    if (chunk == _top)
    {
        if (topSize() < kMinChunk)
            QX_CHECK_BLOCK_VALUE(chunk, "(E5) Block size less than", kMinChunk);
        if (!prevInUse(chunk))
            QX_CHECK_BLOCK(chunk, "(E6) Corrupted header");
        return;
    }
    if (!(_properties & 1u))
        return;
    if (address(chunk) < address(arenaLowestAddress()))
        QX_CHECK_BLOCK_VALUE(chunk, "(E3) Below used address range", low32(arenaLowestAddress()));
    if (address(chunk) + chunkSize(chunk) > address(arenaHighestAddress()))
        QX_CHECK_BLOCK_VALUE(chunk, "(E4) Above used address range", low32(_top));
}

void qxArenaAllocator::qxArenaDoCheckFreeChunk(char* chunk)
{
    size_t size = chunkSize(chunk);
    char* next = chunk + size;
    qxArenaDoCheckChunk(chunk);
    // A size that leads out of the arena is reported by the chunk check; nothing past it is read.
    if (!isReadable(next, kSlot))
        return;
    if (isInUse(chunk))
        QX_CHECK_BLOCK(chunk, "(E11) This block should be marked as free but it's not.");
    if (isMapped(chunk))
        QX_CHECK_BLOCK(chunk, "(E12) Corrupted header");
    if (size < kMinChunk)
    {
        // A piece too small for links: exactly one slot.
        if (size != kSlot)
            QX_CHECK_BLOCK_VALUE(chunk, "(E20) Invalid marker size, possible corruption", kSlot);
        return;
    }
    if (size % kAlignment)
        QX_CHECK_BLOCK_VALUE(chunk, "(E13) Chunk size not aligned", size);
    if (address(chunk) % kAlignment)
        QX_CHECK_BLOCK(chunk, "(E14) Misaligned, possibly corrupted header.");
    // The foot of a free chunk is the first word of the chunk above: a free 64-byte chunk at
    // 0x1000 must have the value 64 at 0x1040.
    if (load32(next) != size)
        QX_CHECK_BLOCK_VALUE(chunk, "(E15) Footer size doesn't match, possible corruption", size);
    // Free neighbours are expected to be merged, so the chunks on both sides of a free one must be
    // in use. This chunk's own bit tells about the lower one. The upper one's state is in the
    // header after it, which must therefore be readable too.
    if (!prevInUse(chunk))
        QX_CHECK_BLOCK(chunk, "(E16) Block may be corrupted - not consolidated.");
    if (next != _top && isReadable(next + chunkSize(next), kSlot) && !isInUse(next))
        QX_CHECK_BLOCK(chunk, "(E17) Subsequent block may be corrupted - not consolidated.");
    char* forward = loadLink(chunk + 16);
    char* back = loadLink(chunk + 24);
    // A list neighbour is either another chunk or the header of the bin. Both keep the forward
    // link at 16 and the back link at 24, because qxArenaBin begins with four 4-byte slots, so one
    // test serves both. The neighbour is validated before its link is loaded.
    auto linked = [this](char* neighbour, int offset, char* to)
    { return (isBinHeader(neighbour) || isValidChunk(neighbour)) && loadLink(neighbour + offset) == to; };
    if (forward && !linked(forward, 24, chunk))
        QX_CHECK_BLOCK(chunk, "(E18) Corrupted free list forward link.");
    if (back && !linked(back, 16, chunk))
        QX_CHECK_BLOCK(chunk, "(E19) Corrupted free list back link.");
}

void qxArenaAllocator::qxArenaDoCheckInUseChunk(char* chunk)
{
    qxArenaDoCheckChunk(chunk);
    if (isMapped(chunk))
        return;
    size_t size = chunkSize(chunk);
    char* next = chunk + size;
    if (!isReadable(next, kSlot))
        return;
    if (!isInUse(chunk))
        QX_CHECK_BLOCK(chunk, "(E21) This block should be marked as in use but it's not.");
    if (!prevInUse(chunk))
    {
        // While the previous chunk is free, the first word of this one is its foot: a value of 48
        // puts the previous chunk 48 bytes lower, and that chunk must itself claim 48 bytes. The
        // free check follows the foot only after these tests pass.
        size_t previousSize = load32(chunk);
        char* previous = chunk - previousSize;
        if (previousSize < kSlot || previousSize % kSlot || !isValidChunk(previous) ||
            chunkSize(previous) != previousSize)
            QX_CHECK_BLOCK(chunk, "(E22) Corrupted free list.");
        else
            qxArenaDoCheckFreeChunk(previous);
    }
    if (next == _top)
    {
        if (!prevInUse(next))
            QX_CHECK_BLOCK(chunk, "(E23) This block should be marked as in use but it's not.");
        if (topSize() < kMinChunk)
            QX_CHECK_BLOCK_VALUE(chunk, "(E24) Block size too small, possible corruption", topSize());
    }
    else if (isValidChunk(next) && chunkSize(next) >= kMinChunk &&
             isReadable(next + chunkSize(next), kSlot) && !isInUse(next))
    {
        // The free check does not call back into the in-use check, so this goes one chunk deep and
        // cannot circle.
        qxArenaDoCheckFreeChunk(next);
    }
}

// Here nb is a chunk size, not a request. The chunk must hold nb and exceed it by less than 32,
// the smallest chunk that could have been split off: for nb 64, sizes 64 and 80 pass and 96 is
// reported.
void qxArenaAllocator::qxArenaDoCheckRemallocedChunk(char* chunk, size_t nb)
{
    size_t size = chunkSize(chunk);
    if (!isMapped(chunk))
    {
        if (chunk == _top)
        {
            if (topSize() < kMinChunk)
                QX_CHECK_BLOCK_VALUE(chunk, "(E27) Block size less than", kMinChunk);
            if (!prevInUse(chunk))
                QX_CHECK_BLOCK(chunk, "(E28) Corrupted header");
        }
        else if (_properties & 1u)
        {
            if (address(chunk) < address(arenaLowestAddress()))
                QX_CHECK_BLOCK_VALUE(chunk, "(E25) Below used address range", low32(arenaLowestAddress()));
            if (address(chunk) + size > address(arenaHighestAddress()))
                QX_CHECK_BLOCK_VALUE(chunk, "(E26) Above used address range", low32(_top));
        }
    }
    if (size < kMinChunk)
        QX_CHECK_BLOCK_VALUE(chunk, "(E33) Block size too small - possible corruption", size);
    if (address(memoryOf(chunk)) % kAlignment)
        QX_CHECK_BLOCK(chunk, "(E34) Block not aligned properly");
    if (size < nb)
        QX_CHECK_BLOCK_VALUE(chunk, "(E35) Block size bad - possible corruption", size);
    if (size >= nb + kMinChunk)
        QX_CHECK_BLOCK_VALUE(chunk, "(E36) Block size bad - possible corruption", size);
}

void qxArenaAllocator::qxArenaDoCheckMallocedChunk(char* chunk, size_t nb)
{
    qxArenaDoCheckRemallocedChunk(chunk, nb);
    if (!prevInUse(chunk))
        QX_CHECK_BLOCK(chunk, "(E37) Corrupted header");
}

void qxArenaAllocator::qxArenaDoCheckMallocState()
{
    // Before the arena has a real top, the pointer is null or leads into the bin array itself, and
    // there is nothing to walk.
    if (!_top || isInitialTop(_top))
        return;
    // A power of two has a single bit set, so 4096 & 4095 is 0. A page size of 0 passes as well.
    if (_pageSize & (_pageSize - 1))
        QX_CHECK_STATE("(E38) Corrupted control structure - page size bad.");
    // requestToSize(80) rounds 80 + 16 up to a multiple of 16, so the limit may be at most 96.
    if (fastLimit() > requestToSize(kMaxFastRequest))
        QX_CHECK_STATE("(E39) Corrupted control structure - bad _maxFastBinSize.");
    // A walk of a corrupted list could go round for ever: no list is longer than the arena allows.
    const size_t span = address(arenaHighestAddress()) - address(arenaLowestAddress());
    // For a span of 1 MiB this gives 1048576 / 32 + 1 = 32769 steps.
    const size_t longest = span / kMinChunk + 1;
    size_t total = 0;
    // The type is signed because small limits give negative answers. A limit of 80 gives 3, so
    // bins 0 to 3 may be filled; a limit of 0 gives -2, and then a chunk in whichever fast bin is
    // reported.
    const long lastFastBin = long(fastLimit() / 16) - 2;
    for (unsigned int i = 0; i < kNumFastBins; ++i)
    {
        char* chunk = _fastBins[i];
        if (long(i) > lastFastBin && chunk)
            QX_CHECK_STATE(
                "(E40) Corrupted control structure - all bins past _maxFastBinSize are not empty.");
        if (chunk && !isValidChunk(chunk))
        {
            QX_CHECK_CORRUPT("qxArenaDoCheckMallocState(E95)", chunk);
            continue;
        }
        for (size_t steps = 0; chunk && steps < longest; ++steps)
        {
            // Chunks in fast bins keep their in-use mark, which is why they get the in-use check
            // although they have been freed.
            qxArenaDoCheckInUseChunk(chunk);
            size_t size = chunkSize(chunk);
            // The first test protects fastIndex, whose unsigned subtraction would wrap for sizes
            // under 32. A 48-byte chunk belongs in bin 1.
            if (size / 16 < 2 || fastIndex(size) != i)
                QX_CHECK_BLOCK(chunk,
                               "(E41) Corrupted control structure - chunk doesn't belong in this bin.");
            total += size;
            char* next = loadLink(chunk + 16);
            if (next && !isValidChunk(next))
            {
                QX_CHECK_BLOCK(chunk, "(E96) Corrupted free block link in block.");
                break;
            }
            chunk = next;
        }
    }
    if (total && !(_maxFast & kFastChunksBit))
        QX_CHECK_STATE("(E42) Corrupted control structure - expected some fast chunks.");
    // Bin 1 may hold chunks of mixed sizes, so the map, size and order tests begin at bin 2.
    for (unsigned int i = 1; i < kNumBins; ++i)
    {
        char* b = bin(i);
        bool empty = loadLink(b + 24) == b;
        // A map bit that is still set for an empty bin is accepted; a filled bin with a clear bit
        // is reported. Bin 37, for example, is bit 5 of word 1.
        if (i >= 2 && !(_binMap[i >> 5] & (1u << (i & 31))) && !empty)
            QX_CHECK_STATE("(E44) Corrupted control structure - bin should have been empty.");
        size_t steps = 0;
        for (char* chunk = loadLink(b + 24); chunk != b && steps < longest;
             chunk = loadLink(chunk + 24), ++steps)
        {
            if (!isValidChunk(chunk))
            {
                QX_CHECK_BLOCK(chunk, "(E47) Corrupted block or free block list - bad links or block size.");
                break;
            }
            qxArenaDoCheckFreeChunk(chunk);
            size_t size = chunkSize(chunk);
            if (i >= 2)
            {
                if (binIndex(size) != i)
                    QX_CHECK_BLOCK(chunk, "(E46) Corrupted block or free block list - bin block wrong size.");
                // The walk goes from the tail along the back links, so in a sorted large bin the
                // next chunk met must be at least as large as this one.
                char* back = loadLink(chunk + 24);
                if (size >= kMinLargeSize && back != b && isValidChunk(back) && chunkSize(back) < size)
                    QX_CHECK_BLOCK(chunk,
                                   "(E47) Corrupted block or free block list - bad links or block size.");
            }
            // Checks the run of in-use chunks above this free chunk. The run ends at the next free
            // chunk, at the top or at a 16-byte piece.
            for (char* next = chunk + size;
                 next != _top && isValidChunk(next) && chunkSize(next) >= kMinChunk &&
                 isReadable(next + chunkSize(next), kSlot) && isInUse(next);
                 next += chunkSize(next))
                qxArenaDoCheckInUseChunk(next);
        }
    }
    qxArenaDoCheckChunk(_top);
}

} // namespace Qon::Core
