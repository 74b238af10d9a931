#pragma once

#include <cstddef>

#include "engine/core/qxMemory.h"
#include "engine/core/qxObject.h"
#include "engine/core/qxResult.h"
#include "engine/core/qxStringRef.h"

namespace Qon::Core
{

class qxEventTracker;
class qxInternalMemoryPoolList;
class qxSemaphore;

// What a tracked operation tells the memory event tracker.
struct qxMemoryEventRecord
{
    enum Type
    {
        kMemoryAllocation = 0,
        kMemoryDeallocation = 1
    };
    int type;
    const void* block;
    unsigned int size;
    unsigned int alignment;
    const char* group;
    const char* annotation;
    const char* file;
    int line;
};

// The abstract allocator that every pool kind implements. Pools are engine objects; each listed
// pool has a pool index: 2 x its slot in the list of pools without a fixed region, or 2 x slot + 1
// in the list of pools that manage a fixed region. Every object records the index of the pool
// holding its block in the top byte of its reference word.
class qxMemoryPool : public qxObject
{
    QX_DECLARE_CLASS(qxMemoryPool)
public:
    qxMemoryPool() {}

    void userConstruct() override;
    void userDestruct() override;

    virtual qxResult setRawMemoryForPool(void* memory, unsigned long long size, bool isEngineMemory) = 0;
    virtual bool usesVorthexRawMemory() = 0;
    virtual void* getRawMemoryForPool() = 0;
    virtual bool trim();
    virtual bool trimAll();
    virtual bool usesRawMemory() = 0;
    virtual void activate() = 0;
    virtual void reset() = 0;
    virtual void deactivate() = 0;
    virtual bool isActive() = 0;
    virtual qxResult setAutoLockAllocationState(bool on);
    virtual qxResult setPoolSize(unsigned long long size) = 0;
    virtual unsigned long long getPoolSize() = 0;
    virtual qxResult setAlignment(unsigned short alignment) = 0;
    virtual unsigned short getAlignment() = 0;
    virtual qxResult setElementSize(unsigned int size) = 0;
    virtual unsigned int getElementSize() = 0;
    virtual qxResult setMaxSize(unsigned long long size) = 0;
    virtual unsigned long long getMaxSize() = 0;
    virtual unsigned long long getTotalFreeSize() = 0;
    virtual unsigned long long getTotalAllocatedSize() = 0;
    virtual unsigned long long getTotalAllocatedSizeWithOverhead() = 0;
    virtual unsigned long long getLargestAvailableAllocationSize() = 0;
    virtual qxMemory* allocElement() = 0;
    virtual qxMemory* malloc(unsigned int size) = 0;
    virtual qxMemory* mallocAligned(unsigned int size, unsigned short alignment) = 0;
    virtual qxMemory* calloc(unsigned int count, unsigned int size) = 0;
    virtual qxMemory* callocAligned(unsigned int count, unsigned int size, unsigned short alignment) = 0;
    virtual qxMemory* realloc(void* block, unsigned int size) = 0;
    virtual qxMemory* reallocAligned(void* block, unsigned int size, unsigned short alignment) = 0;
    virtual char* strdup(const char* text);
    virtual char* strdupAligned(const char* text, unsigned short alignment);
    virtual qxResult gangAlloc(unsigned short count, const unsigned int* sizes, qxMemory** blocks) = 0;
    virtual qxResult gangAllocAligned(unsigned short count, const unsigned int* sizes, qxMemory** blocks,
                                      const unsigned short* alignments) = 0;
    virtual void gangFree(unsigned short count, qxMemory** blocks) = 0;
    virtual qxMemory* selfContiguousMalloc(unsigned int size);
    virtual void free(void* block) = 0;
    virtual void qxRecordEvent(const qxMemoryEventRecord& record, unsigned int scopeFlags, int depth);
    virtual qxMemory* allocElementTracked(QX_TRACKING_PARAMS);
    virtual qxMemory* mallocTracked(unsigned int size, QX_TRACKING_PARAMS);
    virtual qxMemory* mallocAlignedTracked(unsigned int size, unsigned short alignment, QX_TRACKING_PARAMS);
    virtual qxMemory* callocTracked(unsigned int count, unsigned int size, QX_TRACKING_PARAMS);
    virtual qxMemory* callocAlignedTracked(unsigned int count, unsigned int size, unsigned short alignment,
                                           QX_TRACKING_PARAMS);
    virtual qxMemory* reallocTracked(void* block, unsigned int size, QX_TRACKING_PARAMS);
    virtual qxMemory* reallocAlignedTracked(void* block, unsigned int size, unsigned short alignment,
                                            QX_TRACKING_PARAMS);
    virtual char* strdupTracked(const char* text, QX_TRACKING_PARAMS);
    virtual char* strdupAlignedTracked(const char* text, unsigned short alignment, QX_TRACKING_PARAMS);
    virtual qxResult gangAllocTracked(unsigned short count, const unsigned int* sizes, qxMemory** blocks,
                                      QX_TRACKING_PARAMS);
    virtual qxResult gangAllocAlignedTracked(unsigned short count, const unsigned int* sizes,
                                             qxMemory** blocks, const unsigned short* alignments,
                                             QX_TRACKING_PARAMS);
    virtual void gangFreeTracked(unsigned short count, qxMemory** blocks, QX_TRACKING_PARAMS);
    virtual qxMemory* selfContiguousMallocTracked(unsigned int size, QX_TRACKING_PARAMS);
    virtual void freeTracked(void* block, QX_TRACKING_PARAMS);
    virtual bool implementsGetMemorySize() = 0;
    virtual unsigned int getMemorySize(const void* block) = 0;
    virtual bool contains(const void* block) = 0;
    virtual void dump(unsigned int unitSize, unsigned int unitsPerLine, unsigned int addressDigits,
                      const char* filePath) = 0;
    virtual qxEventTracker* getEventTracker();
    virtual void setEventTracker(qxEventTracker* tracker);
    virtual void bootstrapInit();
    virtual void bootstrapReset();

