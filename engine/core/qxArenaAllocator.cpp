#include "engine/core/qxArenaAllocator.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/qxSystemMemory.h"

namespace Qon::Core
{

namespace
{

inline uintptr_t address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}
inline size_t roundUp(size_t value, size_t to)
{
    return (value + to - 1) & ~(to - 1);
}
inline char* roundUp(char* p, size_t to)
{
    return reinterpret_cast<char*>(roundUp(size_t(address(p)), to));
}
// Messages print the low 32 bits of addresses, the width their formats have.
inline unsigned int low32(const void* p)
{
    return unsigned(address(p));
}

qxSystemMemory* systemMemory()
{
    return qxSystemMemoryStartup();
}

} // namespace

// ---- Chunk geometry

unsigned int qxArenaAllocator::headerPoolIndex(const char* chunk) const
{
    uint32_t last = load32(chunk + 12);
    if (!(last & 0x80000000u))
        return ((last >> 24) & 31u) * 2;
    return (((load32(chunk + 4) >> 24) & 31u) | (((last >> 12) & 0xFFFu) << 5)) * 2;
}

void qxArenaAllocator::writeInUseHeader(char* chunk, uint32_t bytes, size_t size, bool prevInUse)
{
    uint32_t position = _poolIndex >> 1;
    size_t rounded = (size_t(bytes) + 3) & ~size_t(3);
    if (bytes <= 0xFFFFFu && _poolIndex < 64)
    {
        uint32_t padding = uint32_t((size - 16 - rounded) >> 2);
        store32(chunk + 12, ((position & 31u) << 24) | (bytes << 4) | (padding << 1) | uint32_t(prevInUse));
    }
    else
    {
        uint32_t padding = uint32_t((size - 8 - rounded) >> 2);
        store32(chunk + 4, 0x80000000u | ((position & 31u) << 24) | ((bytes & 0xFFFFFu) << 4) |
                               (padding << 1) | uint32_t(prevInUse));
        store32(chunk + 8, 0);
        store32(chunk + 12, 0x80000000u | (((position >> 5) & 0xFFFu) << 12) | ((bytes >> 20) & 0xFFFu));
    }
}

void qxArenaAllocator::writeFreeHeader(char* chunk, size_t size, bool prevInUse)
{
    uint32_t position = _poolIndex >> 1;
    uint64_t bytes = size - 16;
    if (bytes <= 0xFFFFFu && _poolIndex < 64)
    {
        store32(chunk + 12, ((position & 31u) << 24) | uint32_t(bytes << 4) | uint32_t(prevInUse));
    }
    else
    {
        store32(chunk + 4, 0x80000000u | ((position & 31u) << 24) | uint32_t((bytes & 0xFFFFFu) << 4) |
                               (2u << 1) | uint32_t(prevInUse));
        store32(chunk + 8, 0);
        store32(chunk + 12,
                0x80000000u | (((position >> 5) & 0xFFFu) << 12) | uint32_t((bytes >> 20) & 0xFFFu));
    }
}

unsigned int qxArenaAllocator::binIndex(size_t size)
{
    if (size < kMinLargeSize)
        return unsigned(size >> 4);
    size_t x = size >> 9;
    if (x >= 65536)
        return 95;
    unsigned int m = 31u - unsigned(__builtin_clz(unsigned(x)));
    return 32 + 4 * m + unsigned((size >> (m + 7)) & 3);
}

bool qxArenaAllocator::isValidChunk(const char* chunk)
{
    char* lowest = arenaLowestAddress();
    char* highest = arenaHighestAddress();
    if (address(chunk) < address(lowest) || address(chunk) >= address(highest) || address(chunk) % 4)
        return false;
    if (!isReadable(chunk, kSlot))
        return false;
    if (headerPoolIndex(chunk) != _poolIndex)
        return false;
    uint64_t size = headerSize(chunk);
    return size <= 0x1FFFFFFFu && address(chunk) + size < address(highest);
}

// ---- Life of the state

qxArenaAllocator::qxArenaAllocator() {}

qxArenaAllocator::~qxArenaAllocator()
{
    destroyBlockList();
}

bool qxArenaAllocator::createBlockList()
{
    _blocks =
        static_cast<uintptr_t*>(systemMemory()->systemCalloc(kInitialBlockListWords, sizeof(uintptr_t)));
    _blockCapacity = _blocks ? int(kInitialBlockListWords) : 0;
    _blockCount = 0;
    _lowest = reinterpret_cast<char*>(~uintptr_t(0));
    _highest = nullptr;
    return _blocks != nullptr;
}

void qxArenaAllocator::destroyBlockList()
{
    if (_blocks)
        systemMemory()->systemFree(_blocks);
    _blocks = nullptr;
    _blockCapacity = _blockCount = 0;
}

