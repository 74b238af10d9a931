#pragma once

#include <cstddef>
#include <cstdint>

namespace Qon::Core
{

class qxMemoryPool;

// The six arguments that every tracked allocation carries for the memory event tracker:
// scope flags, group name, annotation, source file, line and the number of call levels to skip.
#define QX_TRACKING_PARAMS                                                                                   \
    unsigned int scopeFlags, const char *group, const char *annotation, const char *file, int line, int depth
#define QX_TRACKING_ARGS scopeFlags, group, annotation, file, line, depth
#define QX_TRACKING_ARGS_DEEPER(n) scopeFlags, group, annotation, file, line, depth + (n)

// A block handed out by a pool: an opaque run of bytes. The static functions allocate from the
// current pool or a named one, and free, resize or measure a block through the pool holding it.
class qxMemory
{
public:
    static qxMemory* qxMalloc(unsigned int size);
    static qxMemory* qxMallocAligned(unsigned int size, unsigned short alignment);
    static qxMemory* qxCalloc(unsigned int count, unsigned int size);
    static qxMemory* qxCallocAligned(unsigned int count, unsigned int size, unsigned short alignment);
    static char* qxStrdup(const char* text);
    static char* qxStrdupAligned(const char* text, unsigned short alignment);

    static qxMemory* qxMalloc(unsigned int size, qxMemoryPool* pool);
    static qxMemory* qxMallocAligned(unsigned int size, unsigned short alignment, qxMemoryPool* pool);
    static qxMemory* qxCalloc(unsigned int count, unsigned int size, qxMemoryPool* pool);
    static qxMemory* qxCallocAligned(unsigned int count, unsigned int size, unsigned short alignment,
                                     qxMemoryPool* pool);
    static char* qxStrdup(const char* text, qxMemoryPool* pool);
    static char* qxStrdupAligned(const char* text, unsigned short alignment, qxMemoryPool* pool);
    static qxMemory* qxRealloc(void* block, unsigned int size, qxMemoryPool* pool);
    static qxMemory* qxReallocAligned(void* block, unsigned int size, unsigned short alignment,
                                      qxMemoryPool* pool);
    static void qxFree(void* block, qxMemoryPool* pool);
    static qxMemory* qxMallocFromPool(unsigned int size, qxMemoryPool* pool);
    static qxMemory* qxMallocAlignedFromPool(unsigned int size, unsigned short alignment, qxMemoryPool* pool);
    static char* qxStrdupFromPool(const char* text, qxMemoryPool* pool);
    static void qxFreeToPool(void* block, qxMemoryPool* pool);

    static qxMemory* qxMallocTracked(unsigned int size, QX_TRACKING_PARAMS);
    static qxMemory* qxMallocAlignedTracked(unsigned int size, unsigned short alignment, QX_TRACKING_PARAMS);
    static qxMemory* qxCallocTracked(unsigned int count, unsigned int size, QX_TRACKING_PARAMS);
    static qxMemory* qxCallocAlignedTracked(unsigned int count, unsigned int size, unsigned short alignment,
                                            QX_TRACKING_PARAMS);
    static char* qxStrdupTracked(const char* text, QX_TRACKING_PARAMS);
    static char* qxStrdupAlignedTracked(const char* text, unsigned short alignment, QX_TRACKING_PARAMS);
    static qxMemory* qxMallocFromPoolTracked(unsigned int size, qxMemoryPool* pool, QX_TRACKING_PARAMS);
    static qxMemory* qxMallocAlignedFromPoolTracked(unsigned int size, unsigned short alignment,
                                                    qxMemoryPool* pool, QX_TRACKING_PARAMS);
    static char* qxStrdupFromPoolTracked(const char* text, qxMemoryPool* pool, QX_TRACKING_PARAMS);
    static void qxFreeToPoolTracked(void* block, qxMemoryPool* pool, QX_TRACKING_PARAMS);

    // Through the pool that contains the block; a null block is ignored (free) or allocated
    // from the current pool (realloc). A block that no active pool holds gives null.
    static void qxFree(void* block);
    static qxMemory* qxRealloc(void* block, unsigned int size);
    static qxMemory* qxReallocAligned(void* block, unsigned int size, unsigned short alignment);
    static void qxFreeTracked(void* block, QX_TRACKING_PARAMS);
    static qxMemory* qxReallocTracked(void* block, unsigned int size, QX_TRACKING_PARAMS);
    static qxMemory* qxReallocAlignedTracked(void* block, unsigned int size, unsigned short alignment,
                                             QX_TRACKING_PARAMS);