    static void dazRegisterInitialize();

    // The pool registry.
    static void initBootstrap(qxMemoryPool* pool);
    static void exitBootstrap(qxMemoryPool* pool);
    static void addMemoryPool(qxMemoryPool* pool);
    static void removeMemoryPool(qxMemoryPool* pool);
    static unsigned int getMemoryPoolIndex(qxMemoryPool* pool);
    static qxMemoryPool* getMemoryPoolByIndex(unsigned int index);
    static qxMemoryPool* getContainingMemoryPool(const void* block);
    static unsigned long long getSystemAllocatedSize();
    static unsigned long long getSystemAllocatedSizeWithOverhead();
    static void setNonTrackedMemoryPool(qxMemoryPool* pool);
    static qxMemoryPool* getNonTrackedMemoryPool() { return _NonTrackedMemoryPool; }
    static void setEventTrackerScopeFlags(unsigned int flags) { _EventTrackerScopeFlags = flags; }
    static unsigned int getEventTrackerScopeFlags() { return _EventTrackerScopeFlags; }
    static qxMemoryPool* getCurrentMemoryPool() { return _CurrentMemoryPool; }
    static qxMemoryPool* getDefaultMemoryPool() { return _DefaultMemoryPool; }

    // Pools are not created from pools: their instances and their registration's probe
    // instances come from the process heap.
    static void* allocateInstanceMemory(size_t size, size_t prefix, qxMemoryPool* pool);
    static void freeInstanceMemory(void* object, size_t prefix);

    static unsigned int _EventTrackerScopeFlags;
    static qxInternalMemoryPoolList* _RawMemMemoryPoolList;
    static qxInternalMemoryPoolList* _NoRawMemMemoryPoolList;
    static qxMemoryPool* _NonTrackedMemoryPool;
    static qxMemoryPool* _CurrentMemoryPool;
    static qxMemoryPool* _DefaultMemoryPool;

protected:
    // Reports one event of a tracked operation (filtered by scope flags, then the pool's tracker).
    void recordMemoryEvent(int type, const void* block, unsigned int size, unsigned int alignment,
                           QX_TRACKING_PARAMS);
};

// What the pool kinds share: the activity flag, the element size behind allocElement, the event
// tracker of the tracked operations, and the answers of a pool that manages no region of its own
// and allocates by its aligned forms. Not an engine class: each kind registers under qxMemoryPool.
class qxMemoryPoolKind : public qxMemoryPool
{
public:
    qxResult setRawMemoryForPool(void*, unsigned long long, bool) override { return Qon::kFailure; }
    bool usesVorthexRawMemory() override { return false; }
    void* getRawMemoryForPool() override { return nullptr; }
    bool usesRawMemory() override { return false; }
    void reset() override {}
    void deactivate() override { _isActive = false; }
    bool isActive() override { return _isActive; }
    qxResult setPoolSize(unsigned long long) override { return Qon::kFailure; }
    qxResult setElementSize(unsigned int size) override;
    unsigned int getElementSize() override { return _elementSize; }
    qxResult setMaxSize(unsigned long long) override { return Qon::kFailure; }
    qxMemory* allocElement() override { return malloc(_elementSize); }
    qxMemory* malloc(unsigned int size) override { return mallocAligned(size, getAlignment()); }
    qxMemory* calloc(unsigned int count, unsigned int size) override
    {
        return callocAligned(count, size, getAlignment());
    }
    qxMemory* callocAligned(unsigned int count, unsigned int size, unsigned short alignment) override;
    qxMemory* realloc(void* block, unsigned int size) override
    {
        return reallocAligned(block, size, getAlignment());
    }
    qxResult gangAllocAligned(unsigned short, const unsigned int*, qxMemory**, const unsigned short*) override
    {
        return Qon::kFailure;
    }
    bool implementsGetMemorySize() override { return true; }
    qxEventTracker* getEventTracker() override { return _eventTracker; }
    void setEventTracker(qxEventTracker* tracker) override { _eventTracker = tracker; }