void qxArenaAllocator::qxArenaInitState()
{
    _pageSize = systemMemory()->getPageSize();
    for (unsigned int i = 1; i < kNumBins; ++i)
    {
        char* b = bin(i);
        storeLink(b + 16, b);
        storeLink(b + 24, b);
    }
    _properties |= 1u;
    _topPad = 0;
    _trimThreshold = _mmapThreshold = kDefaultThreshold;
    _nMmapsMax = 0;
    _maxFast = kDefaultFastLimit | (_maxFast & 3u);
    _top = initialTop();
    if (!_rawSize)
        return;
    if (!_rawRegion)
    {
        QX_ARENA_NOTICE(_messageLevel > 0, "qxArenaMemoryPool(E1): Raw memory size set, but no memory");
        return;
    }
    if (_rawSize <= 16)
    {
        QX_ARENA_NOTICE(
            _messageLevel > 0,
            "qxArenaMemoryPool(E2): Raw memory pool size too small.  Must be bigger than %d bytes.", 16);
        return;
    }
    char* start = roundUp(_rawRegion, kAlignment);
    uint64_t advance = uint64_t(start - _rawRegion);
    _rawSize = advance < _rawSize ? _rawSize - advance : 0;
    _rawRegion = start;
    size_t usable = size_t(_rawSize) & ~size_t(kAlignment - 1);
    if (usable >= kMinChunk)
    {
        _top = start;
        writeFreeHeader(start, usable, true);
    }
}

// ---- What the owner provides; these defaults work on the engine's system memory.

char* qxArenaAllocator::arenaAllocate(char* where, size_t length)
{
    if (_rawSize)
        return kNoSystemAddress;
    char* result = systemMemory()->systemAllocate(where, length);
    if (result != kNoSystemAddress)
    {
        _systemAllocated += length;
        if (address(result) < address(_lowest))
            _lowest = result;
        if (address(result + length) > address(_highest))
            _highest = result + length;
    }
    return result;
}

qxResult qxArenaAllocator::arenaDeallocate(char* where, size_t length)
{
    if (_rawSize)
        return Qon::kFailure;
    _systemAllocated = length < _systemAllocated ? _systemAllocated - length : 0;
    return systemMemory()->systemDeallocate(where, length);
}

char* qxArenaAllocator::arenaTop()
{
    return systemMemory()->getSystemTop();
}

char* qxArenaAllocator::arenaLowestAddress()
{
    return _rawSize ? _rawRegion : systemMemory()->getLowestAddress();
}

char* qxArenaAllocator::arenaHighestAddress()
{
    return _rawSize ? _rawRegion + _rawSize : systemMemory()->getHighestAddress();
}

bool qxArenaAllocator::trimAllPools()
{
    return false;
}

void qxArenaAllocator::arenaBlockManagement(char* where, long long length)
{
    uintptr_t at = address(where);
    if (length > 0)
    {
        if (_blocks && _blockCount >= 2)
        {
            uintptr_t& start = _blocks[_blockCount - 2];
            uintptr_t& end = _blocks[_blockCount - 1];
            if (start <= at && at <= end)
            {
                if (at + uintptr_t(length) > end)
                    end = at + uintptr_t(length);
                return;
            }
        }
        if (!_blocks || _blockCount + 2 > _blockCapacity)
        {
            auto* grown = static_cast<uintptr_t*>(
                systemMemory()->systemRealloc(_blocks, size_t(_blockCapacity + 2) * sizeof(uintptr_t)));
            if (!grown)
            {
                QX_ARENA_NOTICE(_messageLevel > 0,
                                "qxArenaMemoryPool(E68): Unable to allocate new block list.");
                return;
            }
            _blocks = grown;
            _blockCapacity += 2;
        }
        _blocks[_blockCount++] = at;
        _blocks[_blockCount++] = at + uintptr_t(length);
        return;
    }
    bool found = false;
    for (int pair = _blockCount / 2 - 1; pair >= 0; --pair)
    {
        uintptr_t start = _blocks[2 * pair], end = _blocks[2 * pair + 1];
        if (start > at || at > end)
            continue;
        if (found)
        {
            QX_ARENA_NOTICE(_messageLevel > 1, "qxArenaMemoryPool(E67): Block list is invalid.");
            break;
        }
        found = true;
        if (at == start)
        {
            std::memmove(_blocks + 2 * pair, _blocks + 2 * pair + 2,
                         size_t(_blockCount - 2 * pair - 2) * sizeof(uintptr_t));
            _blockCount -= 2;
            _blocks[_blockCount] = _blocks[_blockCount + 1] = 0;
        }
        else
        {
            _blocks[2 * pair + 1] = at;
        }
        if (!checking(kModerateChecking))
            break;
    }
}

