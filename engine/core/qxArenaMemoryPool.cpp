/*
 * Runs a memory pool on the arena allocator and puts sentinels, fill bytes, a size limit and byte
 * counts around its chunks. Allocation, reallocation and release meet in memoryOperation, which
 * locks, copies the pool's settings into the allocator state, calls one of three helpers and
 * copies the totals back. Gangs pack several blocks into one allocated block, while
 * self-contiguous blocks come straight from system memory; the release path tells them apart by
 * header flags. The allocator asks for memory through the pool's virtual methods, which lead back
 * to its own base versions.
 */
#include "engine/core/qxArenaMemoryPool.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/qxArenaAllocator.h"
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

using Arena = qxArenaAllocator;

inline unsigned int low32(const void* p)
{
    return unsigned(reinterpret_cast<uintptr_t>(p));
}
inline uint32_t load32(const char* p)
{
    return Arena::load32(p);
}
inline void store32(char* p, uint32_t v)
{
    Arena::store32(p, v);
}
inline uint16_t load16(const char* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void store16(char* p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}
// Rounds up to a multiple of 4, so 13 becomes 16 and 16 stays 16. The 64-bit type keeps a request
// near 4 GiB from wrapping.
inline uint64_t round4(uint64_t n)
{
    return (n + 3) & ~uint64_t(3);
}
// The mask works when the second argument is a power of two: 20 rounded to 16 gives 32.
inline size_t roundUp(size_t n, size_t to)
{
    return (n + to - 1) & ~(to - 1);
}

// The block header just before a block's memory.
bool longHeader(const char* memory)
{
    // The word right before the memory exists in both header forms, and its top bit tells which
    // one is there. It must be read first, because the long form has its first word 8 bytes lower.
    return load32(memory - 4) & 0x80000000u;
}
uint32_t firstWord(const char* memory)
{
    return longHeader(memory) ? load32(memory - 12) : load32(memory - 4);
}
// The first word holds the low 20 bits of the request and the last word of a long header holds 12
// more. A request of 0x123456 is stored as 0x23456 and 0x1, and is put together again here.
uint32_t requestOf(const char* memory)
{
    uint32_t first = firstWord(memory);
    uint32_t size = (first >> 4) & 0xFFFFFu;
    return longHeader(memory) ? size | ((load32(memory - 4) & 0xFFFu) << 20) : size;
}
// Headers store half the pool index, which works because pool indices are even. Five bits are in
// the first word and 12 more in the long form: index 70 is stored as 35, split into 3 and 1, and
// read back as (3 + 32) * 2 = 70.
unsigned int poolIndexOf(const char* memory)
{
    unsigned int position = (firstWord(memory) >> 24) & 31u;
    if (longHeader(memory))
        position |= ((load32(memory - 4) >> 12) & 0xFFFu) << 5;
    return position * 2;
}
bool isGangMember(const char* memory)
{
    return firstWord(memory) & 0x20000000u;
}
// The flag exists in the long form alone, so the form is tested first; in a short header that bit
// belongs to the pool position.
bool isSelfContiguous(const char* memory)
{
    return longHeader(memory) && (load32(memory - 4) & 0x02000000u);
}

// Writes a header for a gang member or a self-contiguous block: the long form when asked for or
// needed, with the padding that makes the allocator's chunk size of a self-contiguous block right.
void writeBlockHeader(char* memory, unsigned int poolIndex, uint32_t request, bool gang, bool selfContiguous,
                      size_t chunkSize)
{
    uint32_t position = poolIndex >> 1;
    uint32_t flags = gang ? 0x20000000u : 0;
    // The short form has 20 bits for the request and 5 for half the pool index, hence the limits
    // 0xFFFFF and 64. A self-contiguous block takes the long form whatever its size, because its
    // flag has no place in the short one.
    if (!selfContiguous && request <= 0xFFFFFu && poolIndex < 64)
    {
        store32(memory - 4, flags | ((position & 31u) << 24) | (request << 4));
        return;
    }
    // The padding counts the 4-byte words that chunkSize() must add to reach the real size. A
    // request of 100 in a 128-byte chunk gives (128 - 8 - 100) / 4 = 5, and reading it back gives
    // 100 + 20 + 8 = 128.
    uint32_t padding = selfContiguous ? uint32_t((chunkSize - 8 - round4(request)) >> 2) : 2;
    store32(memory - 12, 0x80000000u | flags | ((position & 31u) << 24) | ((request & 0xFFFFFu) << 4) |
                             (padding << 1) | (selfContiguous ? 1u : 0u));
    store32(memory - 8, 0);
    store32(memory - 4, 0x80000000u | (selfContiguous ? 0x02000000u : 0) |
                            (((position >> 5) & 0xFFFu) << 12) | ((request >> 20) & 0xFFFu));
}

qxSystemMemory* systemMemory()
{
    return qxSystemMemoryStartup();
}

} // namespace

// The allocator inside a pool: what it asks of its owner goes through the pool's own operations,
// which a subclass may replace.
class qxArenaPoolAllocator : public qxArenaAllocator
{
public:
    // The pool owns this object and destroys it in teardown, so the plain back pointer stays valid
    // for as long as the allocator lives.
    explicit qxArenaPoolAllocator(qxArenaMemoryPool* pool) : _pool(pool) {}
    char* arenaAllocate(char* address, size_t length) override
    {
        // The call goes through the pool's virtual method so that a subclass can supply the
        // memory. The pool's own version names the base class explicitly when it calls the
        // allocator; an ordinary virtual call there would come back here without end.
        return _pool->arenaAllocate(address, length);
    }
    qxResult arenaDeallocate(char* address, size_t length) override
    {
        return _pool->arenaDeallocate(address, length);
    }
    char* arenaTop() override { return _pool->arenaTop(); }
    char* arenaLowestAddress() override { return _pool->arenaLowestAddress(); }
    char* arenaHighestAddress() override { return _pool->arenaHighestAddress(); }
    void arenaBlockManagement(char* address, long long length) override
    {
        _pool->arenaBlockManagement(address, length);
    }
    bool trimAllPools() override { return _pool->trimAll(); }

