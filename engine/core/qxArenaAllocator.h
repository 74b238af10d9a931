#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/qxReportHandler.h"
#include "engine/core/qxResult.h"

// Reports a notice of the arena when the condition holds, until the handler answers kNotAgain:
// each site keeps its own flag for the rest of the process.
#define QX_ARENA_NOTICE(condition, ...)                                                                      \
    do                                                                                                       \
    {                                                                                                        \
        static bool silenced_ = false;                                                                       \
        if ((condition) && !silenced_ && ::qxReportNotice(__VA_ARGS__) == 2)                                 \
            silenced_ = true;                                                                                \
    } while (0)

namespace Qon::Core
{

// The binned allocator behind the arena memory pool: boundary-tagged chunks with ten fast bins, an
// unsorted bin, 30 small and 64 sorted large bins with a bin map, a top chunk and a last remainder,
// on the engine's block header.
//
// Chunk geometry on this 64-bit system: a chunk starts at a multiple of 16 and its memory at
// chunk + 16, so every block is 16-aligned whichever header form it carries. The block header sits
// right before the memory: the short form at chunk + 12, the long form at chunk + 4 (the word at
// chunk + 12 tells which). The words before the header are slack; the first of them holds the foot
// of the chunk below while that one is free. Chunk sizes are multiples of 16, at least 32; a free
// chunk keeps its forward and back links at chunk + 16 and chunk + 24. A free piece of 16 bytes
// (too small for links) stays out of the bins until a neighbour merges it; fence posts are
// 16-byte header-only chunks. So an in-use chunk is always exactly the size its request needs.
struct qxArenaBin
{
    uint32_t slot[4];
    char* fd;
    char* bk;
};

struct qxArenaMallinfo
{
    int arena, ordblks, smblks, hblks, hblkhd, usmblks, fsmblks, uordblks, fordblks, keepcost;
};

class qxArenaAllocator
{
public:
    enum : uint32_t
    {
        kNumFastBins = 10,
        kNumBins = 96,
        kBinMapWords = 4,
        kAlignment = 16,
        kMinChunk = 32,
        kSlot = 16,
        kMinLargeSize = 512,
        kAnyChunksBit = 1,
        kFastChunksBit = 2,
        kDefaultFastLimit = 80, // the chunk size of a 64-byte request
        kMaxFastRequest = 80,
        kDefaultThreshold = 262144,
        kConsolidationThreshold = 131072,
        kInitialBlockListWords = 512,
        kMaxRequest = 0xFFFFFFE0u,
        kPageFallback = 4096
    };
    enum CheckLevel
    {
        kNoChecking = 0,
        kLightChecking = 1,
        kModerateChecking = 2,
        kHeavyChecking = 3
    };

    qxArenaAllocator();
    virtual ~qxArenaAllocator();

    // ---- What the allocator asks of its owner (the arena pool overrides these).
    virtual char* arenaAllocate(char* address, size_t length);
    virtual qxResult arenaDeallocate(char* address, size_t length);
    virtual char* arenaTop();
    virtual char* arenaLowestAddress();
    virtual char* arenaHighestAddress();
    virtual void arenaBlockManagement(char* address, long long length);
    // Gives memory back from every pool; true when some pool gave something back.
    virtual bool trimAllPools();

    // ---- The allocator.
    void* qxArena_malloc(uint32_t bytes);
    void qxArena_free(void* memory);
    void* qxArena_realloc(void* memory, uint32_t bytes);
    void* qxArena_memalign(size_t alignment, uint32_t bytes);
    void* qxArena_calloc(uint32_t count, uint32_t size);
    void qxArena_cfree(void* memory) { qxArena_free(memory); }
    void** qxArena_icalloc(uint32_t count, uint32_t size, void** chunks);
    void** qxArena_icomalloc(uint32_t count, const uint32_t* sizes, void** chunks);
    void* qxArena_pvalloc(uint32_t bytes);
    void* qxArena_vmalloc(uint32_t bytes);
    int qxArena_mallopt(int option, int value);
    qxArenaMallinfo qxArena_mallinfo();
    void qxArena_mstats();
    int qxArena_mtrim(size_t pad);
    size_t qxArena_musable(void* memory);