// ---- Bins

void qxArenaAllocator::linkUnsortedHead(char* chunk)
{
    char* unsorted = bin(1);
    char* first = loadLink(unsorted + 16);
    storeLink(chunk + 16, first);
    storeLink(chunk + 24, unsorted);
    storeLink(first + 24, chunk);
    storeLink(unsorted + 16, chunk);
}

void qxArenaAllocator::unlinkChunk(char* chunk)
{
    if (chunkSize(chunk) < kMinChunk)
        return; // a 16-byte piece is in no bin
    char* forward = loadLink(chunk + 16);
    char* back = loadLink(chunk + 24);
    storeLink(forward + 24, back);
    storeLink(back + 16, forward);
}

size_t qxArenaAllocator::releaseChunk(char* chunk, size_t size)
{
    char* next = chunk + size;
    if (!prevInUse(chunk))
    {
        size_t previous = load32(chunk);
        chunk -= previous;
        size += previous;
        unlinkChunk(chunk);
    }
    if (next != _top)
    {
        size_t nextSize = chunkSize(next);
        if (!prevInUse(next + nextSize))
        {
            unlinkChunk(next);
            size += nextSize;
        }
        else
        {
            clearPrevInUse(next);
        }
        writeFreeHeader(chunk, size, true);
        store32(chunk + size, uint32_t(size));
        if (size >= kMinChunk)
            linkUnsortedHead(chunk);
        if (checking(kLightChecking))
            qxArenaDoCheckFreeChunk(chunk);
    }
    else
    {
        size += topSize();
        writeFreeHeader(chunk, size, true);
        _top = chunk;
        if (checking(kLightChecking))
            qxArenaDoCheckChunk(chunk);
    }
    return size;
}

// ---- malloc

void* qxArenaAllocator::takeChunk(char* victim, size_t nb, uint32_t bytes, bool smallRequest)
{
    size_t size = chunkSize(victim);
    if (size == nb)
    {
        setPrevInUse(victim + size);
    }
    else
    {
        // The rest stays free; the chunk after it already sees a free neighbour.
        char* remainder = victim + nb;
        size_t rest = size - nb;
        writeFreeHeader(remainder, rest, true);
        store32(remainder + rest, uint32_t(rest));
        if (rest >= kMinChunk)
        {
            linkUnsortedHead(remainder);
            if (smallRequest)
                _lastRemainder = remainder;
        }
    }
    writeInUseHeader(victim, bytes, nb, prevInUse(victim));
    if (checking(kLightChecking))
        qxArenaDoCheckMallocedChunk(victim, nb);
    return memoryOf(victim);
}

void* qxArenaAllocator::fromTop(size_t nb, uint32_t bytes)
{
    char* victim = _top;
    size_t size = topSize();
    if (!isInitialTop(victim) && checking(kLightChecking) && _messageLevel > 0 && !isValidChunk(victim))
        QX_ARENA_NOTICE(true, "qxArenaMemoryPool::%s - Possibly corrupt memory block at: 0x%x",
                        "qxArena_malloc (E67)", low32(victim));
    if (size >= nb + kMinChunk)
    {
        _top = victim + nb;
        writeFreeHeader(_top, size - nb, true);
        writeInUseHeader(victim, bytes, nb, prevInUse(victim));
        if (checking(kLightChecking))
            qxArenaDoCheckMallocedChunk(victim, nb);
        return memoryOf(victim);
    }
    return systemMalloc(nb, bytes);
}