    qxArenaMemoryPool* _pool;
};

int qxArenaMemoryPool::_NumPools = 0;
// The two leak totals add up over all pools torn down in the process and are kept in 32 bits.
unsigned int qxArenaMemoryPool::_Leaked = 0;
unsigned int qxArenaMemoryPool::_LeakedWithOverhead = 0;
int qxArenaMemoryPool::_defaultPoolOptionFlags = kZeroMemory | kAutoLock;
int qxArenaMemoryPool::_defaultMessageLevel = kErrorMessages;
int qxArenaMemoryPool::_defaultHeapIntegrityCheckLevel = kNoChecking;
qxMetaEnum* qxArenaMemoryPool::HeapIntegrityCheckLevel_Meta = nullptr;
qxMetaEnum* qxArenaMemoryPool::MessageLevel_Meta = nullptr;
qxMetaEnum* qxArenaMemoryPool::ArenaMemoryPoolFlags_Meta = nullptr;

// The null entry ends the list of classes that this one depends on.
static const qxVoidFunction qxArenaMemoryPool_regDependents[] = {&qxEventTracker::dazRegister,
                                                                 &qxSemaphore::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxArenaMemoryPool, qxMemoryPool, &qxArenaMemoryPool::dazRegisterInitialize, nullptr,
                   qxArenaMemoryPool_regDependents)