    static qxMemory* _instantiate(unsigned int size);
    static qxMemory* _instantiate(unsigned int size, qxMemoryPool* pool);

    // Prints start .. start + length as hexadecimal units, to a file or the engine's standard output.
    static int dump(unsigned int unitSize, unsigned int unitsPerLine, unsigned int addressDigits,
                    const void* start, unsigned long long length, const char* filePath);

    // On an existing block.
    qxMemoryPool* getMemoryPool() const;
    unsigned int getSize() const;
    qxMemory* createCopy() const;
    void release(qxMemoryPool* pool);

    qxMemory* malloc(unsigned int size) const;
    qxMemory* mallocAligned(unsigned int size, unsigned short alignment) const;
    qxMemory* calloc(unsigned int count, unsigned int size) const;
    qxMemory* callocAligned(unsigned int count, unsigned int size, unsigned short alignment) const;
    char* strdup(const char* text) const;
    char* strdupAligned(const char* text, unsigned short alignment) const;
    qxMemory* realloc(void* block, unsigned int size) const;
    qxMemory* reallocAligned(void* block, unsigned int size, unsigned short alignment) const;
    void free(void* block) const;

    qxMemory() = delete;
};

// The block header of the malloc and arena pools, written immediately before the data.
// Short form: one 32-bit word. Long form: three words; the word just before the data has bit 31
// set. First word: 31 long, 30 aligned, 29 gang member, 24-28 pool position (low 5 bits),
// 4-23 size (low 20 bits), 1-3 padding. Third word: 31 set, 25 self-contiguous, 24 mapped,
// 12-23 pool position bits 5-16, 0-11 size bits 20-31.
class qxMallocMemory
{
public:
    enum : uint32_t
    {
        kLongForm = 0x80000000u,
        kAligned = 0x40000000u,
        kGangMember = 0x20000000u,
        kSelfContiguous = 0x02000000u,
        kMapped = 0x01000000u,
        kMaxShortSize = 0xFFFFFu,
        kMaxShortPosition = 31
    };

    // The header that precedes a block's data.
    static qxMallocMemory* fromData(const void* data);
    static bool isLongForm(const void* data);
    static unsigned int headerLength(const void* data) { return isLongForm(data) ? 12 : 4; }

    void* getData() const;
    unsigned int getHeaderLength() const { return (word(0) & kLongForm) ? 12 : 4; }
    unsigned int getSize() const;
    unsigned int getPoolPosition() const;
    unsigned int getPadding() const { return (word(0) >> 1) & 7; }
    bool isAligned() const { return (word(0) & kAligned) != 0; }
    bool isGangMember() const { return (word(0) & kGangMember) != 0; }
    bool isMapped() const { return (word(0) & kLongForm) && (word(2) & kMapped); }
    bool isSelfContiguous() const { return (word(0) & kLongForm) && (word(2) & kSelfContiguous); }
    qxMemoryPool* getMemoryPool() const;
    // For aligned blocks: distance from the system allocation to the header.
    unsigned short getAlignmentDistance() const;
    void setAlignmentDistance(unsigned short distance);

    // Writes the header at this address. A length of 0 means header + size rounded up to 4;
    // a size of all ones with a length describes the block by its length alone.
    void setHeader(qxMemoryPool* pool, unsigned int size, unsigned int length, unsigned int aligned,
                   unsigned int gangMember, unsigned int mapped, unsigned int selfContiguous);
    void setHeader(unsigned int poolIndex, unsigned int size, unsigned int length, unsigned int aligned,
                   unsigned int gangMember, unsigned int mapped, unsigned int selfContiguous);
    // Which form a header for this size, pool index and flags takes.
    static bool needsLongForm(unsigned int size, unsigned int poolIndex, bool mapped, bool selfContiguous);

    uint32_t word(int i) const;
    void setWord(int i, uint32_t value);

    qxMallocMemory() = delete;
};

// The gang link of a gang member: two 16-bit halves just before its header (or before the
// 16-bit alignment distance of an aligned member).
void* getGangAllocMemoryHeader(const void* block);
void* getArenaGangAllocMemoryHeader(const void* block);

} // namespace Qon::Core