void* qxArenaAllocator::qxArena_malloc(uint32_t bytes)
{
    if (checking(kHeavyChecking))
        checkHeap();
    if (bytes >= kMaxRequest)
    {
        errno = ENOMEM;
        return nullptr;
    }
    size_t nb = requestToSize(bytes);
    if (!(_maxFast & kAnyChunksBit))
    {
        if (_maxFast == 0)
            qxArenaMallocConsolidate();
        return fromTop(nb, bytes);
    }
    if (nb <= fastLimit())
    {
        char** fast = &_fastBins[fastIndex(nb)];
        if (char* victim = *fast)
        {
            *fast = loadLink(victim + 16);
            // Checked as found: its header still tells the size it was freed with.
            if (checking(kLightChecking))
                qxArenaDoCheckRemallocedChunk(victim, nb);
            writeInUseHeader(victim, bytes, nb, prevInUse(victim));
            return memoryOf(victim);
        }
    }
    unsigned int index;
    if (nb < kMinLargeSize)
    {
        index = unsigned(nb >> 4);
        char* b = bin(index);
        char* victim = loadLink(b + 24);
        if (victim != b)
        {
            char* back = loadLink(victim + 24);
            setPrevInUse(victim + nb);
            storeLink(b + 24, back);
            storeLink(back + 16, b);
            writeInUseHeader(victim, bytes, nb, prevInUse(victim));
            if (checking(kLightChecking))
                qxArenaDoCheckMallocedChunk(victim, nb);
            return memoryOf(victim);
        }
    }
    else
    {
        index = binIndex(nb);
        if (_maxFast & kFastChunksBit)
            qxArenaMallocConsolidate();
    }

    // Sort the unsorted chunks into their bins, taking an exact fit on the way.
    char* unsorted = bin(1);
    for (char* victim; (victim = loadLink(unsorted + 24)) != unsorted;)
    {
        char* back = loadLink(victim + 24);
        size_t size = chunkSize(victim);
        if (nb < kMinLargeSize && back == unsorted && victim == _lastRemainder && size > nb + kMinChunk)
        {
            char* remainder = victim + nb;
            size_t rest = size - nb;
            storeLink(unsorted + 16, remainder);
            storeLink(unsorted + 24, remainder);
            _lastRemainder = remainder;
            storeLink(remainder + 16, unsorted);
            storeLink(remainder + 24, unsorted);
            writeFreeHeader(remainder, rest, true);
            store32(remainder + rest, uint32_t(rest));
            writeInUseHeader(victim, bytes, nb, prevInUse(victim));
            if (checking(kLightChecking))
                qxArenaDoCheckMallocedChunk(victim, nb);
            return memoryOf(victim);
        }
        storeLink(unsorted + 24, back);
        storeLink(back + 16, unsorted);
        if (size == nb)
        {
            setPrevInUse(victim + size);
            writeInUseHeader(victim, bytes, nb, prevInUse(victim));
            if (checking(kLightChecking))
                qxArenaDoCheckMallocedChunk(victim, nb);
            return memoryOf(victim);
        }
        unsigned int victimIndex = binIndex(size);
        char* before = bin(victimIndex);
        char* after = loadLink(before + 16);
        if (size >= kMinLargeSize && after != before)
        {
            // Large bins stay sorted, largest first.
            if (size <= chunkSize(loadLink(before + 24)))
            {
                after = before;
                before = loadLink(before + 24);
            }
            else
            {
                while (size < chunkSize(after))
                    after = loadLink(after + 16);
                before = loadLink(after + 24);
            }
        }
        markBin(victimIndex);
        storeLink(victim + 24, before);
        storeLink(victim + 16, after);
        storeLink(after + 24, victim);
        storeLink(before + 16, victim);
    }

    if (nb >= kMinLargeSize)
    {
        char* b = bin(index);
        for (char* victim = loadLink(b + 24); victim != b; victim = loadLink(victim + 24))
        {
            if (chunkSize(victim) >= nb)
            {
                unlinkChunk(victim);
                return takeChunk(victim, nb, bytes, false);
            }
        }
    }

    // The next non-empty bin by the bin map.
    ++index;
    char* b = bin(index);
    unsigned int block = index >> 5;
    uint32_t map = _binMap[block];
    uint32_t bit = 1u << (index & 31);
    for (;;)
    {
        if (bit > map || bit == 0)
        {
            do
            {
                if (++block >= 3)
                    return fromTop(nb, bytes);
            } while ((map = _binMap[block]) == 0);
            b = bin(block << 5);
            bit = 1;
        }
        while ((bit & map) == 0)
        {
            b += sizeof(qxArenaBin);
            bit <<= 1;
            if (bit == 0)
            {
                if (checking(kLightChecking))
                    QX_ARENA_NOTICE(_messageLevel > 0, "qxArenaMemoryPool: %s",
                                    "(E59) Corrupted control structure.");
                return fromTop(nb, bytes);
            }
        }
        char* victim = loadLink(b + 24);
        if (victim == b)
        {
            _binMap[block] = map &= ~bit;
            b += sizeof(qxArenaBin);
            bit <<= 1;
            continue;
        }
        if (chunkSize(victim) < nb)
        {
            // Taking it would overrun its neighbour: the request fails instead.
            QX_ARENA_NOTICE(_messageLevel > 0, "qxArenaMemoryPool: Invalid or corrupted block at 0x%x - %s",
                            low32(victim), "(E60) Corrupted block header.");
            return nullptr;
        }
        char* back = loadLink(victim + 24);
        storeLink(b + 24, back);
        storeLink(back + 16, b);
        return takeChunk(victim, nb, bytes, nb < kMinLargeSize);
    }
}

// ---- Growth

