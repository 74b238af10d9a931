/*
 * Holds the behaviour that allocators share and the registry that finds them. A tracked operation
 * runs its plain counterpart and sends an event through recordMemoryEvent and qxRecordEvent to the
 * pool's tracker, if there is one. The registry is two lists, split by usesRawMemory(); a pool
 * joins one when constructed, leaves it when destroyed, and is found again by an index made from
 * its slot. The lists live in the core's bootstrap pool, so initBootstrap must run before pools
 * can be listed, and exitBootstrap deletes the lists before it resets that pool.
 */
#include "engine/core/qxMemoryPool.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/core/qxArenaMemoryPool.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxEventTracker.h"
#include "engine/core/qxFile.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRegionMemoryPool.h"
#include "engine/core/qxSemaphore.h"
#include "engine/core/qxSmartPointer.h"

namespace Qon::Core
{

unsigned int qxMemoryPool::_EventTrackerScopeFlags = 0xFFFFFFFFu;
qxInternalMemoryPoolList* qxMemoryPool::_RawMemMemoryPoolList = nullptr;
qxInternalMemoryPoolList* qxMemoryPool::_NoRawMemMemoryPoolList = nullptr;
qxMemoryPool* qxMemoryPool::_NonTrackedMemoryPool = nullptr;
qxMemoryPool* qxMemoryPool::_CurrentMemoryPool = nullptr;
qxMemoryPool* qxMemoryPool::_DefaultMemoryPool = nullptr;

QX_IMPLEMENT_BOOTSTRAP_ABSTRACT_CLASS(qxMemoryPool, qxObject, &qxMemoryPool::dazRegisterInitialize, nullptr,
                                      nullptr)

// Creating a pool through the abstract class gives an arena pool.
void qxMemoryPool::dazRegisterInitialize()
{
    _Meta->_abstractProxy = &qxArenaMemoryPool::getClassMetaSafe;
}

// ---- Pools live on the process heap

void* qxMemoryPool::allocateInstanceMemory(size_t size, size_t prefix, qxMemoryPool*)
{
    // Size 200 with prefix 16 takes 216 bytes and returns the address 16 bytes in. A failed malloc
    // stays null, since null plus prefix would look like a valid pointer.
    char* block = static_cast<char*>(std::malloc(size + prefix));
    return block ? block + prefix : nullptr;
}

// Steps back over the prefix to the address malloc returned, so prefix must equal the value given
// to allocateInstanceMemory.
void qxMemoryPool::freeInstanceMemory(void* object, size_t prefix)
{
    if (object)
        std::free(static_cast<char*>(object) - prefix);
}

// ---- Hooks

void qxMemoryPool::userConstruct()
{
    // Registration calls usesRawMemory(), which is pure virtual in this class, so it belongs in
    // this hook and not in the constructor, where the derived kind does not exist yet.
    addMemoryPool(this);
}
void qxMemoryPool::userDestruct()
{
    removeMemoryPool(this);
}

// ---- Base behaviour

bool qxMemoryPool::trim()
{
    return false;
}

// Passes over cleared slots and inactive pools. A success does not end the loop, so the remaining
// active pools still get their trim() call.
static bool trimList(qxInternalMemoryPoolList* list)
{
    bool any = false;
    if (!list)
        return false;
    for (int i = list->_count - 1; i >= 0; --i)
    {
        qxMemoryPool* pool = list->_data[i];
        if (pool && pool->isActive() && pool->trim())
            any = true;
    }
    return any;
}

bool qxMemoryPool::trimAll()
{
    // Both calls are made before the results are combined; writing them directly around || would
    // skip the second list whenever the first one released something.
    bool raw = trimList(_RawMemMemoryPoolList);
    bool unraw = trimList(_NoRawMemMemoryPoolList);
    return raw || unraw;
}

qxResult qxMemoryPool::setAutoLockAllocationState(bool)
{
    return Qon::kFailure;
}

char* qxMemoryPool::strdup(const char* text)
{
    size_t n = std::strlen(text);
    // malloc is the pool's own virtual method here, not the C library's, so the copy must go back
    // through this pool's free(). The extra byte holds the terminator: "pool" takes 5 bytes.
    char* copy = reinterpret_cast<char*>(malloc((unsigned int)(n + 1)));
    std::memcpy(copy, text, n + 1);
    return copy;
}

char* qxMemoryPool::strdupAligned(const char* text, unsigned short alignment)
{
    size_t n = std::strlen(text);
    char* copy = reinterpret_cast<char*>(mallocAligned((unsigned int)(n + 1), alignment));
    std::memcpy(copy, text, n + 1);
    return copy;
}

qxMemory* qxMemoryPool::selfContiguousMalloc(unsigned int size)
{
    return malloc(size);
}

qxEventTracker* qxMemoryPool::getEventTracker()
{
    return nullptr;
}
void qxMemoryPool::setEventTracker(qxEventTracker*) {}
void qxMemoryPool::bootstrapInit() {}
void qxMemoryPool::bootstrapReset() {}

// ---- Tracked operations

void qxMemoryPool::qxRecordEvent(const qxMemoryEventRecord& record, unsigned int scopeFlags, int depth)
{
    // Scope flags of 0 bypass the filter. Otherwise one shared bit is enough: with a mask of 0x3,
    // flags 0x6 pass because of bit 0x2, while 0x4 is dropped.
    if (scopeFlags != 0 && (scopeFlags & _EventTrackerScopeFlags) == 0)
        return;
    qxEventTracker* tracker = getEventTracker();
    if (!tracker)
        return;
    int type = record.type == qxMemoryEventRecord::kMemoryAllocation ? qxEventTracker::kMemoryAllocation
                                                                     : qxEventTracker::kMemoryDeallocation;
    qxEventData event(type, record.block, record.size, record.alignment, record.group, nullptr, nullptr,
                      record.annotation, record.file, record.line);
    tracker->recordEvent(event, depth == -1 ? -1 : depth + 1);
}

void qxMemoryPool::recordMemoryEvent(int type, const void* block, unsigned int size, unsigned int alignment,
                                     QX_TRACKING_PARAMS)
{
    qxMemoryEventRecord record{};
    record.type = type;
    record.block = block;
    record.size = size;
    record.alignment = alignment;
    record.group = group;
    record.annotation = annotation;
    record.file = file;
    record.line = line;
    qxRecordEvent(record, scopeFlags, depth + 1);
}

// A null block, meaning a failed allocation, leaves no event. The block argument is expanded
// twice, so pass a variable and not a call.
#define QX_RECORD_ALLOCATION(block, size, alignment)                                                         \
    if (block)                                                                                               \
    recordMemoryEvent(qxMemoryEventRecord::kMemoryAllocation, block, size, alignment, QX_TRACKING_ARGS)

qxMemory* qxMemoryPool::allocElementTracked(QX_TRACKING_PARAMS)
{
    qxMemory* block = allocElement();
    QX_RECORD_ALLOCATION(block, getMemorySize(block), getAlignment());
    return block;
}

qxMemory* qxMemoryPool::mallocTracked(unsigned int size, QX_TRACKING_PARAMS)
{
    qxMemory* block = malloc(size);
    QX_RECORD_ALLOCATION(block, size, getAlignment());
    return block;
}

qxMemory* qxMemoryPool::mallocAlignedTracked(unsigned int size, unsigned short alignment, QX_TRACKING_PARAMS)
{
    qxMemory* block = mallocAligned(size, alignment);
    QX_RECORD_ALLOCATION(block, size, alignment);
    return block;
}

qxMemory* qxMemoryPool::callocTracked(unsigned int count, unsigned int size, QX_TRACKING_PARAMS)
{
    qxMemory* block = calloc(count, size);
    QX_RECORD_ALLOCATION(block, count * size, getAlignment());
    return block;
}

qxMemory* qxMemoryPool::callocAlignedTracked(unsigned int count, unsigned int size, unsigned short alignment,
                                             QX_TRACKING_PARAMS)
{
    qxMemory* block = callocAligned(count, size, alignment);
    QX_RECORD_ALLOCATION(block, count * size, alignment);
    return block;
}

qxMemory* qxMemoryPool::reallocTracked(void* block, unsigned int size, QX_TRACKING_PARAMS)
{
    // The old block is reported first, because its size can no longer be asked for after
    // realloc(). A successful resize therefore appears as a deallocation followed by an
    // allocation.
    if (block)
        recordMemoryEvent(qxMemoryEventRecord::kMemoryDeallocation, block, getMemorySize(block),
                          getAlignment(), QX_TRACKING_ARGS);
    qxMemory* result = realloc(block, size);
    QX_RECORD_ALLOCATION(result, size, getAlignment());
    return result;
}

qxMemory* qxMemoryPool::reallocAlignedTracked(void* block, unsigned int size, unsigned short alignment,
                                              QX_TRACKING_PARAMS)
{
    if (block)
        recordMemoryEvent(qxMemoryEventRecord::kMemoryDeallocation, block, getMemorySize(block), 0,
                          QX_TRACKING_ARGS);
    qxMemory* result = reallocAligned(block, size, alignment);
    QX_RECORD_ALLOCATION(result, size, alignment);
    return result;
}

char* qxMemoryPool::strdupTracked(const char* text, QX_TRACKING_PARAMS)
{
    char* copy = strdup(text);
    QX_RECORD_ALLOCATION(copy, (unsigned int)std::strlen(text) + 1, getAlignment());
    return copy;
}

char* qxMemoryPool::strdupAlignedTracked(const char* text, unsigned short alignment, QX_TRACKING_PARAMS)
{
    char* copy = strdupAligned(text, alignment);
    QX_RECORD_ALLOCATION(copy, (unsigned int)std::strlen(text) + 1, alignment);
    return copy;
}

static unsigned int sumOf(unsigned short count, const unsigned int* sizes)
{
    unsigned int sum = 0;
    for (unsigned short i = 0; i < count; ++i)
        sum += sizes[i];
    return sum;
}

// A gang is reported as one event: the address of its first block and the sum of the requested
// sizes, so 16, 32 and 8 give 56.
qxResult qxMemoryPool::gangAllocTracked(unsigned short count, const unsigned int* sizes, qxMemory** blocks,
                                        QX_TRACKING_PARAMS)
{
    qxResult result = gangAlloc(count, sizes, blocks);
    if (count && sizes && blocks && result == Qon::kSuccess)
        recordMemoryEvent(qxMemoryEventRecord::kMemoryAllocation, blocks[0], sumOf(count, sizes),
                          getAlignment(), QX_TRACKING_ARGS);
    return result;
}

qxResult qxMemoryPool::gangAllocAlignedTracked(unsigned short count, const unsigned int* sizes,
                                               qxMemory** blocks, const unsigned short* alignments,
                                               QX_TRACKING_PARAMS)
{
    qxResult result = gangAllocAligned(count, sizes, blocks, alignments);
    if (count && sizes && blocks && result == Qon::kSuccess)
        recordMemoryEvent(qxMemoryEventRecord::kMemoryAllocation, blocks[0], sumOf(count, sizes), 0,
                          QX_TRACKING_ARGS);
    return result;
}

void qxMemoryPool::gangFreeTracked(unsigned short count, qxMemory** blocks, QX_TRACKING_PARAMS)
{
    if (count && blocks)
    {
        // Sizes must be read while the blocks are still allocated, hence before gangFree(). Null
        // entries add nothing.
        unsigned int sum = 0;
        for (unsigned short i = 0; i < count; ++i)
            if (blocks[i])
                sum += getMemorySize(blocks[i]);
        recordMemoryEvent(qxMemoryEventRecord::kMemoryDeallocation, blocks[0], sum, 0, QX_TRACKING_ARGS);
    }
    gangFree(count, blocks);
}

qxMemory* qxMemoryPool::selfContiguousMallocTracked(unsigned int size, QX_TRACKING_PARAMS)
{
    qxMemory* block = selfContiguousMalloc(size);
    QX_RECORD_ALLOCATION(block, size, getAlignment());
    return block;
}

void qxMemoryPool::freeTracked(void* block, QX_TRACKING_PARAMS)
{
    // The size is recorded as 0, so the address is what ties this event to its allocation. It goes
    // out before free(), since afterwards another thread could receive the same address and report
    // it first.
    if (block)
        recordMemoryEvent(qxMemoryEventRecord::kMemoryDeallocation, block, 0, 0, QX_TRACKING_ARGS);
    free(block);
}

// ---- What the kinds share

qxResult qxMemoryPoolKind::setElementSize(unsigned int size)
{
    _elementSize = size;
    return Qon::kSuccess;
}

qxMemory* qxMemoryPoolKind::callocAligned(unsigned int count, unsigned int size, unsigned short alignment)
{
    unsigned int total = count * size;
    qxMemory* block = mallocAligned(total, alignment);
    if (block)
        std::memset(block, 0, total);
    return block;
}

qxResult qxLockingMemoryPool::setAlignment(unsigned short alignment)
{
    _alignment = alignment;
    return Qon::kSuccess;
}

void qxLockingMemoryPool::lock()
{
    if (_allocationLock)
        _allocationLock->obtainResource(true);
}

void qxLockingMemoryPool::unlock()
{
    if (_allocationLock)
        _allocationLock->releaseResource();
}

qxResult qxLockingMemoryPool::switchAutoLock(bool on, qxMemoryPool* holder)
{
    if (on)
    {
        if (_allocationLock)
            return Qon::kSuccess;
        qxSmartPointer<qxSemaphore> semaphore;
        semaphore.adopt(qxSemaphore::_instantiateFromPool(holder));
        // A lock that cannot be obtained would guard nothing.
        if (!semaphore || semaphore->activate() != Qon::kSuccess)
            return Qon::kFailure;
        _allocationLock = semaphore.get();
        // The field needs a reference of its own: the smart pointer drops the creation reference
        // at the end of this scope, and without ref() the lock would be destroyed there.
        _allocationLock->ref();
        return Qon::kSuccess;
    }
    qxSemaphore* semaphore = _allocationLock;
    _allocationLock = nullptr;
    if (semaphore)
    {
        semaphore->obtainResource(true);
        semaphore->deactivate();
        semaphore->release();
    }
    return Qon::kSuccess;
}

bool qxLockingMemoryPool::writeDumpNotice(const char* className, const char* filePath)
{
    if (!filePath)
    {
        char line[128];
        // puts() adds the newline. The fixed text takes 40 characters, which leaves 87 for the
        // class name; snprintf cuts off a longer one.
        std::snprintf(line, sizeof line, "The method dump() has no meaning for an %s", className);
        std::puts(line);
        return true;
    }
    qxSmartPointer<qxFile> file;
    file.adopt(qxFile::_instantiateFromPool(getMemoryPool()));
    if (!file || !file->fopen(filePath, "w"))
        return false;
    file->fprintf("The method dump() has no meaning for an %s\n", className);
    file->fclose();
    return true;
}

// Refused while the pool is active, because blocks already handed out lie in the old region and
// contains() would stop recognising them.
qxResult qxRegionMemoryPool::setRawMemoryForPool(void* memory, unsigned long long size, bool isEngineMemory)
{
    if (_isActive)
        return Qon::kFailure;
    _rawMemory = memory;
    _totalSize = size;
    _isVorthexMemory = isEngineMemory;
    return Qon::kSuccess;
}

qxResult qxRegionMemoryPool::setPoolSize(unsigned long long size)
{
    if (_isActive)
        return Qon::kFailure;
    _totalSize = size;
    return Qon::kSuccess;
}

qxResult qxRegionMemoryPool::setAlignment(unsigned short alignment)
{
    _alignment = alignment;
    return Qon::kSuccess;
}

bool qxRegionMemoryPool::contains(const void* block)
{
    uintptr_t start = reinterpret_cast<uintptr_t>(_rawMemory), at = reinterpret_cast<uintptr_t>(block);
    // Comparing the offset avoids computing start + size, which could wrap. With start 0x1000 and
    // size 0x100, address 0x10FF is inside and 0x1100 is not.
    return _rawMemory && at >= start && at - start < _totalSize;
}

void qxRegionMemoryPool::dumpRegion(unsigned int unitSize, unsigned int unitsPerLine,
                                    unsigned int addressDigits, unsigned long long length,
                                    const char* filePath)
{
    if (_rawMemory && length)
        qxMemory::dump(unitSize, unitsPerLine, addressDigits, _rawMemory, length, filePath);
}

// ---- Tagging events

qxTagMemoryTrackingScope::qxTagMemoryTrackingScope(const char* tag, qxMemoryPool* pool)
    : _pool(pool), _hadTracker(false)
{
    qxEventTracker* tracker = pool ? pool->getEventTracker() : nullptr;
    if (!tracker)
        return;
    _hadTracker = true;
    _savedTag = tracker->_eventTag;
    tracker->setEventTag(tag);
}

qxTagMemoryTrackingScope::~qxTagMemoryTrackingScope()
{
    if (!_hadTracker)
        return;
    // The tracker is asked for again, since it may have been detached meanwhile. The pool is held
    // without a reference, so it must outlive the scope.
    if (qxEventTracker* tracker = _pool->getEventTracker())
        tracker->setEventTag(_savedTag.c_str());
}

// ---- The registry

static qxMemoryPool* bootstrapPool()
{
    return DazCore ? DazCore->_bootstrapMemoryPool : nullptr;
}

void* qxInternalMemoryPoolList::operator new(size_t size)
{
    return bootstrapPool()->malloc((unsigned int)size);
}
void qxInternalMemoryPoolList::operator delete(void* memory)
{
    bootstrapPool()->free(memory);
}

qxInternalMemoryPoolList::qxInternalMemoryPoolList() : _data(nullptr), _count(0), _capacity(4)
{
    // calloc leaves the slots null, the mark of a free slot. If it fails, a capacity of 0 makes
    // the first append() try to allocate again.
    _data = reinterpret_cast<qxMemoryPool**>(bootstrapPool()->calloc(4, sizeof(qxMemoryPool*)));
    if (!_data)
        _capacity = 0;
}

qxInternalMemoryPoolList::~qxInternalMemoryPoolList()
{
    if (_data)
        bootstrapPool()->free(_data);
}

int qxInternalMemoryPoolList::append(qxMemoryPool* pool)
{
    if (_count >= _capacity)
    {
        // Growing allocates in the first pool, whose bookkeeping looks pools up in this very
        // list: the new array is complete before the old one is given back.
        int capacity = _capacity + 4;
        auto* grown = reinterpret_cast<qxMemoryPool**>(
            bootstrapPool()->calloc((unsigned int)capacity, (unsigned int)sizeof(qxMemoryPool*)));
        // On failure the list stays as it was and the pool is not listed; the caller can tell
        // because the returned count has not gone up.
        if (!grown)
            return _count;
        if (_count)
            std::memcpy(grown, _data, (size_t)_count * sizeof(qxMemoryPool*));
        qxMemoryPool** old = _data;
        _data = grown;
        _capacity = capacity;
        if (old)
            bootstrapPool()->free(old);
    }
    _data[_count++] = pool;
    return _count;
}

int qxInternalMemoryPoolList::find(qxMemoryPool* pool) const
{
    for (int i = 0; i < _count; ++i)
        if (_data[i] == pool)
            return i;
    return -1;
}

// usesRawMemory() must give the same answer for a pool's whole life, or removal would search the
// wrong list and leave a dangling pointer behind.
static qxInternalMemoryPoolList* listFor(qxMemoryPool* pool)
{
    return pool->usesRawMemory() ? qxMemoryPool::_RawMemMemoryPoolList
                                 : qxMemoryPool::_NoRawMemMemoryPoolList;
}

void qxMemoryPool::initBootstrap(qxMemoryPool* pool)
{
    // The pool has to work before the lists are made, since the lists and their arrays are
    // allocated from the bootstrap pool.
    pool->bootstrapInit();
    pool->activate();
    _NoRawMemMemoryPoolList = new qxInternalMemoryPoolList();
    // Appended by hand, because addMemoryPool() passes over a pool constructed before the lists
    // exist. Slot 0 of this list gives index 0, the value set on the next line.
    _NoRawMemMemoryPoolList->append(pool);
    pool->setMemoryPoolIndex(0);
    _RawMemMemoryPoolList = new qxInternalMemoryPoolList();
    _DefaultMemoryPool = _CurrentMemoryPool = pool;
}

void qxMemoryPool::exitBootstrap(qxMemoryPool* pool)
{
    delete _NoRawMemMemoryPoolList;
    delete _RawMemMemoryPoolList;
    _NoRawMemMemoryPoolList = nullptr;
    _RawMemMemoryPoolList = nullptr;
    pool->bootstrapReset();
}

void qxMemoryPool::addMemoryPool(qxMemoryPool* pool)
{
    qxInternalMemoryPoolList* list = listFor(pool);
    if (!list)
        return;
    // A cleared slot is reused before the list grows: in [A, null, C] the newcomer takes slot 1,
    // and A and C keep theirs.
    for (int i = 0; i < list->_count; ++i)
        if (!list->_data[i])
        {
            list->_data[i] = pool;
            return;
        }
    list->append(pool);
}

void qxMemoryPool::removeMemoryPool(qxMemoryPool* pool)
{
    qxInternalMemoryPoolList* list = listFor(pool);
    if (!list)
        return;
    int slot = list->find(pool);
    // The slot is cleared, not closed up: moving later pools down would change their indices, and
    // objects that recorded an index would lead to the wrong pool.
    if (slot >= 0)
        list->_data[slot] = nullptr;
}

unsigned int qxMemoryPool::getMemoryPoolIndex(qxMemoryPool* pool)
{
    if (!DazCore || !DazCore->_bootstrapDone)
        return 0;
    if (pool->usesRawMemory())
    {
        int slot = _RawMemMemoryPoolList ? _RawMemMemoryPoolList->find(pool) : -1;
        // Slot 3 gives 7 here and 6 in the other list, so the lowest bit tells the lists apart.
        // The not-found values, -1 and -2, keep the same parity.
        return slot < 0 ? (unsigned int)-1 : 2u * (unsigned int)slot + 1;
    }
    int slot = _NoRawMemMemoryPoolList ? _NoRawMemMemoryPoolList->find(pool) : -1;
    return slot < 0 ? (unsigned int)-2 : 2u * (unsigned int)slot;
}

// Reverses the mapping: 7 leads to slot 3 of the raw list. The index must be that of an existing
// slot; a removed pool's slot gives null.
qxMemoryPool* qxMemoryPool::getMemoryPoolByIndex(unsigned int index)
{
    qxInternalMemoryPoolList* list = (index & 1) ? _RawMemMemoryPoolList : _NoRawMemMemoryPoolList;
    return list ? list->_data[index / 2] : nullptr;
}

static qxMemoryPool* findContaining(qxInternalMemoryPoolList* list, const void* block)
{
    if (!list)
        return nullptr;
    for (int i = list->_count - 1; i >= 0; --i)
    {
        qxMemoryPool* pool = list->_data[i];
        if (pool && pool->isActive() && pool->contains(block))
            return pool;
    }
    return nullptr;
}

qxMemoryPool* qxMemoryPool::getContainingMemoryPool(const void* block)
{
    // Region pools are asked first: a region may itself be a block of another pool, and then the
    // pool managing the region wins.
    qxMemoryPool* pool = findContaining(_RawMemMemoryPoolList, block);
    return pool ? pool : findContaining(_NoRawMemMemoryPoolList, block);
}

static unsigned long long sumAllocated(bool withOverhead)
{
    unsigned long long sum = 0;
    for (qxInternalMemoryPoolList* list :
         {qxMemoryPool::_NoRawMemMemoryPoolList, qxMemoryPool::_RawMemMemoryPoolList})
    {
        if (!list)
            continue;
        for (int i = 0; i < list->_count; ++i)
        {
            qxMemoryPool* pool = list->_data[i];
            // Pools that report engine-supplied memory are left out, since a region taken from
            // another listed pool already counts in that pool's total.
            if (!pool || pool->usesVorthexRawMemory())
                continue;
            sum += withOverhead ? pool->getTotalAllocatedSizeWithOverhead() : pool->getTotalAllocatedSize();
        }
    }
    return sum;
}

unsigned long long qxMemoryPool::getSystemAllocatedSize()
{
    return sumAllocated(false);
}
unsigned long long qxMemoryPool::getSystemAllocatedSizeWithOverhead()
{
    return sumAllocated(true);
}

void qxMemoryPool::setNonTrackedMemoryPool(qxMemoryPool* pool)
{
    // The new pool's reference is taken over without a ref(), and the replaced one is released.
    // Setting the same pool again must not release it, as it stays in use.
    if (_NonTrackedMemoryPool && _NonTrackedMemoryPool != pool)
        _NonTrackedMemoryPool->release();
    _NonTrackedMemoryPool = pool;
}

} // namespace Qon::Core

const char* qxSetDefaultMemoryPoolClassName(const char* className)
{
    Qon::Core::qxDazCore::_defaultMemoryPoolClassName = className;
    return className;
}