void qxArenaMemoryPool::dazRegisterInitialize()
{
    // The positions in this table matter: the code below picks fields by index, such as 9 for
    // _maxSize and 15 for _allocationLock. A field added or moved in the middle means changing
    // those indices as well.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxArenaMemoryPool, _arenaState, qxRawRefMetaField),
        QX_FIELD(qxArenaMemoryPool, _rawMemory, qxRawRefMetaField),
        QX_FIELD(qxArenaMemoryPool, _isVorthexMemory, qxBoolMetaField),
        QX_FIELD(qxArenaMemoryPool, _allocedBytes, qxUnsignedLongMetaField),
        QX_FIELD(qxArenaMemoryPool, _allocedBytesWithOverhead, qxUnsignedLongMetaField),
        QX_FIELD(qxArenaMemoryPool, _systemAllocated, qxUnsignedLongMetaField),
        QX_FIELD(qxArenaMemoryPool, _elementSize, qxUnsignedIntMetaField),
        QX_FIELD(qxArenaMemoryPool, _nAllocs, qxIntMetaField),
        QX_FIELD(qxArenaMemoryPool, _nFrees, qxIntMetaField),
        QX_FIELD(qxArenaMemoryPool, _maxSize, qxUnsignedLongMetaField),
        QX_FIELD(qxArenaMemoryPool, _size, qxUnsignedLongMetaField),
        QX_FIELD(qxArenaMemoryPool, _preSize, qxUnsignedIntMetaField),
        QX_FIELD(qxArenaMemoryPool, _alignment, qxUnsignedShortMetaField),
        QX_FIELD(qxArenaMemoryPool, _eventTracker, qxRawRefMetaField),
        QX_FIELD(qxArenaMemoryPool, _isActive, qxBoolMetaField),
        QX_FIELD(qxArenaMemoryPool, _allocationLock, qxObjectRefMetaField),
        QX_FIELD(qxArenaMemoryPool, _poolIndex, qxUnsignedIntMetaField),
        QX_FIELD(qxArenaMemoryPool, _heapIntegrityCheckLevel, qxEnumMetaField),
        QX_FIELD(qxArenaMemoryPool, _messageLevel, qxEnumMetaField),
        QX_FIELD(qxArenaMemoryPool, _poolOptionFlags, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The state is made by userAllocateFields before the fields are reset: no reset may drop it.
    declared.as<qxRawRefMetaField>(0)->_construct = true;
    declared.as<qxUnsignedLongMetaField>(9)->setDefault(MAX_SIZE);
    declared.as<qxUnsignedShortMetaField>(12)->setDefault((unsigned short)8);
    declared.as<qxObjectRefMetaField>(15)->_metaObject = qxSemaphore::getClassTypeLazy();
    qxEnumMetaField* check = declared.as<qxEnumMetaField>(17);
    check->setDefault(_defaultHeapIntegrityCheckLevel);
    check->_getMetaEnumFunction = &qxArenaMemoryPool::getHeapIntegrityCheckLevelMetaEnum;
    qxEnumMetaField* level = declared.as<qxEnumMetaField>(18);
    level->setDefault(_defaultMessageLevel);
    level->_getMetaEnumFunction = &qxArenaMemoryPool::getMessageLevelMetaEnum;
    declared.complete();
    _Meta->_writeProxy = &qxMemoryPool::getClassMetaSafe;
}

qxMetaEnum* qxArenaMemoryPool::getHeapIntegrityCheckLevelMetaEnum()
{
    // Names and values pair up by position, and the count passed at the end must match both
    // arrays.
    static const char* const names[] = {"kNoChecking", "kLightChecking", "kModerateChecking",
                                        "kHeavyChecking"};
    static const int values[] = {0, 1, 2, 3};
    return qxMetaEnum::getOrCreate(&HeapIntegrityCheckLevel_Meta, "HeapIntegrityCheckLevel", names, values,
                                   4);
}

qxMetaEnum* qxArenaMemoryPool::getMessageLevelMetaEnum()
{
    static const char* const names[] = {"kNoMessages", "kErrorMessages", "kWarningMessages",
                                        "kNotifications"};
    static const int values[] = {0, 1, 2, 3};
    return qxMetaEnum::getOrCreate(&MessageLevel_Meta, "MessageLevel", names, values, 4);
}

qxMetaEnum* qxArenaMemoryPool::getArenaMemoryPoolFlagsMetaEnum()
{
    static const char* const names[] = {"kSentinels", "kFillMemory", "kZeroMemory", "kAutoLock"};
    // These are bit values, so they can be combined, unlike the consecutive levels of the two
    // enums above.
    static const int values[] = {1, 2, 4, 8};
    return qxMetaEnum::getOrCreate(&ArenaMemoryPoolFlags_Meta, "ArenaMemoryPoolFlags", names, values, 4);
}

qxArenaMemoryPool::~qxArenaMemoryPool()
{
    setAutoLockAllocationState(false);
}

// ---- Life

bool qxArenaMemoryPool::makeState()
{
    // The state lives in zeroed system memory and is built in place, since the pool cannot serve
    // memory before it has a state. Placement new also means that teardown must run the destructor
    // by hand before it frees the memory.
    void* memory = systemMemory()->systemCalloc(1, sizeof(qxArenaPoolAllocator));
    if (!memory)
        return false;
    auto* state = ::new (memory) qxArenaPoolAllocator(this);
    _arenaState = state;
    ++_NumPools;
    // A failed block list is reported, yet the answer is still true: it tells that the state
    // exists, not that the list does.
    if (!state->createBlockList())
        qxReportError("Unable to allocate memory for arena state.");
    return true;
}

void qxArenaMemoryPool::userAllocateFields(bool)
{
    // Clearing the pointer first means that a failed makeState leaves null, which the pool's
    // operations test before they use the allocator.
    _arenaState = nullptr;
    makeState();
}

void qxArenaMemoryPool::userResetFields(bool)
{
    _poolOptionFlags = _defaultPoolOptionFlags;
}

void qxArenaMemoryPool::userDeallocateFields()
{
    teardown();
}

void qxArenaMemoryPool::userDestruct()
{
    qxMemoryPool::userDestruct();
    setAutoLockAllocationState(false);
}

// Sets the fields by hand for a pool that does without the reflection defaults: there is no meta
// object, and the alignment starts at 1 instead of 8. Auto lock is masked out of the default
// flags.
void qxArenaMemoryPool::bootstrapInit()
{
    _refCount = 1;
    _meta = nullptr;
    _arenaState = nullptr;
    _isActive = false;
    _allocationLock = nullptr;
    _rawMemory = nullptr;
    _isVorthexMemory = false;
    _allocedBytes = _allocedBytesWithOverhead = _systemAllocated = 0;
    _elementSize = 0;
    _nAllocs = _nFrees = 0;
    _maxSize = MAX_SIZE;
    _size = 0;
    _preSize = 0;
    _alignment = 1;
    _eventTracker = nullptr;
    _poolIndex = 0;
    _heapIntegrityCheckLevel = kNoChecking;
    _messageLevel = kErrorMessages;
    _poolOptionFlags = _defaultPoolOptionFlags & ~kAutoLock;
    if (!makeState())
        qxReportError("Unable to allocate memory for arena state.");
}

void qxArenaMemoryPool::bootstrapReset()
{
    teardown();
}

// Ends the life of the state. A second call finds the pointer null and does nothing, so
// userDeallocateFields and bootstrapReset may both reach it.
void qxArenaMemoryPool::teardown()
{
    if (!_arenaState)
        return;
    syncIn();
    allocator()->qxArenaMallocConsolidate();
    if (_allocedBytes)
        QX_ARENA_NOTICE(
            _messageLevel > 2,
            "qxArenaMemoryPool[%d](E84) being reset with outstanding memory blocks of %d bytes.\n",
            int(_poolIndex), int(_allocedBytes));
    else if (_nAllocs != _nFrees)
        QX_ARENA_NOTICE(_messageLevel > 2,
                        "qxArenaMemoryPool[%d](E85) being reset with %d allocations and %d frees.\n",
                        int(_poolIndex), _nAllocs, _nFrees);
    // Whatever is still counted as allocated at this point goes into the leak totals. This must
    // happen before the state is destroyed and applies whether or not the notice was shown.
    _Leaked += unsigned(_allocedBytes);
    _LeakedWithOverhead += unsigned(_allocedBytesWithOverhead);
    // trim() works through _arenaState, so it has to run before the pointer is cleared. The
    // pointer is cleared before the destructor runs, so that the pool no longer offers a state
    // that is being destroyed.
    trim();
    qxArenaAllocator* state = allocator();
    _arenaState = nullptr;
    state->~qxArenaAllocator();
    systemMemory()->systemFree(state);
    --_NumPools;
}

// The allocator keeps its own copies of the pool's settings, and this refreshes them. It must run
// before the allocator is used, or a changed check level or message level would not take effect.
void qxArenaMemoryPool::syncIn()
{
    qxArenaAllocator* state = allocator();
    // The index is stable while the pool is listed: the registry is searched only when the slot
    // the pool knows no longer holds it. A pool that has left the registry (it is being torn
    // down) keeps the index it had.
    const qxInternalMemoryPoolList* list = _NoRawMemMemoryPoolList;
    // A registry slot is half the pool index: index 6 means slot 3. An odd index or one past the
    // end cannot be right, and the order of the tests keeps the array from being read out of
    // range.
    if (!list || _poolIndex % 2 || int(_poolIndex / 2) >= list->_count || list->_data[_poolIndex / 2] != this)
    {
        unsigned int index = getMemoryPoolIndex(this);
        // The two highest values are not taken as an index, so the pool keeps the one it had.
        if (index < 0xFFFFFFFEu)
            _poolIndex = index;
    }
    state->_poolIndex = _poolIndex;
    state->_preSize = _preSize;
    state->_heapIntegrityCheckLevel = _heapIntegrityCheckLevel;
    state->_messageLevel = _messageLevel;
    state->_allocedBytesWithOverhead = _allocedBytesWithOverhead;
}

void qxArenaMemoryPool::syncOut()
{
    // The counterpart of syncIn, run after the allocator has worked. _size is refreshed only when
    // it is not zero, so a pool without a raw region keeps its 0, which setMaxSize reads as having
    // no fixed size.
    qxArenaAllocator* state = allocator();
    _systemAllocated = state->_systemAllocated;
    if (_size)
        _size = state->_rawSize;
}

// ---- Settings

void qxArenaMemoryPool::activate()
{
    // The counts start from zero here even if blocks are still out. Releasing such a block later
    // subtracts more than was counted, which is one reason why the release path limits its
    // subtractions.
    _allocedBytes = _allocedBytesWithOverhead = 0;
    _nAllocs = _nFrees = 0;
    _isActive = true;
    if (_poolOptionFlags & kAutoLock)
        setAutoLockAllocationState(true);
}

void qxArenaMemoryPool::deactivate()
{
    // The flag is cleared first; from then on setRawMemoryForPool accepts a new region.
    _isActive = false;
    reset();
}

void qxArenaMemoryPool::reset()
{
    // Merges and trims free memory but does not release blocks that are in use, and it leaves the
    // byte and call counts alone.
    if (!_arenaState)
        return;
    syncIn();
    allocator()->qxArenaMallocConsolidate();
    allocator()->qxArenaSystemTrim(0);
    syncOut();
}

bool qxArenaMemoryPool::trim()
{
    if (!_arenaState)
        return false;
    syncIn();
    bool released = allocator()->trim();
    syncOut();
    return released;
}

qxResult qxArenaMemoryPool::setAutoLockAllocationState(bool on)
{
    switchAutoLock(on, getDefaultMemoryPool());
    return Qon::kSuccess;
}

qxResult qxArenaMemoryPool::setRawMemoryForPool(void* memory, unsigned long long size, bool isEngineMemory)
{
    // A region can be set only while the pool is inactive and has a state, so the memory is not
    // exchanged under running allocations.
    if (_isActive || !_arenaState)
        return Qon::kFailure;
    _rawMemory = memory;
    // The size is rounded down to a multiple of 4, so 1003 bytes become 1000 and the end stays
    // inside the caller's region.
    _size = size & ~3ull;
    _isVorthexMemory = isEngineMemory;
    qxArenaAllocator* state = allocator();
    state->_rawRegion = static_cast<char*>(memory);
    state->_rawSize = _size;
    // The whole region counts as system memory from the start, so getPoolSize reports it before
    // the first allocation.
    state->_systemMem = state->_maxSystemMem = state->_maxTotalMem = _size;
    return Qon::kSuccess;
}

unsigned long long qxArenaMemoryPool::getPoolSize()
{
    return _arenaState ? allocator()->_maxTotalMem : 0;
}

qxResult qxArenaMemoryPool::setPreSize(unsigned int size)
{
    _preSize = size;
    return Qon::kSuccess;
}

qxResult qxArenaMemoryPool::setMaxSize(unsigned long long size)
{
    // With a fixed region, a limit above its size is refused. Otherwise a limit may be set below
    // what is already allocated: existing blocks stay, and further requests are refused.
    if (_size && size > _size)
        return Qon::kFailure;
    _maxSize = size;
    return Qon::kSuccess;
}

// ---- What the allocator asks of the pool

char* qxArenaMemoryPool::arenaAllocate(char* address, size_t length)
{
    // The qualified name picks the base version and skips virtual dispatch, which would lead back
    // to this method.
    char* result = allocator()->qxArenaAllocator::arenaAllocate(address, length);
    // The total is copied at once, so it is up to date even while the surrounding operation has
    // not yet reached syncOut.
    _systemAllocated = allocator()->_systemAllocated;
    return result;
}

qxResult qxArenaMemoryPool::arenaDeallocate(char* address, size_t length)
{
    qxResult result = allocator()->qxArenaAllocator::arenaDeallocate(address, length);
    _systemAllocated = allocator()->_systemAllocated;
    return result;
}

char* qxArenaMemoryPool::arenaTop()
{
    return allocator()->qxArenaAllocator::arenaTop();
}
void qxArenaMemoryPool::setPrivateArenaState() {}
char* qxArenaMemoryPool::arenaLowestAddress()
{
    return allocator()->qxArenaAllocator::arenaLowestAddress();
}
char* qxArenaMemoryPool::arenaHighestAddress()
{
    return allocator()->qxArenaAllocator::arenaHighestAddress();
}

void qxArenaMemoryPool::arenaBlockManagement(char* address, long long length)
{
    allocator()->qxArenaAllocator::arenaBlockManagement(address, length);
}

qxResult qxArenaMemoryPool::checkHeap()
{
    if (!_arenaState)
        return Qon::kSuccess;
    // The check level and message level are read from the allocator's copies, so they are
    // refreshed before the check.
    syncIn();
    return allocator()->checkHeap();
}

// ---- The single path of every allocation, reallocation and release

qxMemory* qxArenaMemoryPool::mallocAligned(unsigned int size, unsigned short alignment)
{
    return static_cast<qxMemory*>(memoryOperation(nullptr, size, alignment));
}

qxMemory* qxArenaMemoryPool::callocAligned(unsigned int count, unsigned int size, unsigned short alignment)
{
    // The product is formed in 64 bits: 65536 times 65536 gives 0x100000000 and is refused, where
    // 32 bits would have wrapped to 0.
    unsigned long long bytes = (unsigned long long)count * size;
    if (bytes >= 0xFFFFFFFFull)
        return nullptr; // a product that does not fit is refused, not wrapped
    void* block = memoryOperation(nullptr, (unsigned int)bytes, alignment);
    // The block is cleared here unless allocateBlock has already done so. With both fill and zero
    // set, the fill pattern wins there, so this case still needs clearing.
    if (block && bytes && ((_poolOptionFlags & kFillMemory) || !(_poolOptionFlags & kZeroMemory)))
        std::memset(block, 0, (size_t)bytes);
    return static_cast<qxMemory*>(block);
}

qxMemory* qxArenaMemoryPool::reallocAligned(void* block, unsigned int size, unsigned short alignment)
{
    return static_cast<qxMemory*>(memoryOperation(block, size, alignment));
}

void qxArenaMemoryPool::free(void* block)
{
    // A release travels the same path as an allocation, marked by the special size kFreeOperation;
    // the alignment has no effect on it.
    memoryOperation(block, kFreeOperation, _alignment);
}

// The three helpers expect the lock to be held and the allocator's copies to be fresh, and this is
// where both are arranged. A null block with an ordinary size means an allocation, so reallocating
// null works like malloc.
void* qxArenaMemoryPool::memoryOperation(void* block, unsigned int size, unsigned short alignment)
{
    if (!_arenaState)
        return nullptr;
    enterAndLock();
    syncIn();
    void* result;
    if (size == kFreeOperation)
        result = releaseBlock(block);
    else if (!block)
        result = allocateBlock(size, alignment);
    else
        result = reallocateBlock(block, size, alignment);
    // The totals must be copied back while the lock is still held, because another thread may
    // change them as soon as it is released.
    syncOut();
    return unlockAndReturn(result);
}

namespace
{

unsigned int effectiveAlignment(unsigned int asked, unsigned int own)
{
    // Takes the largest of the requested alignment, the pool's own and the minimum, then doubles
    // from the minimum until that value is covered. With a power of two as minimum, an odd request
    // such as 100 becomes 128.
    unsigned int wanted = std::max({asked, own, (unsigned int)qxArenaMemoryPool::MinimumAlignment});
    unsigned int power = qxArenaMemoryPool::MinimumAlignment;
    while (power < wanted)
        power <<= 1;
    return power;
}

} // namespace

// Sentinels, the request check and the counts of a block the allocator has just given.
void qxArenaMemoryPool::finishBlock(char* memory, unsigned int size, unsigned int offset)
{
    char* chunk = Arena::chunkOf(memory);
    size_t chunkSize = Arena::chunkSize(chunk);
    // With sentinels the header holds the caller's size plus offset + 4. For 100 bytes at offset
    // 16 that is 120.
    uint32_t expected = size + (offset ? offset + 4 : 0);
    if (_heapIntegrityCheckLevel >= kLightChecking && requestOf(memory) != expected)
        QX_ARENA_NOTICE(_messageLevel > 0, "qxArenaMemoryPool: Invalid or corrupted block at 0x%x - %s",
                        low32(chunk), "(E65) Software error - unexpected block size.");
    if (offset)
    {
        // The offset is stored just below the head sentinel so that a release can find the real
        // start of the memory. For 100 bytes at offset 16 the chunk has 144 bytes: the block
        // begins at chunk + 32 and ends at chunk + 132, and the tail sentinel is at chunk + 140.
        char* block = memory + offset;
        store32(block - 4, kHeadSentinel);
        store32(block - 8, offset);
        store32(chunk + chunkSize - 4, kTailSentinel);
    }
    // _allocedBytes counts what the caller asked for, without sentinels; the other total counts
    // the whole chunk, so 100 bytes in a 144-byte chunk add 100 and 144.
    _allocedBytes += size;
    _allocedBytesWithOverhead += chunkSize;
    _nAllocs += 1;
}

void* qxArenaMemoryPool::allocateBlock(unsigned int size, unsigned short alignment)
{
    const bool sentinels = _poolOptionFlags & kSentinels;
    unsigned int a = effectiveAlignment(alignment, _alignment);
    // The front part is as long as the alignment and the tail takes 4 bytes. Since the memory is
    // aligned to a, the block at memory + a is aligned too.
    unsigned int overhead = sentinels ? a + 4 : 0;
    if (_allocedBytes + size > _maxSize)
    {
        QX_ARENA_NOTICE(_messageLevel > 2,
                        "qxArenaMemoryPool::memoryOperation[%d](E91) - Operation refused request of %d "
                        "bytes\nPool has already allocated %u bytes of maximum %u bytes\n",
                        int(_poolIndex), int(size), unsigned(_allocedBytes), unsigned(_maxSize));
        return nullptr;
    }
    // The sum is made in 64 bits, so the overhead cannot wrap a large size to a small one. A
    // request of kMaxRequest or more skips the allocator, leaves memory null and ends in the
    // notice below.
    unsigned long long request = (unsigned long long)size + overhead;
    void* memory = nullptr;
    // The allocator's chunks are 16-aligned by nature, so alignments up to 16 need no special
    // call.
    if (request < Arena::kMaxRequest)
        memory = a <= Arena::kAlignment ? allocator()->qxArena_malloc(uint32_t(request))
                                        : allocator()->qxArena_memalign(a, uint32_t(request));
    if (!memory)
    {
        QX_ARENA_NOTICE(
            _messageLevel > 2,
            "qxArenaMemoryPool::memoryOperation[%d](E94) - Operation failed on request of %d bytes\n",
            int(_poolIndex), int(size));
        return nullptr;
    }
    unsigned int offset = sentinels ? a : 0;
    finishBlock(static_cast<char*>(memory), size, offset);
    char* block = static_cast<char*>(memory) + offset;
    // The fill pattern has precedence over zeroing when both flags are set.
    if (_poolOptionFlags & kFillMemory)
        std::memset(block, 0xCD, size);
    else if (_poolOptionFlags & kZeroMemory)
        std::memset(block, 0, size);
    return block;
}

void* qxArenaMemoryPool::releaseBlock(void* pointer)
{
    if (!pointer)
        return nullptr;
    const bool sentinels = _poolOptionFlags & kSentinels;
    char* block = static_cast<char*>(pointer);
    char* memory = block;
    unsigned int overhead = 0;
    if (sentinels)
    {
        // A wrong head sentinel stops the release, because the offset next to it may be damaged as
        // well and would lead to a wrong header.
        uint32_t head = load32(block - 4);
        if (head != kHeadSentinel)
        {
            QX_ARENA_NOTICE(
                _messageLevel > 0,
                "qxArenaMemoryPool::free(E89): Bad head sentinel.  Address 0x%x, expected 0x%x, got 0x%x.",
                low32(block), unsigned(kHeadSentinel), unsigned(head));
            QX_ARENA_NOTICE(_messageLevel > 2, "qxArenaMemoryPool::free(E90) - Invalid memory block 0x%x.\n",
                            low32(block));
            return nullptr;
        }
        // The offset is read from the block instead of being worked out from the pool's alignment,
        // since the alignment may have been different for this allocation.
        uint32_t offset = load32(block - 8);
        memory = block - offset;
        overhead = offset + 4;
    }
    const bool gang = isGangMember(memory), selfContiguous = isSelfContiguous(memory);
    const uint32_t request = requestOf(memory);
    char* chunk = Arena::chunkOf(memory);
    if (sentinels)
    {
        // A gang member has no chunk of its own, so its tail sentinel lies at the end of its
        // rounded request instead of the end of a chunk. A damaged tail is reported, but the
        // release goes on.
        char* tail = gang ? memory + round4(request) - 4 : chunk + Arena::chunkSize(chunk) - 4;
        uint32_t found = load32(tail);
        if (found != kTailSentinel)
            QX_ARENA_NOTICE(
                _messageLevel > 0,
                "qxArenaMemoryPool::free(E88): Bad tail sentinel.  Address 0x%x, expected 0x%x, got 0x%x.",
                low32(block), unsigned(kTailSentinel), unsigned(found));
    }
    if (gang)
    {
        // The link before a member's header holds its distance to the link of member 0, and the 16
        // bits after that link count the members still live. This way a member finds the shared
        // count without a list.
        char* link = static_cast<char*>(getArenaGangAllocMemoryHeader(memory));
        char* first = link - load16(link);
        uint16_t live = load16(first + 2);
        if (live == 0)
        {
            // Counting below zero would free the gang's chunk a second time.
            QX_ARENA_NOTICE(_messageLevel > 2,
                            "free() call on gang alloced memory that was already free (0x%08x)",
                            low32(block));
            return nullptr;
        }
        if (_poolOptionFlags & kFillMemory)
            std::memset(memory, 0xFD, size_t(round4(request)));
        // Releasing a member lowers the shared count and adds one free. The byte totals change
        // when the last member goes, because the gang was counted as one block.
        store16(first + 2, uint16_t(live - 1));
        _nFrees += 1;
        if (live > 1)
            return nullptr;
        return releaseBlock(first - 8);
    }
    const size_t chunkSize = Arena::chunkSize(chunk);
    if (selfContiguous)
    {
        if (_poolOptionFlags & kFillMemory)
            std::memset(memory, 0xFD, chunkSize - Arena::kSlot);
        // This chunk was obtained from system memory as a whole, so it goes back there by its
        // chunk address and not into the arena's bins.
        systemMemory()->systemFree(chunk);
    }
    else
    {
        // A chunk that is already free is left alone: freeing it again would link it twice (the
        // allocator says so when checking).
        if (!allocator()->isInUse(chunk))
        {
            if (_heapIntegrityCheckLevel >= kLightChecking)
                allocator()->qxArena_free(memory);
            return nullptr;
        }
        // The fill must come before the free: a free chunk keeps its links at chunk + 16, which is
        // where this memory begins, and a later fill would destroy them.
        if (_poolOptionFlags & kFillMemory)
            std::memset(memory, 0xFD, chunkSize - Arena::kSlot);
        allocator()->qxArena_free(memory);
    }
    // Each subtraction is limited to what is counted, so a total stops at 0 instead of wrapping to
    // a huge value. Taking the overhead off the request leaves the size the caller asked for.
    _allocedBytes -= std::min<unsigned long long>(_allocedBytes, request - overhead);
    _allocedBytesWithOverhead -= std::min<unsigned long long>(_allocedBytesWithOverhead, chunkSize);
    _nFrees += 1;
    return nullptr;
}

void* qxArenaMemoryPool::reallocateBlock(void* pointer, unsigned int size, unsigned short alignment)
{
    const bool sentinels = _poolOptionFlags & kSentinels;
    unsigned int a = effectiveAlignment(alignment, _alignment);
    unsigned int overhead = sentinels ? a + 4 : 0;
    // The old block still counts at this point: with a limit of 1000 and one block of 600, a
    // change to 500 is refused, since 600 + 500 is over the limit.
    if (_allocedBytes + size > _maxSize)
    {
        QX_ARENA_NOTICE(_messageLevel > 2,
                        "qxArenaMemoryPool::memoryOperation[%d](E91) - Operation refused request of %d "
                        "bytes\nPool has already allocated %u bytes of maximum %u bytes\n",
                        int(_poolIndex), int(size), unsigned(_allocedBytes), unsigned(_maxSize));
        return nullptr;
    }
    char* block = static_cast<char*>(pointer);
    char* memory = block;
    unsigned int oldOverhead = 0;
    if (sentinels)
    {
        uint32_t head = load32(block - 4);
        if (head != kHeadSentinel)
        {
            QX_ARENA_NOTICE(
                _messageLevel > 0,
                "qxArenaMemoryPool::realloc(E93): Bad head sentinel.  Address 0x%x, expected 0x%x, got 0x%x.",
                low32(block), unsigned(kHeadSentinel), unsigned(head));
            return nullptr;
        }
        uint32_t offset = load32(block - 8);
        memory = block - offset;
        oldOverhead = offset + 4;
    }
    const bool gang = isGangMember(memory), selfContiguous = isSelfContiguous(memory);
    char* chunk = Arena::chunkOf(memory);
    const uint32_t request = requestOf(memory);
    if (sentinels)
    {
        char* tail = gang ? memory + round4(request) - 4 : chunk + Arena::chunkSize(chunk) - 4;
        uint32_t found = load32(tail);
        if (found != kTailSentinel)
            QX_ARENA_NOTICE(
                _messageLevel > 0,
                "qxArenaMemoryPool::realloc(E92): Bad tail sentinel.  Address 0x%x, expected 0x%x, got 0x%x.",
                low32(block), unsigned(kTailSentinel), unsigned(found));
    }
    // The old size is the request without sentinels, limited so that it cannot drop below 0.
    const uint32_t oldSize = request - std::min(request, oldOverhead);
    const unsigned long long wanted = (unsigned long long)size + overhead;
    const unsigned int offset = sentinels ? a : 0;
    // The allocator may resize the chunk itself when the caller's bytes keep their distance from
    // its start. That rules out gang members, self-contiguous blocks, alignments over 16 and a
    // changed overhead: a block made at offset 32 has 36 bytes of overhead, while alignment 16 now
    // needs 20.
    if (wanted < Arena::kMaxRequest && !gang && !selfContiguous && oldOverhead == overhead &&
        a <= Arena::kAlignment)
    {
        // The old chunk size is read first, because after the call the old header may be gone or
        // rewritten.
        size_t oldChunkSize = Arena::chunkSize(chunk);
        void* moved = allocator()->qxArena_realloc(memory, uint32_t(wanted));
        if (moved)
        {
            _allocedBytes -= std::min<unsigned long long>(_allocedBytes, oldSize);
            _allocedBytesWithOverhead -=
                std::min<unsigned long long>(_allocedBytesWithOverhead, oldChunkSize);
            // A resize counts as one free and one allocation, the latter added by finishBlock, so
            // the two counts stay balanced. Bytes gained by growing get neither the fill pattern
            // nor zeros in this method.
            _nFrees += 1;
            finishBlock(static_cast<char*>(moved), size, offset);
            return static_cast<char*>(moved) + offset;
        }
    }
    else if (wanted < Arena::kMaxRequest)
    {
        // Elsewhere: a new block, the bytes copied, the old block released as a free would.
        void* fresh = a <= Arena::kAlignment ? allocator()->qxArena_malloc(uint32_t(wanted))
                                             : allocator()->qxArena_memalign(a, uint32_t(wanted));
        if (fresh)
        {
            // The copy has to come before the release, which may overwrite the old bytes with its
            // fill pattern. Only the smaller of the two sizes is copied, so growing reads nothing
            // past the old block and shrinking writes nothing past the new one.
            finishBlock(static_cast<char*>(fresh), size, offset);
            char* result = static_cast<char*>(fresh) + offset;
            std::memcpy(result, block, std::min(size, oldSize));
            releaseBlock(block);
            return result;
        }
    }
    QX_ARENA_NOTICE(_messageLevel > 2,
                    "qxArenaMemoryPool::memoryOperation[%d](E94) - Operation failed on request of %d bytes\n",
                    int(_poolIndex), int(size));
    return nullptr;
}

// ---- Gangs and self-contiguous blocks

qxResult qxArenaMemoryPool::gangAlloc(unsigned short count, const unsigned int* sizes, qxMemory** blocks)
{
    if (!count || !sizes || !blocks || !_arenaState)
        return Qon::kFailure;
    // The layout below aligns members to 16 bytes, so a pool with an alignment above the minimum
    // goes through the aligned form, with its alignment repeated for the members.
    if (_alignment > MinimumAlignment)
    {
        auto* alignments =
            static_cast<unsigned short*>(static_cast<void*>(malloc(count * sizeof(unsigned short))));
        if (alignments)
            std::fill(alignments, alignments + count, _alignment);
        qxResult result = gangAllocAligned(count, sizes, blocks, alignments);
        free(alignments);
        return result;
    }
    enterAndLock();
    syncIn();
    const bool sentinels = _poolOptionFlags & kSentinels;
    const unsigned int overhead = sentinels ? (unsigned int)kMemberOverhead : 0u;
    // Member i: its gang link and header right before its 16-aligned memory; member 0 after one
    // unused word and the gang's total.
    size_t stackOffsets[16];
    // Gangs of up to 16 members need no extra memory for the offsets. Larger ones use std::malloc,
    // so planning the layout does not disturb this pool's heap and counts.
    size_t* offsets = count <= 16 ? stackOffsets : static_cast<size_t*>(std::malloc(count * sizeof(size_t)));
    bool fits = offsets != nullptr;
    unsigned long long position = 8;
    size_t firstLink = 0;
    for (unsigned int i = 0; fits && i < count; ++i)
    {
        unsigned long long request = (unsigned long long)sizes[i] + overhead;
        // This choice of 4 or 12 header bytes must agree with the one in writeBlockHeader, or a
        // header would overlap the link before it.
        unsigned int header = request < 0x100000 && _poolIndex < 64 ? 4 : 12;
        // Sizes 20 and 50 with short headers and no sentinels place member 0 at 16 with its link
        // at 8, ending at 36. Member 1 then lies at 48 with its link at 40 and ends at 100, which
        // is the size of the whole gang.
        size_t memory = roundUp(size_t(position) + 4 + header, Arena::kAlignment);
        size_t link = memory - header - 4;
        if (i == 0)
            firstLink = link;
        offsets[i] = memory;
        position = memory + round4(request);
        // Every link must reach member 0's within 16 bits.
        fits = request < 0x100000000ull && link - firstLink <= 0xFFFF && position < 0xFFFFFFF0ull;
    }
    char* gang = nullptr;
    if (fits && _allocedBytes + position <= _maxSize)
        gang = static_cast<char*>(allocateBlock(uint32_t(position), _alignment));
    if (!gang)
    {
        // On failure the caller gets null in all entries, so stale pointers are not mistaken for
        // blocks.
        std::fill(blocks, blocks + count, nullptr);
        if (offsets != stackOffsets)
            std::free(offsets);
        syncOut();
        unlock();
        return Qon::kFailure;
    }
    // allocateBlock has already counted the gang itself, so a gang of 3 adds 4 allocations. The
    // frees match: one for a member each time, and one for the gang at the end.
    _nAllocs += count;
    store32(gang + 4, uint32_t(position));
    for (unsigned int i = 0; i < count; ++i)
    {
        char* memory = gang + offsets[i];
        uint32_t request = sizes[i] + overhead;
        writeBlockHeader(memory, _poolIndex, request, true, false, 0);
        char* link = static_cast<char*>(getArenaGangAllocMemoryHeader(memory));
        // The distance to member 0's link is what a release uses to find the count. With links at
        // 8 and 40 the values are 0 and 32; the layout loop has made sure that they fit in 16
        // bits.
        store16(link, uint16_t(link - (gang + firstLink)));
        // The count of live members is kept at member 0, and the others carry 0.
        store16(link + 2, i == 0 ? count : 0);
        char* member = memory;
        if (sentinels)
        {
            member = memory + kMemberOffset;
            store32(member - 4, kHeadSentinel);
            store32(member - 8, kMemberOffset);
            // The tail goes to the end of the rounded request, the same place where releaseBlock
            // and reallocateBlock look for it in a gang member.
            store32(memory + round4(request) - 4, kTailSentinel);
        }
        blocks[i] = reinterpret_cast<qxMemory*>(member);
    }
    if (offsets != stackOffsets)
        std::free(offsets);
    syncOut();
    unlock();
    return Qon::kSuccess;
}

// Releases the whole gang at once. The count argument is ignored and blocks[0] is the only entry
// read, because the number of live members is found through its link.
void qxArenaMemoryPool::gangFree(unsigned short, qxMemory** blocks)
{
    if (!blocks || !blocks[0] || !_arenaState)
        return;
    enterAndLock();
    syncIn();
    char* memory = reinterpret_cast<char*>(blocks[0]);
    if (_poolOptionFlags & kSentinels)
        memory -= load32(memory - 8);
    char* link = static_cast<char*>(getArenaGangAllocMemoryHeader(memory));
    char* first = link - load16(link);
    // Members that were released one by one have been counted already, so only those still live
    // are added. The count is then set to 0, and releaseBlock adds one more free for the gang
    // itself.
    _nFrees += load16(first + 2);
    store16(first + 2, 0);
    releaseBlock(first - 8);
    syncOut();
    unlock();
}

// Makes a block that has a system allocation to itself but looks like a chunk, with the same
// header fields, sentinels and counts. That is why free and getMemorySize can handle it like other
// blocks.
qxMemory* qxArenaMemoryPool::selfContiguousMalloc(unsigned int size)
{
    if (!_arenaState)
        return nullptr;
    enterAndLock();
    syncIn();
    const bool sentinels = _poolOptionFlags & kSentinels;
    const unsigned int overhead = sentinels ? (unsigned int)kMemberOverhead : 0u;
    char* block = nullptr;
    if (_allocedBytes + size > _maxSize)
    {
        QX_ARENA_NOTICE(_messageLevel > 2,
                        "qxMallocMemoryPool[%d](E83) - refused request of %d bytes\nPool has already "
                        "allocated %u bytes of maximum %u bytes\n",
                        int(_poolIndex), int(size), unsigned(_allocedBytes), unsigned(_maxSize));
    }
    else
    {
        unsigned long long request = (unsigned long long)size + overhead;
        // A chunk size of 0 stands for a request that is too large; it skips the system call and
        // ends in the same notice as a failed one.
        size_t chunkSize = request < Arena::kMaxRequest ? Arena::requestToSize(request) : 0;
        char* chunk = chunkSize ? static_cast<char*>(systemMemory()->systemMalloc(chunkSize)) : nullptr;
        if (!chunk)
        {
            QX_ARENA_NOTICE(_messageLevel > 2,
                            "qxArenaMemoryPool[%d](E82) - malloc failed on request of %d bytes\n",
                            int(_poolIndex), int(size));
        }
        else
        {
            char* memory = Arena::memoryOf(chunk);
            // The header must describe exactly chunkSize bytes, because the release reads the size
            // back from it to find the tail sentinel and to lower the totals.
            writeBlockHeader(memory, _poolIndex, uint32_t(request), false, true, chunkSize);
            _allocedBytes += size;
            _nAllocs += 1;
            _allocedBytesWithOverhead += chunkSize;
            block = memory;
            if (sentinels)
            {
                block = memory + kMemberOffset;
                store32(block - 4, kHeadSentinel);
                store32(block - 8, kMemberOffset);
                store32(chunk + chunkSize - 4, kTailSentinel);
            }
            if (_poolOptionFlags & kFillMemory)
                std::memset(block, 0xCD, size);
            else if (_poolOptionFlags & kZeroMemory)
                std::memset(block, 0, size);
        }
    }
    syncOut();
    return reinterpret_cast<qxMemory*>(unlockAndReturn(block));
}

// ---- Questions about a block

unsigned int qxArenaMemoryPool::getMemorySize(const void* pointer)
{
    const char* block = static_cast<const char*>(pointer);
    if (!(_poolOptionFlags & kSentinels))
        return requestOf(block);
    uint32_t head = load32(block - 4);
    if (head != kHeadSentinel)
    {
        QX_ARENA_NOTICE(_messageLevel > 0,
                        "qxArenaMemoryPool::getMemorySize(E86): Bad head sentinel.  Address 0x%x, expected "
                        "0x%x, got 0x%x.",
                        low32(block), unsigned(kHeadSentinel), unsigned(head));
        return requestOf(block);
    }
    // Takes the stored offset and the 4 tail bytes off the request: at offset 16 a request of 120
    // gives back 100.
    uint32_t offset = load32(block - 8);
    uint32_t request = requestOf(block - offset);
    return request - std::min(request, offset + 4);
}

// Answers by comparing the pool index in the block's header with this pool's index, without
// searching the arena. It reads the words before the pointer, so the pointer must be one that has
// such a header in front of it.
bool qxArenaMemoryPool::contains(const void* pointer)
{
    if (!pointer)
        return false;
    const char* memory = static_cast<const char*>(pointer);
    if (_poolOptionFlags & kSentinels)
    {
        // Without the head sentinel the stored offset means nothing, so the answer is false, and
        // no notice is given.
        if (load32(memory - 4) != kHeadSentinel)
            return false;
        memory -= load32(memory - 8);
    }
    return poolIndexOf(memory) == getMemoryPoolIndex(this);
}

void qxArenaMemoryPool::dump(unsigned int, unsigned int, unsigned int, const char* filePath)
{
    // The three numbers are not used here; a notice follows when writeDumpNotice answers false.
    if (!writeDumpNotice("qxArenaMemoryPool", filePath))
        QX_ARENA_NOTICE(_messageLevel > 1,
                        "qxArenaMemoryPool::dump() (E87) Could not open file (%s) for output\n", filePath);
}

} // namespace Qon::Core