void* qxArenaAllocator::systemMalloc(size_t nb, uint32_t bytes)
{
    const size_t page = _pageSize ? _pageSize : kPageFallback;
    for (int round = 0; round < 2; ++round)
    {
        char* oldTop = _top;
        size_t oldSize = topSize();
        bool initial = isInitialTop(oldTop);
        if (!initial && checking(kLightChecking) && _messageLevel > 0 && !isValidChunk(oldTop))
            QX_ARENA_NOTICE(true, "qxArenaMemoryPool::%s - Possibly corrupt memory block at: 0x%x",
                            "qxArenaSystemMalloc (E66)", low32(oldTop));
        auto withPreSize = [this, page](size_t length)
        {
            if (_preSize && _systemAllocated + length < _preSize && _allocedBytesWithOverhead < _preSize)
                length = std::max(length, roundUp(size_t(_preSize - _allocedBytesWithOverhead), page));
            return length;
        };
        if (!initial)
        {
            // Grow the top where it ends.
            char* end = oldTop + oldSize;
            char* wanted = roundUp(oldTop + nb + kMinChunk, page);
            size_t length = withPreSize(size_t(wanted - end));
            if (arenaAllocate(end, length) != kNoSystemAddress)
            {
                _top = oldTop + nb;
                writeFreeHeader(_top, oldSize + length - nb, true);
                writeInUseHeader(oldTop, bytes, nb, prevInUse(oldTop));
                arenaBlockManagement(end, (long long)length);
                _systemMem += length;
                if (_systemMem > _maxSystemMem)
                    _maxSystemMem = _systemMem;
                if (checking(kLightChecking))
                    qxArenaDoCheckMallocedChunk(oldTop, nb);
                return memoryOf(oldTop);
            }
        }
        // A separate arena block; the old top is given up.
        size_t length = withPreSize(roundUp(nb + kMinChunk, page));
        char* block = arenaAllocate(nullptr, length);
        if (block != kNoSystemAddress)
        {
            _top = block + nb;
            writeFreeHeader(_top, length - nb, true);
            writeInUseHeader(block, bytes, nb, true);
            arenaBlockManagement(block, (long long)length);
            _systemMem += length;
            if (_systemMem > _maxSystemMem)
                _maxSystemMem = _systemMem;
            if (!initial && oldSize)
            {
                // Two fence posts end the old block so that no walk or merge runs past it.
                if (oldSize >= 2 * kMinChunk)
                {
                    size_t freed = oldSize - 2 * kSlot;
                    writeFreeHeader(oldTop + freed, kSlot, true);
                    writeFreeHeader(oldTop + freed + kSlot, kSlot, true);
                    writeFreeHeader(oldTop, freed, prevInUse(oldTop));
                    _maxFast |= kAnyChunksBit;
                    releaseChunk(oldTop, freed);
                }
                else
                {
                    for (size_t offset = 0; offset < oldSize; offset += kSlot)
                        writeFreeHeader(oldTop + offset, kSlot, true);
                }
            }
            if (checking(kLightChecking))
                qxArenaDoCheckMallocedChunk(block, nb);
            return memoryOf(block);
        }
        if (round == 0 && trimAllPools())
            continue;
        break;
    }
    errno = ENOMEM;
    return nullptr;
}

bool qxArenaAllocator::qxArenaSystemTrim(size_t pad)
{
    if (isInitialTop(_top))
        return false;
    const long long page = _pageSize ? _pageSize : kPageFallback;
    long long top = (long long)topSize();
    long long extra = page * ((page + top - (long long)pad - (long long)kMinChunk - 1) / page - 1);
    if (_preSize && _systemAllocated <= 0xFFFFFFFFu + uint64_t(extra > 0 ? extra : 0))
    {
        long long keep = (long long)_systemAllocated - (long long)_preSize;
        if (keep < extra)
            extra = keep;
    }
    if (extra < 1)
        return false;
    char* end = _top + top;
    // Memory that cannot be given back (a fixed region) stays with the top.
    if (arenaDeallocate(end - extra, size_t(extra)) != Qon::kSuccess)
        return false;
    _systemMem = uint64_t(extra) < _systemMem ? _systemMem - uint64_t(extra) : 0;
    writeFreeHeader(_top, size_t(top - extra), true);
    arenaBlockManagement(end - extra, -extra);
    if (checking(kModerateChecking))
        qxArenaDoCheckMallocState();
    return true;
}

// ---- free