    void qxArenaMallocConsolidate();
    bool qxArenaSystemTrim(size_t pad);
    void qxArenaInitState();

    // Gives back every arena block that holds no live chunk; true when one was given back.
    bool trim();
    qxResult trimArenaBlock(int index, char* start, char* end);
    void trimFreeBlockRange(char* start, char* end);

    // ---- The checks (they report and never change the heap).
    qxResult checkHeap();
    qxResult checkArena();
    qxResult checkArenaBlock(int index, char* start, char* end);
    void qxArenaDoCheckChunk(char* chunk);
    void qxArenaDoCheckFreeChunk(char* chunk);
    void qxArenaDoCheckInUseChunk(char* chunk);
    void qxArenaDoCheckRemallocedChunk(char* chunk, size_t nb);
    void qxArenaDoCheckMallocedChunk(char* chunk, size_t nb);
    void qxArenaDoCheckMallocState();

    // ---- The block list (pairs of start and end addresses of system memory held).
    bool createBlockList();
    void destroyBlockList();

    // ---- Chunk geometry.
    static char* chunkOf(const void* memory) { return (char*)memory - kSlot; }
    static char* memoryOf(char* chunk) { return chunk + kSlot; }
    static uint32_t load32(const char* p)
    {
        uint32_t value;
        std::memcpy(&value, p, sizeof value);
        return value;
    }
    static void store32(char* p, uint32_t value) { std::memcpy(p, &value, sizeof value); }
    static char* loadLink(const char* p)
    {
        char* value;
        std::memcpy(&value, p, sizeof value);
        return value;
    }
    static void storeLink(char* p, char* value) { std::memcpy(p, &value, sizeof value); }
    static bool isLong(const char* chunk) { return load32(chunk + 12) & 0x80000000u; }
    static char* firstWordOf(char* chunk) { return isLong(chunk) ? chunk + 4 : chunk + 12; }
    static uint32_t firstWord(const char* chunk) { return load32(isLong(chunk) ? chunk + 4 : chunk + 12); }
    static uint64_t headerSize(const char* chunk)
    {
        uint32_t last = load32(chunk + 12);
        if (!(last & 0x80000000u))
            return (last >> 4) & 0xFFFFFu;
        return ((load32(chunk + 4) >> 4) & 0xFFFFFu) | (uint64_t(last & 0xFFFu) << 20);
    }
    // (request rounded up to 4) + 4 x padding + the slot before the memory.
    static size_t chunkSize(const char* chunk)
    {
        uint32_t last = load32(chunk + 12);
        if (!(last & 0x80000000u))
            return ((((last >> 4) & 0xFFFFFu) + 3) & ~size_t(3)) + 4 * ((last >> 1) & 7) + 16;
        uint32_t first = load32(chunk + 4);
        uint64_t size = ((first >> 4) & 0xFFFFFu) | (uint64_t(last & 0xFFFu) << 20);
        return size_t((size + 3) & ~uint64_t(3)) + 4 * ((first >> 1) & 7) + 8;
    }
    static bool prevInUse(const char* chunk) { return firstWord(chunk) & 1u; }
    static void setPrevInUse(char* chunk)
    {
        char* word = firstWordOf(chunk);
        store32(word, load32(word) | 1u);
    }
    static void clearPrevInUse(char* chunk)
    {
        char* word = firstWordOf(chunk);
        store32(word, load32(word) & ~1u);
    }
    static bool isMapped(const char* chunk) { return isLong(chunk) && (load32(chunk + 12) & 0x01000000u); }
    static size_t requestToSize(uint64_t bytes)
    {
        size_t size = size_t((bytes + kSlot + kAlignment - 1) & ~uint64_t(kAlignment - 1));
        return size < kMinChunk ? size_t(kMinChunk) : size;
    }
    unsigned int headerPoolIndex(const char* chunk) const;

