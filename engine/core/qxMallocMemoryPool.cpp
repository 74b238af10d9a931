#include "engine/core/qxMallocMemoryPool.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxEventTracker.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxReportHandler.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxSemaphore.h"
#include "engine/core/qxSystemMemory.h"

namespace Qon::Core
{

namespace
{

// Every block's data starts one 16-byte slot into its system allocation (or a multiple of the
// requested alignment for aligned blocks); the header ends the slot.
constexpr unsigned int kSlot = qxMallocMemoryPool::kDataAlignment;

constexpr unsigned int round4(unsigned int n)
{
    return (n + 3) & ~3u;
}
constexpr unsigned int round16(unsigned int n)
{
    return (n + 15) & ~15u;
}
char* bytes(void* p)
{
    return static_cast<char*>(p);
}

uint16_t load16(const void* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void store16(void* p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}
uint32_t load32(const void* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void store32(void* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// A gang: [total at S+4 or S+12][member 0 link][header] data 0, then for each further member a
// 16-byte slot ending in [link][header] before its data. Every data address is 16-aligned.
unsigned int gangPrefix(unsigned int member, unsigned int headerLength)
{
    return member == 0 ? round16(8 + headerLength) : round16(4 + headerLength);
}

} // namespace

unsigned char qxMallocMemoryPool::_NumPools = 0;
qxMetaEnum* qxMallocMemoryPool::MessageLevel_Meta = nullptr;

static const qxVoidFunction qxMallocMemoryPool_regDependents[] = {&qxEventTracker::dazRegister,
                                                                  &qxSemaphore::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxMallocMemoryPool, qxMemoryPool, &qxMallocMemoryPool::dazRegisterInitialize, nullptr,
                   qxMallocMemoryPool_regDependents)

void qxMallocMemoryPool::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMallocMemoryPool, _allocedBytes, qxUnsignedLongMetaField),
        QX_FIELD(qxMallocMemoryPool, _allocedBytesWithOverhead, qxUnsignedLongMetaField),
        QX_FIELD(qxMallocMemoryPool, _elementSize, qxUnsignedIntMetaField),
        QX_FIELD(qxMallocMemoryPool, _nAllocs, qxIntMetaField),
        QX_FIELD(qxMallocMemoryPool, _nFrees, qxIntMetaField),
        QX_FIELD(qxMallocMemoryPool, _maxSize, qxUnsignedLongMetaField),
        QX_FIELD(qxMallocMemoryPool, _size, qxUnsignedLongMetaField),
        QX_FIELD(qxMallocMemoryPool, _alignment, qxUnsignedShortMetaField),
        QX_FIELD(qxMallocMemoryPool, _eventTracker, qxRawRefMetaField),
        QX_FIELD(qxMallocMemoryPool, _isActive, qxBoolMetaField),
        QX_FIELD(qxMallocMemoryPool, _allocationLock, qxObjectRefMetaField),
        QX_FIELD(qxMallocMemoryPool, _messageLevel, qxEnumMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxUnsignedLongMetaField>(5)->setDefault(~0ull);
    declared.as<qxUnsignedShortMetaField>(7)->setDefault((unsigned short)4);
    declared.as<qxObjectRefMetaField>(10)->_metaObject = qxSemaphore::getClassTypeLazy();
    qxEnumMetaField* level = declared.as<qxEnumMetaField>(11);
    level->setDefault((int)kErrorMessages);
    level->_getMetaEnumFunction = &qxMallocMemoryPool::getMessageLevelMetaEnum;
    declared.complete();
    _Meta->_writeProxy = &qxMemoryPool::getClassMetaSafe;
}

qxMetaEnum* qxMallocMemoryPool::getMessageLevelMetaEnum()
{
    static const char* const names[] = {"kNoMessages", "kErrorMessages", "kWarningMessages",
                                        "kNotifications"};
    static const int values[] = {0, 1, 2, 3};
    return qxMetaEnum::getOrCreate(&MessageLevel_Meta, "MessageLevel", names, values, 4);
}

qxMallocMemoryPool::~qxMallocMemoryPool()
{
    setAutoLockAllocationState(false);
    _eventTracker = nullptr;
}

void qxMallocMemoryPool::bootstrapInit()
{
    _refCount = 1;
    _meta = nullptr;
    _isActive = false;
    _allocationLock = nullptr;
    _allocedBytes = _allocedBytesWithOverhead = 0;
    _elementSize = 0;
    _nAllocs = _nFrees = 0;
    _maxSize = ~0ull;
    _size = 0;
    _alignment = 1;
    _eventTracker = nullptr;
    _messageLevel = kErrorMessages;
    ++_NumPools;
}

void qxMallocMemoryPool::userConstruct()
{
    ++_NumPools;
    addMemoryPool(this);
}

void qxMallocMemoryPool::userDestruct()
{
    --_NumPools;
    removeMemoryPool(this);
    setAutoLockAllocationState(false);
}

void qxMallocMemoryPool::activate()
{
    _allocedBytes = _allocedBytesWithOverhead = 0;
    _nAllocs = _nFrees = 0;
    _size = 0;
    _isActive = true;
}

qxResult qxMallocMemoryPool::setPoolSize(unsigned long long size)
{
    _size = size;
    return Qon::kSuccess;
}
qxResult qxMallocMemoryPool::setMaxSize(unsigned long long size)
{
    _maxSize = size;
    return Qon::kSuccess;
}

// ---- The lock

qxResult qxMallocMemoryPool::setAutoLockAllocationState(bool on)
{
    return switchAutoLock(on, getCurrentMemoryPool());
}

// ---- The system allocator

void* qxMallocMemoryPool::doMalloc(unsigned int size)
{
    return Qon::qxSystemMalloc(size);
}
void qxMallocMemoryPool::doFree(void* memory)
{
    Qon::qxSystemFree(memory);
}
void* qxMallocMemoryPool::doRealloc(void* memory, unsigned int size)
{
    return Qon::qxSystemRealloc(memory, size);
}
unsigned int qxMallocMemoryPool::doGetMallocOverhead(void* memory)
{
    qxSystemMemory* manager = qxSystemMemoryStartup();
    return manager ? manager->getSystemMallocOverhead(memory) : 0;
}

// ---- Accounting

unsigned int qxMallocMemoryPool::overheadSize(const void* data)
{
    const qxMallocMemory* header = qxMallocMemory::fromData(data);
    return round4(header->getSize()) + 4 * header->getPadding() + 4 +
           doGetMallocOverhead(const_cast<qxMallocMemory*>(header));
}

void qxMallocMemoryPool::account(const void* data, bool allocation)
{
    unsigned int size = qxMallocMemory::fromData(data)->getSize();
    unsigned int overhead = overheadSize(data);
    if (allocation)
    {
        _allocedBytes += size;
        _allocedBytesWithOverhead += overhead;
        ++_nAllocs;
    }
    else
    {
        _allocedBytes -= size;
        _allocedBytesWithOverhead -= overhead;
        ++_nFrees;
    }
}

// ---- Allocation

qxMemory* qxMallocMemoryPool::malloc(unsigned int size)
{
    enterAndLock();
    if (_alignment > 4)
    {
        unlock();
        return mallocAligned(size, _alignment);
    }
    if (_allocedBytes + size > _maxSize)
    {
        if (_messageLevel > kWarningMessages)
            qxReportNotice("qxMallocMemoryPool 0x%x - refused request of %d bytes\nPool has already "
                           "allocated %u bytes of "
                           "maximum %u bytes\n",
                           (unsigned int)(uintptr_t)this, (int)size, (unsigned int)_allocedBytes,
                           (unsigned int)_maxSize);
        unlock();
        return nullptr;
    }
    if (size > 0xFFFFFFFFu - kSlot)
    {
        unlock();
        return nullptr;
    }
    char* system = bytes(doMalloc(kSlot + size));
    if (!system)
    {
        if (_messageLevel > kWarningMessages)
            qxReportNotice("qxMallocMemoryPool 0x%x - malloc failed on request of %d bytes\n",
                           (unsigned int)(uintptr_t)this, (int)size);
        unlock();
        return nullptr;
    }
    char* data = system + kSlot;
    unsigned int index = getMemoryPoolIndex(this);
    unsigned int headerLength = qxMallocMemory::needsLongForm(size, index, false, false) ? 12 : 4;
    reinterpret_cast<qxMallocMemory*>(data - headerLength)
        ->setHeader(index, size, kSlot + round4(size), 0, 0, 0, 0);
    account(data, true);
    return unlockAndReturn(reinterpret_cast<qxMemory*>(data));
}

qxMemory* qxMallocMemoryPool::mallocAligned(unsigned int size, unsigned short alignment)
{
    enterAndLock();
    unsigned int a = _alignment > alignment ? _alignment : alignment;
    if (a <= 4)
    {
        unlock();
        return malloc(size);
    }
    if (_allocedBytes + size > _maxSize)
    {
        if (_messageLevel > kWarningMessages)
            qxReportNotice(
                "qxMallocMemoryPool 0x%08x refused allocation request of %d bytes on %d alignment.\nPool has "
                "already allocated %d bytes of maximum %d bytes.\n",
                (unsigned int)(uintptr_t)this, (int)size, (int)a, (int)_allocedBytes, (int)_maxSize);
        unlock();
        return nullptr;
    }
    unsigned int index = getMemoryPoolIndex(this);
    // The header takes the form its own rule gives for this size and pool, so that the word before
    // the data always tells the form; a long header needs 8 bytes more room.
    bool longForm = qxMallocMemory::needsLongForm(size, index, false, false);
    unsigned long long request = (unsigned long long)size + a + (longForm ? 8 : 0);
    unsigned int headerLength = longForm ? 12 : 4;
    char* system = request > 0xFFFFFFFFu ? nullptr : bytes(doMalloc((unsigned int)request));
    if (!system)
    {
        if (_messageLevel > kWarningMessages)
            qxReportNotice("qxMallocMemoryPool 0x%x - mallocAligned failed on request of %d bytes with "
                           "alignment of %d\n",
                           (unsigned int)(uintptr_t)this, (int)size, (int)a);
        unlock();
        return nullptr;
    }
    uintptr_t start = reinterpret_cast<uintptr_t>(system);
    uintptr_t data = (start / a + 1) * a;
    if (data - headerLength < start + 2)
        data += a;
    auto* header = reinterpret_cast<qxMallocMemory*>(data - headerLength);
    header->setAlignmentDistance((unsigned short)(data - headerLength - start));
    header->setHeader(index, size, 0, a, 0, 0, 0);
    account(reinterpret_cast<void*>(data), true);
    return unlockAndReturn(reinterpret_cast<qxMemory*>(data));
}

// ---- Freeing

void qxMallocMemoryPool::free(void* block)
{
    if (!block)
        return;
    enterAndLock();
    const qxMallocMemory* header = qxMallocMemory::fromData(block);
    if (header->isGangMember())
    {
        unlock();
        freeGang(block);
        return;
    }
    if (header->isAligned())
    {
        unlock();
        freeAligned(block);
        return;
    }
    account(block, false);
    doFree(bytes(block) - kSlot);
    unlock();
}

void qxMallocMemoryPool::freeAligned(void* block)
{
    enterAndLock();
    qxMallocMemory* header = qxMallocMemory::fromData(block);
    account(block, false);
    doFree(reinterpret_cast<char*>(header) - header->getAlignmentDistance());
    unlock();
}

void qxMallocMemoryPool::freeGang(void* block)
{
    enterAndLock();
    char* link = bytes(getGangAllocMemoryHeader(block));
    char* first = link - load16(link);
    ++_nFrees;
    uint16_t live = (uint16_t)(load16(first + 2) - 1);
    store16(first + 2, live);
    if (live == 0)
    {
        char* total = first - 4;
        char* system = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(total) & ~uintptr_t(15));
        unsigned int t = load32(total);
        _allocedBytes -= t;
        _allocedBytesWithOverhead -= t + doGetMallocOverhead(system);
        doFree(system);
    }
    unlock();
}

void qxMallocMemoryPool::unsafeFree(void* block)
{
    if (!block)
        return;
    const qxMallocMemory* header = qxMallocMemory::fromData(block);
    if (header->isGangMember())
    {
        freeGang(block);
    }
    else if (header->isAligned())
    {
        freeAligned(block);
    }
    else
    {
        enterAndLock();
        unsigned int size = header->getSize();
        _allocedBytes -= size;
        _allocedBytesWithOverhead -= overheadSize(block);
        doFree(bytes(block) - kSlot);
        unlock();
    }
    enterAndLock();
    ++_nFrees;
    unlock();
}

// ---- Resizing

qxMemory* qxMallocMemoryPool::realloc(void* block, unsigned int size)
{
    enterAndLock();
    if (!block)
    {
        unlock();
        return malloc(size);
    }
    if (_alignment > 4)
    {
        unlock();
        return reallocAligned(block, size, _alignment);
    }
    const qxMallocMemory* old = qxMallocMemory::fromData(block);
    if (old->isAligned() || old->isGangMember())
    {
        unlock();
        return reallocAligned(block, size, 4);
    }
    unsigned int oldSize = old->getSize();
    long long delta = (long long)size - (long long)oldSize;
    if (delta > 0 && _allocedBytes + (unsigned long long)delta > _maxSize)
    {
        unlock();
        return nullptr;
    }
    unsigned int oldOverhead = overheadSize(block);
    if (size > 0xFFFFFFFFu - kSlot)
    {
        unlock();
        return nullptr;
    }
    // The index is taken before the system reallocation: the block may be the registry's own list.
    unsigned int index = getMemoryPoolIndex(this);
    char* system = bytes(doRealloc(bytes(block) - kSlot, kSlot + size));
    if (!system)
    {
        unlock();
        return nullptr;
    }
    char* data = system + kSlot;
    unsigned int headerLength = qxMallocMemory::needsLongForm(size, index, false, false) ? 12 : 4;
    reinterpret_cast<qxMallocMemory*>(data - headerLength)
        ->setHeader(index, size, kSlot + round4(size), 0, 0, 0, 0);
    ++_nAllocs;
    ++_nFrees;
    _allocedBytes += delta;
    _allocedBytesWithOverhead += overheadSize(data);
    _allocedBytesWithOverhead -= oldOverhead;
    return unlockAndReturn(reinterpret_cast<qxMemory*>(data));
}

qxMemory* qxMallocMemoryPool::reallocAligned(void* block, unsigned int size, unsigned short alignment)
{
    qxMemory* fresh = mallocAligned(size, alignment);
    if (!block || !fresh)
        return fresh;
    enterAndLock();
    unsigned int oldSize = qxMallocMemory::fromData(block)->getSize();
    std::memcpy(fresh, block, size < oldSize ? size : oldSize);
    unlock();
    free(block);
    return fresh;
}

// ---- Gangs

qxResult qxMallocMemoryPool::gangAlloc(unsigned short count, const unsigned int* sizes, qxMemory** blocks)
{
    if (_alignment > 4)
        return gangAllocAligned(count, sizes, blocks, nullptr);
    enterAndLock();
    unsigned int index = getMemoryPoolIndex(this);
    unsigned long long total = 0;
    for (unsigned short i = 0; i < count; ++i)
    {
        unsigned int h = qxMallocMemory::needsLongForm(sizes[i], index, false, false) ? 12 : 4;
        total += gangPrefix(i, h) + round16(sizes[i]);
    }
    char* system = nullptr;
    if (count && total <= 0xFFFFFFFFu && _allocedBytes + total <= _maxSize)
        system = bytes(doMalloc((unsigned int)total));
    if (!system)
    {
        for (unsigned short i = 0; i < count; ++i)
            blocks[i] = nullptr;
        unlock();
        return Qon::kFailure;
    }
    _nAllocs += count;
    _allocedBytes += total;
    _allocedBytesWithOverhead += total + doGetMallocOverhead(system);
    char* slot = system;
    char* firstLink = nullptr;
    for (unsigned short i = 0; i < count; ++i)
    {
        unsigned int h = qxMallocMemory::needsLongForm(sizes[i], index, false, false) ? 12 : 4;
        char* data = slot + gangPrefix(i, h);
        char* header = data - h;
        char* link = header - 4;
        if (i == 0)
        {
            firstLink = link;
            store32(link - 4, (uint32_t)total);
            store16(link, 0);
            store16(link + 2, count);
        }
        else
        {
            store16(link, (uint16_t)(link - firstLink));
            store16(link + 2, 0);
        }
        reinterpret_cast<qxMallocMemory*>(header)->setHeader(index, sizes[i], 0, 0, 1, 0, 0);
        blocks[i] = reinterpret_cast<qxMemory*>(data);
        slot = data + round16(sizes[i]);
    }
    unlock();
    return Qon::kSuccess;
}

void qxMallocMemoryPool::gangFree(unsigned short, qxMemory** blocks)
{
    enterAndLock();
    char* first = bytes(getGangAllocMemoryHeader(blocks[0]));
    char* total = first - 4;
    char* system = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(total) & ~uintptr_t(15));
    unsigned int t = load32(total);
    _allocedBytes -= t;
    _allocedBytesWithOverhead -= t + doGetMallocOverhead(system);
    _nFrees += load16(first + 2);
    doFree(system);
    unlock();
}

// ---- Queries

unsigned int qxMallocMemoryPool::getMemorySize(const void* block)
{
    return qxMallocMemory::fromData(block)->getSize();
}

bool qxMallocMemoryPool::contains(const void* block)
{
    return block && qxMallocMemory::fromData(block)->getMemoryPool() == this;
}

void qxMallocMemoryPool::dump(unsigned int, unsigned int, unsigned int, const char* filePath)
{
    if (!writeDumpNotice("qxMallocMemoryPool", filePath) && _messageLevel > kErrorMessages)
        qxReportWarning("qxMallocMemoryPool::dump() Could not open file (%s) for output\n", filePath);
}

} // namespace Qon::Core