void qxArenaAllocator::qxArena_free(void* memory)
{
    if (!memory)
        return;
    if (checking(kHeavyChecking))
        checkHeap();
    char* chunk = chunkOf(memory);
    size_t size = chunkSize(chunk);
    if (checking(kLightChecking))
    {
        qxArenaDoCheckInUseChunk(chunk);
        // Freeing a chunk that is already free would link it twice.
        if (!isMapped(chunk) && !isInUse(chunk))
            return;
    }
    if (size <= fastLimit() && size >= kMinChunk)
    {
        _maxFast |= kAnyChunksBit | kFastChunksBit;
        char** fast = &_fastBins[fastIndex(size)];
        storeLink(chunk + 16, *fast);
        *fast = chunk;
        return;
    }
    if (isMapped(chunk))
        return;
    _maxFast |= kAnyChunksBit;
    if (releaseChunk(chunk, size) >= kConsolidationThreshold)
    {
        if (_maxFast & kFastChunksBit)
            qxArenaMallocConsolidate();
        if (topSize() >= _trimThreshold)
            qxArenaSystemTrim(_topPad);
    }
}

void qxArenaAllocator::qxArenaMallocConsolidate()
{
    if (_maxFast == 0)
    {
        qxArenaInitState();
        if (checking(kModerateChecking))
            qxArenaDoCheckMallocState();
        return;
    }
    if (checking(kHeavyChecking))
        checkHeap();
    _maxFast &= ~uint32_t(kFastChunksBit);
    for (auto& fast : _fastBins)
    {
        char* chunk = fast;
        fast = nullptr;
        while (chunk)
        {
            if (checking(kLightChecking))
                qxArenaDoCheckInUseChunk(chunk);
            char* next = loadLink(chunk + 16);
            releaseChunk(chunk, chunkSize(chunk));
            chunk = next;
        }
    }
}

// ---- realloc, memalign, calloc

void* qxArenaAllocator::qxArena_realloc(void* memory, uint32_t bytes)
{
    if (checking(kHeavyChecking))
        checkHeap();
    if (bytes >= kMaxRequest)
    {
        errno = ENOMEM;
        return nullptr;
    }
    if (!memory)
        return qxArena_malloc(bytes);
    char* oldChunk = chunkOf(memory);
    size_t oldSize = chunkSize(oldChunk);
    if (checking(kLightChecking))
        qxArenaDoCheckInUseChunk(oldChunk);
    size_t nb = requestToSize(bytes);
    if (isMapped(oldChunk))
    {
        if (checking(kModerateChecking))
            qxArenaDoCheckMallocState();
        void* fresh = qxArena_malloc(bytes);
        if (fresh)
            std::memcpy(fresh, memory, std::min<size_t>(bytes, oldSize - kSlot));
        return fresh;
    }
    char* chunk = oldChunk;
    size_t size = oldSize;
    if (oldSize < nb)
    {
        char* next = oldChunk + oldSize;
        if (next == _top && oldSize + topSize() >= nb + kMinChunk)
        {
            size_t total = oldSize + topSize();
            writeInUseHeader(oldChunk, bytes, nb, prevInUse(oldChunk));
            _top = oldChunk + nb;
            writeFreeHeader(_top, total - nb, true);
            if (checking(kLightChecking))
                qxArenaDoCheckInUseChunk(oldChunk);
            return memory;
        }
        if (next != _top && !isInUse(next) && oldSize + chunkSize(next) >= nb)
        {
            size = oldSize + chunkSize(next);
            unlinkChunk(next);
        }
        else
        {
            void* fresh = qxArena_malloc(bytes);
            if (!fresh)
                return nullptr;
            char* freshChunk = chunkOf(fresh);
            if (freshChunk == next)
            {
                size = oldSize + chunkSize(freshChunk);
            }
            else
            {
                size_t copy = oldSize - kSlot;
                if (copy / 4 < 3 && checking(kLightChecking) && _messageLevel > 0)
                    qxAssertFailed(__FILE__, __LINE__, "ncopies >= 3");
                std::memcpy(fresh, memory, copy);
                qxArena_free(memory);
                if (checking(kLightChecking))
                    qxArenaDoCheckInUseChunk(freshChunk);
                return fresh;
            }
        }
    }
    if (size < nb)
    {
        if (checking(kLightChecking) && _messageLevel > 0)
            qxAssertFailed(__FILE__, __LINE__, "(qxUnsignedInt)(newsize) >= (qxUnsignedInt)(nb)");
        return nullptr;
    }
    writeInUseHeader(chunk, bytes, nb, prevInUse(chunk));
    if (size == nb)
    {
        setPrevInUse(chunk + size);
    }
    else
    {
        char* remainder = chunk + nb;
        size_t rest = size - nb;
        writeFreeHeader(remainder, rest, true);
        if (remainder + rest != _top)
            setPrevInUse(remainder + rest);
        releaseChunk(remainder, rest);
    }
    if (checking(kLightChecking))
        qxArenaDoCheckInUseChunk(chunk);
    // Grown into the chunk that followed: the whole state is checked once it is whole again.
    if (chunk == oldChunk && size > oldSize && checking(kHeavyChecking))
        qxArenaDoCheckMallocState();
    return memoryOf(chunk);
}