    // Writes the header of an in-use chunk of the given size for a request, keeping its
    // previous-in-use bit; the header of a free chunk describes the whole chunk.
    void writeInUseHeader(char* chunk, uint32_t bytes, size_t size, bool prevInUse);
    void writeFreeHeader(char* chunk, size_t size, bool prevInUse);

    bool isInitialTop(const char* chunk) const { return chunk == initialTop(); }
    char* initialTop() const { return (char*)&_bins[1]; }
    size_t topSize() const { return isInitialTop(_top) ? 0 : chunkSize(_top); }
    bool isValidChunk(const char* chunk);
    // Whether the bytes lie in memory the arena may read (its range, below the break).
    bool isReadable(const char* at, size_t bytes);
    bool isInUse(const char* chunk) { return prevInUse(chunk + chunkSize(chunk)); }
    size_t fastLimit() const { return _maxFast & ~3u; }
    static unsigned int binIndex(size_t size);
    static unsigned int fastIndex(size_t size) { return unsigned(size >> 4) - 2; }
    char* bin(unsigned int index) const { return (char*)&_bins[index]; }
    bool checking(int level) const { return _heapIntegrityCheckLevel >= level; }

    // ---- The arena state, in record order.
    uint32_t _maxFast = 0;
    char* _fastBins[kNumFastBins] = {};
    char* _top = nullptr;
    char* _lastRemainder = nullptr;
    qxArenaBin _bins[kNumBins] = {};
    uint32_t _binMap[kBinMapWords] = {};
    uint32_t _trimThreshold = 0, _topPad = 0, _mmapThreshold = 0, _nMmaps = 0, _nMmapsMax = 0, _maxNMmaps = 0;
    uint32_t _pageSize = 0;
    uint32_t _properties = 0;
    uintptr_t* _blocks = nullptr;
    int _blockCapacity = 0;
    int _blockCount = 0;
    char* _rawRegion = nullptr;
    uint64_t _mmappedMem = 0, _systemMem = 0, _maxSystemMem = 0, _maxMmappedMem = 0, _maxTotalMem = 0;
    char* _lowest = (char*)~uintptr_t(0);
    char* _highest = nullptr;

    // ---- The owner's settings, kept in step by the owner.
    uint32_t _poolIndex = 0;
    uint32_t _preSize = 0;
    uint64_t _rawSize = 0;
    uint64_t _systemAllocated = 0;
    uint64_t _allocedBytesWithOverhead = 0;
    int _heapIntegrityCheckLevel = kNoChecking;
    int _messageLevel = 1;

private:
    // Hidden: called only inside the library, directly and not through its symbol table.
#define QX_INTERNAL __attribute__((visibility("hidden")))
    QX_INTERNAL void* systemMalloc(size_t nb, uint32_t bytes);
    QX_INTERNAL void* fromTop(size_t nb, uint32_t bytes);
    QX_INTERNAL void* takeChunk(char* chunk, size_t nb, uint32_t bytes, bool smallRequest);
    QX_INTERNAL void linkUnsortedHead(char* chunk);
    QX_INTERNAL void unlinkChunk(char* chunk);
    bool isBinHeader(const char* chunk) const
    {
        return chunk >= bin(0) && chunk < bin(kNumBins) && (chunk - bin(0)) % sizeof(qxArenaBin) == 0;
    }
    // Merges a chunk that is in no bin with its free neighbours (or the top) and places it.
    // Answers the size of the free chunk (or of the top) that it ends in.
    QX_INTERNAL size_t releaseChunk(char* chunk, size_t size);
    // One walk of an arena block for the heap check and for trimming; *live tells whether a chunk
    // in use was met.
    QX_INTERNAL qxResult walkArenaBlock(int index, char* start, char* end, bool trimming, bool* live);
    QX_INTERNAL void* independentAlloc(uint32_t count, const uint32_t* sizes, int options, void** chunks);
    void markBin(unsigned int index)
    {
        _binMap[index >> 5] |= 1u << (index & 31);
    }
#undef QX_INTERNAL
};

} // namespace Qon::Core