    bool _isActive = false;
    unsigned int _elementSize = 0;
    qxEventTracker* _eventTracker = nullptr;
};

// The pools that put a header in front of every block (malloc and arena): byte counts against a
// budget, and a lock, an engine semaphore, while auto-locking is on. The semaphore counts and is not
// re-entrant, so an operation never calls another locking operation while it holds the lock.
class qxLockingMemoryPool : public qxMemoryPoolKind
{
public:
    qxResult setAlignment(unsigned short alignment) override;
    unsigned short getAlignment() override { return _alignment; }
    unsigned long long getMaxSize() override { return _maxSize; }
    unsigned long long getTotalFreeSize() override { return _maxSize - _allocedBytesWithOverhead; }
    unsigned long long getTotalAllocatedSize() override { return _allocedBytes; }
    unsigned long long getTotalAllocatedSizeWithOverhead() override { return _allocedBytesWithOverhead; }
    unsigned long long getLargestAvailableAllocationSize() override
    {
        return _maxSize - _allocedBytesWithOverhead;
    }

    void enterAndLock() { lock(); }
    void lock();
    void unlock();
    template <class T> T* unlockAndReturn(T* block)
    {
        unlock();
        return block;
    }

    qxSemaphore* _allocationLock = nullptr; // present only while auto-locking is on
    unsigned long long _allocedBytes = 0;
    unsigned long long _allocedBytesWithOverhead = 0;
    int _nAllocs = 0;
    int _nFrees = 0;
    unsigned long long _maxSize = ~0ull;
    unsigned long long _size = 0;
    unsigned short _alignment = 1;
    int _messageLevel = 1;

protected:
    // On: a semaphore made in the holder pool becomes the lock (nothing when there is one).
    // Off: waits for the operation in progress, then drops the lock.
    qxResult switchAutoLock(bool on, qxMemoryPool* holder);
    // The dump of a pool whose blocks mean nothing as bytes: the line about it goes to a file made
    // in the pool that holds this pool object, or to standard output; false when the file cannot
    // be opened. It reads nothing of the pool, so it takes no lock: the holding pool may be this
    // very pool, whose lock is not re-entrant.
    bool writeDumpNotice(const char* className, const char* filePath);
};

// The growable array of pool pointers behind the registry; a slot may be null (a removed pool).
// It lives in the core's first pool.
class qxInternalMemoryPoolList
{
public:
    qxInternalMemoryPoolList();
    ~qxInternalMemoryPoolList();
    int append(qxMemoryPool* pool);
    int find(qxMemoryPool* pool) const;

    static void* operator new(size_t size);
    static void operator delete(void* memory);

    qxMemoryPool** _data;
    int _count;
    int _capacity;
};

// Scope helpers of the memory tracker.
class qxDetachAllocationsScope
{
public:
    explicit qxDetachAllocationsScope(qxMemoryPool* pool) : _pool(pool) {}
    qxMemoryPool* _pool;
};

// Tags the events of a pool's tracker for as long as it lives, then gives the previous tag back.
class qxTagMemoryTrackingScope
{
public:
    qxTagMemoryTrackingScope(const char* tag, qxMemoryPool* pool);
    ~qxTagMemoryTrackingScope();
    qxTagMemoryTrackingScope(const qxTagMemoryTrackingScope&) = delete;
    qxTagMemoryTrackingScope& operator=(const qxTagMemoryTrackingScope&) = delete;

    qxMemoryPool* _pool;
    bool _hadTracker;
    qxStringRef _savedTag;
};

} // namespace Qon::Core

// Names the class of the engine's first pool; the pointer is kept, not a copy.
const char* qxSetDefaultMemoryPoolClassName(const char* className);
