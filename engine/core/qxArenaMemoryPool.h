#pragma once

#include "engine/core/qxMemoryPool.h"

namespace Qon::Core
{

class qxArenaAllocator;
class qxMetaEnum;

// The general-purpose pool: the binned arena allocator on the engine's block header, taking its
// memory from system memory in arena blocks (or from one fixed region). Every allocation,
// reallocation and release runs through memoryOperation, under the pool lock while auto-locking
// is on, with an optional byte budget, head and tail sentinels, fill patterns and heap checks.
//
// Blocks are 16-aligned (the allocator's granularity on this 64-bit system). With sentinels a
// block starts max(alignment, 16) bytes into its chunk's memory; gang members and self-contiguous
// blocks start 16 bytes in.
class qxArenaMemoryPool : public qxLockingMemoryPool
{
    QX_DECLARE_CLASS(qxArenaMemoryPool)
public:
    enum HeapIntegrityCheckLevel
    {
        kNoChecking = 0,
        kLightChecking = 1,
        kModerateChecking = 2,
        kHeavyChecking = 3
    };
    enum MessageLevel
    {
        kNoMessages = 0,
        kErrorMessages = 1,
        kWarningMessages = 2,
        kNotifications = 3
    };
    enum ArenaMemoryPoolFlags
    {
        kSentinels = 1,
        kFillMemory = 2,
        kZeroMemory = 4,
        kAutoLock = 8
    };
    enum : unsigned int
    {
        kFreeOperation = 0xFFFFFFFFu,
        kHeadSentinel = 0xAAAAAAAFu,
        kTailSentinel = 0xBBBBBBBFu,
        kMemberOffset = 16,
        kMemberOverhead = kMemberOffset + 4
    };
    static const unsigned short MinimumAlignment = 16;
    static const unsigned long long MAX_SIZE = ~0ull;

    qxArenaMemoryPool() {}
    ~qxArenaMemoryPool();

    void userAllocateFields(bool atCreation) override;
    void userDeallocateFields() override;
    void userResetFields(bool atCreation) override;
    void userDestruct() override;

    qxResult setRawMemoryForPool(void* memory, unsigned long long size, bool isEngineMemory) override;
    bool usesVorthexRawMemory() override { return _isVorthexMemory; }
    void* getRawMemoryForPool() override { return _rawMemory; }
    bool trim() override;
    void activate() override;
    void reset() override;
    void deactivate() override;
    qxResult setAutoLockAllocationState(bool on) override;
    unsigned long long getPoolSize() override;
    qxResult setMaxSize(unsigned long long size) override;
    qxMemory* mallocAligned(unsigned int size, unsigned short alignment) override;
    qxMemory* callocAligned(unsigned int count, unsigned int size, unsigned short alignment) override;
    qxMemory* reallocAligned(void* block, unsigned int size, unsigned short alignment) override;
    qxResult gangAlloc(unsigned short count, const unsigned int* sizes, qxMemory** blocks) override;
    void gangFree(unsigned short count, qxMemory** blocks) override;
    qxMemory* selfContiguousMalloc(unsigned int size) override;
    void free(void* block) override;
    unsigned int getMemorySize(const void* block) override;
    bool contains(const void* block) override;
    void dump(unsigned int unitSize, unsigned int unitsPerLine, unsigned int addressDigits,
              const char* filePath) override;
    void bootstrapInit() override;
    void bootstrapReset() override;

    // The pool's own operations, in slot order.
    virtual qxResult setPreSize(unsigned int size);
    virtual unsigned int getPreSize() { return _preSize; }
    virtual unsigned long long getSystemAllocatedSize() { return _systemAllocated; }
    virtual qxResult checkHeap();
    virtual void* memoryOperation(void* block, unsigned int size, unsigned short alignment);
    virtual char* arenaAllocate(char* address, size_t length);
    virtual qxResult arenaDeallocate(char* address, size_t length);
    virtual char* arenaTop();
    virtual void setPrivateArenaState();
    virtual char* arenaLowestAddress();
    virtual char* arenaHighestAddress();
    virtual void arenaBlockManagement(char* address, long long length);

    qxArenaAllocator* allocator() const { return static_cast<qxArenaAllocator*>(_arenaState); }

    static qxMetaEnum* getHeapIntegrityCheckLevelMetaEnum();
    static qxMetaEnum* getMessageLevelMetaEnum();
    static qxMetaEnum* getArenaMemoryPoolFlagsMetaEnum();
    static void dazRegisterInitialize();

    static int _NumPools;
    static unsigned int _Leaked;
    static unsigned int _LeakedWithOverhead;
    static int _defaultPoolOptionFlags;
    static int _defaultMessageLevel;
    static int _defaultHeapIntegrityCheckLevel;
    static qxMetaEnum* HeapIntegrityCheckLevel_Meta;
    static qxMetaEnum* MessageLevel_Meta;
    static qxMetaEnum* ArenaMemoryPoolFlags_Meta;

    static inline qxMetaField* k_arenaState = nullptr;
    static inline qxMetaField* k_rawMemory = nullptr;
    static inline qxMetaField* k_isVorthexMemory = nullptr;
    static inline qxMetaField* k_allocedBytes = nullptr;
    static inline qxMetaField* k_allocedBytesWithOverhead = nullptr;
    static inline qxMetaField* k_systemAllocated = nullptr;
    static inline qxMetaField* k_elementSize = nullptr;
    static inline qxMetaField* k_nAllocs = nullptr;
    static inline qxMetaField* k_nFrees = nullptr;
    static inline qxMetaField* k_maxSize = nullptr;
    static inline qxMetaField* k_size = nullptr;
    static inline qxMetaField* k_preSize = nullptr;
    static inline qxMetaField* k_alignment = nullptr;
    static inline qxMetaField* k_eventTracker = nullptr;
    static inline qxMetaField* k_isActive = nullptr;
    static inline qxMetaField* k_allocationLock = nullptr;
    static inline qxMetaField* k_poolIndex = nullptr;
    static inline qxMetaField* k_heapIntegrityCheckLevel = nullptr;
    static inline qxMetaField* k_messageLevel = nullptr;
    static inline qxMetaField* k_poolOptionFlags = nullptr;

    void* _arenaState = nullptr;
    void* _rawMemory;
    bool _isVorthexMemory;
    unsigned long long _systemAllocated;
    unsigned int _preSize;
    unsigned int _poolIndex;
    int _heapIntegrityCheckLevel;
    int _poolOptionFlags;

private:
    // Hidden: called only inside the library, directly and not through its symbol table.
#define QX_INTERNAL __attribute__((visibility("hidden")))
    QX_INTERNAL bool makeState();
    QX_INTERNAL void teardown();
    // The allocator works with the pool's settings of the moment.
    QX_INTERNAL void syncIn();
    QX_INTERNAL void syncOut();
    QX_INTERNAL void* allocateBlock(unsigned int size, unsigned short alignment);
    QX_INTERNAL void* reallocateBlock(void* block, unsigned int size, unsigned short alignment);
    QX_INTERNAL void* releaseBlock(void* block);
    QX_INTERNAL void finishBlock(char* memory, unsigned int size, unsigned int offset);
#undef QX_INTERNAL
};

} // namespace Qon::Core