void* qxArenaAllocator::qxArena_memalign(size_t alignment, uint32_t bytes)
{
    if (alignment <= kAlignment)
        return qxArena_malloc(bytes);
    if (checking(kHeavyChecking))
        checkHeap();
    if (alignment < kMinChunk)
        alignment = kMinChunk;
    if (alignment & (alignment - 1))
    {
        size_t power = kMinChunk;
        while (power < alignment)
            power <<= 1;
        alignment = power;
    }
    size_t nb = requestToSize(bytes);
    uint64_t request = uint64_t(nb) + alignment + kMinChunk;
    if (bytes >= kMaxRequest || request >= kMaxRequest)
    {
        errno = ENOMEM;
        return nullptr;
    }
    void* memory = qxArena_malloc(uint32_t(request));
    if (!memory)
        return nullptr;
    char* chunk = chunkOf(memory);
    if (address(memory) % alignment)
    {
        char* aligned = chunkOf(roundUp(static_cast<char*>(memory), alignment));
        if (size_t(aligned - chunk) < kMinChunk)
            aligned += alignment;
        size_t lead = size_t(aligned - chunk);
        size_t rest = chunkSize(chunk) - lead;
        writeFreeHeader(aligned, rest, true);
        writeFreeHeader(chunk, lead, prevInUse(chunk));
        releaseChunk(chunk, lead);
        chunk = aligned;
        if (checking(kLightChecking) && (chunkSize(chunk) < nb || address(memoryOf(chunk)) % alignment))
            QX_ARENA_NOTICE(_messageLevel > 0, "qxArenaMemoryPool: Invalid or corrupted block at 0x%x - %s",
                            low32(chunk), "(E64) Corrupted block.");
    }
    size_t size = chunkSize(chunk);
    writeInUseHeader(chunk, bytes, nb, prevInUse(chunk));
    if (size > nb)
    {
        char* remainder = chunk + nb;
        writeFreeHeader(remainder, size - nb, true);
        releaseChunk(remainder, size - nb);
    }
    if (checking(kLightChecking))
        qxArenaDoCheckInUseChunk(chunk);
    return memoryOf(chunk);
}

void* qxArenaAllocator::qxArena_calloc(uint32_t count, uint32_t size)
{
    if (checking(kHeavyChecking))
        checkHeap();
    uint64_t bytes = uint64_t(count) * size;
    if (bytes >= kMaxRequest)
    {
        errno = ENOMEM;
        return nullptr;
    }
    void* memory = qxArena_malloc(uint32_t(bytes));
    if (!memory)
        return nullptr;
    size_t clear = chunkSize(chunkOf(memory)) - kSlot;
    if (clear / 4 < 3 && checking(kLightChecking) && _messageLevel > 0)
        qxAssertFailed(__FILE__, __LINE__, "nclears >= 3");
    std::memset(memory, 0, clear);
    return memory;
}

void* qxArenaAllocator::independentAlloc(uint32_t count, const uint32_t* sizes, int options, void** chunks)
{
    if (checking(kHeavyChecking))
        checkHeap();
    void** array = chunks;
    size_t arraySize = 0;
    if (!chunks)
    {
        if (count == 0)
            return qxArena_malloc(0);
        arraySize = requestToSize(uint64_t(count) * sizeof(void*));
    }
    else if (count == 0)
    {
        return chunks;
    }
    uint64_t elementSize = 0, contents = 0;
    if (options & 1)
    {
        elementSize = requestToSize(sizes[0]);
        contents = elementSize * count;
    }
    else
    {
        for (uint32_t i = 0; i < count; ++i)
            contents += requestToSize(sizes[i]);
    }
    uint64_t total = contents + arraySize;
    if (total - kSlot >= kMaxRequest)
    {
        errno = ENOMEM;
        return nullptr;
    }
    void* memory = qxArena_malloc(uint32_t(total - kSlot));
    if (!memory)
        return nullptr;
    char* chunk = chunkOf(memory);
    if (isMapped(chunk) && checking(kLightChecking) && _messageLevel > 0)
        qxAssertFailed(__FILE__, __LINE__, "!QX_ARENA_IS_CHUNK_MMAPPED(p)");
    size_t remaining = chunkSize(chunk);
    if (options & 2)
        std::memset(memory, 0, remaining - kSlot - arraySize);
    bool prev = prevInUse(chunk);
    if (!array)
    {
        char* arrayChunk = chunk + contents;
        writeInUseHeader(arrayChunk, uint32_t(count * sizeof(void*)), remaining - size_t(contents), true);
        array = reinterpret_cast<void**>(memoryOf(arrayChunk));
        remaining = size_t(contents);
    }
    for (uint32_t i = 0;; ++i)
    {
        uint32_t bytes = (options & 1) ? sizes[0] : sizes[i];
        size_t size = (options & 1) ? size_t(elementSize) : requestToSize(bytes);
        if (i == count - 1)
            size = remaining;
        writeInUseHeader(chunk, bytes, size, prev);
        array[i] = memoryOf(chunk);
        if (i == count - 1)
            break;
        remaining -= size;
        chunk += size;
        prev = true;
    }
    return array;
}

void** qxArenaAllocator::qxArena_icalloc(uint32_t count, uint32_t size, void** chunks)
{
    return static_cast<void**>(independentAlloc(count, &size, 3, chunks));
}

void** qxArenaAllocator::qxArena_icomalloc(uint32_t count, const uint32_t* sizes, void** chunks)
{
    return static_cast<void**>(independentAlloc(count, sizes, 0, chunks));
}

void* qxArenaAllocator::qxArena_pvalloc(uint32_t bytes)
{
    size_t page = systemMemory()->getPageSize();
    return qxArena_memalign(page, uint32_t(roundUp(size_t(bytes), page)));
}

void* qxArenaAllocator::qxArena_vmalloc(uint32_t bytes)
{
    return qxArena_memalign(systemMemory()->getPageSize(), bytes);
}

int qxArenaAllocator::qxArena_mallopt(int option, int value)
{
    qxArenaMallocConsolidate();
    switch (option)
    {
    case 1:
        if (value < 0 || value > int(kMaxFastRequest))
            return 0;
        _maxFast = uint32_t(value == 0 ? size_t(kSlot) : requestToSize(uint32_t(value))) | (_maxFast & 3u);
        return 1;
    case -1:
        _trimThreshold = uint32_t(value);
        return 1;
    case -2:
        _topPad = uint32_t(value);
        return 1;
    case -3:
        _mmapThreshold = uint32_t(value);
        return 1;
    case -4:
        if (value != 0)
            return 0;
        _nMmapsMax = 0;
        return 1;
    default:
        return 0;
    }
}

qxArenaMallinfo qxArenaAllocator::qxArena_mallinfo()
{
    return qxArenaMallinfo{};
}

void qxArenaAllocator::qxArena_mstats()
{
    std::fprintf(stderr, "max system bytes = %10u\n", 0u);
    std::fprintf(stderr, "system bytes     = %10u\n", 0u);
    std::fprintf(stderr, "in use bytes     = %10u\n", 0u);
}

int qxArenaAllocator::qxArena_mtrim(size_t pad)
{
    qxArenaMallocConsolidate();
    return qxArenaSystemTrim(pad) ? 1 : 0;
}

size_t qxArenaAllocator::qxArena_musable(void* memory)
{
    if (!memory)
        return 0;
    char* chunk = chunkOf(memory);
    if (isMapped(chunk))
        return chunkSize(chunk) - kSlot;
    return isInUse(chunk) ? chunkSize(chunk) - kSlot : 0;
}

// ---- Giving whole arena blocks back

bool qxArenaAllocator::trim()
{
    qxArenaMallocConsolidate();
    if (_blockCount < 0 || _blockCapacity < 0 || _blockCount > _blockCapacity)
    {
        QX_ARENA_NOTICE(_messageLevel > 2, "qxArenaMemoryPool::trim(E76): Arena block list data corrupted.");
        return false;
    }
    bool released = false;
    for (int pair = _blockCount / 2 - 1; pair >= 0; --pair)
    {
        char* start = reinterpret_cast<char*>(_blocks[2 * pair]);
        char* end = reinterpret_cast<char*>(_blocks[2 * pair + 1]);
        if (trimArenaBlock(pair, start, end) != Qon::kSuccess)
            continue;
        std::memmove(_blocks + 2 * pair, _blocks + 2 * pair + 2,
                     size_t(_blockCount - 2 * pair - 2) * sizeof(uintptr_t));
        _blockCount -= 2;
        _blocks[_blockCount] = _blocks[_blockCount + 1] = 0;
        released = true;
    }
    return released;
}

void qxArenaAllocator::trimFreeBlockRange(char* start, char* end)
{
    for (unsigned int i = 1; i < kNumBins; ++i)
    {
        char* b = bin(i);
        for (char* chunk = loadLink(b + 16); chunk != b;)
        {
            char* next = loadLink(chunk + 16);
            if (address(chunk) >= address(start) && address(chunk) < address(end))
            {
                char* back = loadLink(chunk + 24);
                storeLink(next + 24, back);
                storeLink(back + 16, next);
            }
            chunk = next;
        }
    }
    if (_lastRemainder && address(_lastRemainder) >= address(start) && address(_lastRemainder) < address(end))
        _lastRemainder = nullptr;
}

} // namespace Qon::Core
