/*
 * Interns texts: a pool stores each distinct text once with a reference count, so equal texts from
 * one pool share one pointer. A qxStringRef passes its text to setString, which looks it up in an
 * index sorted by strcmp and either raises the count or carves a new item out of a chain of
 * containers. When release() brings the count to 0, the container pointer in the item's header
 * leads back to the pool, which drops the index entry and frees the memory. Free space in a
 * container is a list threaded through the free blocks themselves.
 */
#include "engine/core/qxStringRef.h"

#include <pthread.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxStringPool.h"

namespace Qon::Core
{

namespace
{

// Item layout: [container][32-bit count][text]. The handle points at the text.
constexpr unsigned int kItemHeader = qxInternalStringPool::kItemHeader;

// Valid only for interned texts, which have their count in the 4 bytes before the first character.
int32_t* countOf(const char* text)
{
    return reinterpret_cast<int32_t*>(const_cast<char*>(text) - sizeof(int32_t));
}

qxStringPoolContainer* containerOf(const char* text)
{
    qxStringPoolContainer* container;
    // Items start on 4-byte steps, so the pointer may be misaligned for a direct read; memcpy
    // copes with that.
    std::memcpy(&container, text - kItemHeader, sizeof container);
    return container;
}

unsigned int round4(unsigned int n)
{
    return (n + 3) & ~3u;
}

// The header of a free block, in its last 4 bytes.
uint16_t distanceOf(const char* end)
{
    // Distance from this block's end to the end of the next free block, in 4-byte words; 0 marks
    // the last one. Free blocks are named by their end throughout.
    uint16_t v;
    std::memcpy(&v, end - 4, 2);
    return v;
}
uint16_t wordsOf(const char* end)
{
    // Size of the free block in 4-byte words, these last 4 bytes included.
    uint16_t v;
    std::memcpy(&v, end - 2, 2);
    return v;
}
void setDistance(char* end, unsigned int words)
{
    uint16_t v = (uint16_t)words;
    std::memcpy(end - 4, &v, 2);
}
void setWords(char* end, unsigned int words)
{
    uint16_t v = (uint16_t)words;
    std::memcpy(end - 2, &v, 2);
}
char* nextFree(char* end)
{
    uint16_t d = distanceOf(end);
    return d ? end + 4 * d : nullptr;
}

} // namespace

qxInternalStringPool* qxInternalStringPool::_defaultStringPool = nullptr;

// ---- qxStringRef

qxStringRef::qxStringRef(const char* text) : _text(nullptr)
{
    if (text)
    {
        qxInternalStringPool* pool = qxInternalStringPool::getDefault();
        _text = pool ? pool->setString(text) : nullptr;
    }
}

// The new text is interned before the old one is released. Assigning a reference its own text thus
// takes the count from 1 to 2 and back to 1; the other order would free the text while it is still
// needed.
qxStringRef& qxStringRef::operator=(const char* text)
{
    const char* interned = nullptr;
    if (text)
    {
        qxInternalStringPool* pool = qxInternalStringPool::getDefault();
        interned = pool ? pool->setString(text) : nullptr;
    }
    release();
    _text = interned;
    return *this;
}

qxStringRef& qxStringRef::operator=(const qxStringRef& other)
{
    // Taking the new reference first keeps self-assignment from dropping the count to 0.
    const char* text = other.ref();
    release();
    _text = text;
    return *this;
}

// Interned in the given pool's own internal pool (the default pool without one); the item knows
// its container, so releasing goes back to the right pool.
void qxStringRef::set(const char* text, qxStringPool* pool)
{
    // A pool that was not activated has no internal pool either, so its texts go to the default
    // pool.
    qxInternalStringPool* internal = pool ? pool->getInternalPool() : nullptr;
    if (!internal)
    {
        *this = text;
        return;
    }
    const char* interned = text ? internal->setString(text) : nullptr;
    release();
    _text = interned;
}

// Hands out the pointer with one more reference, which the receiver has to release.
const char* qxStringRef::ref() const
{
    if (_text)
        ++*countOf(_text);
    return _text;
}

// Leaves _text as it is, so callers must overwrite it right after; a second release would count
// twice.
void qxStringRef::release() const
{
    if (!_text)
        return;
    if (--*countOf(_text) == 0)
        containerOf(_text)->getPool()->internalRelease(_text);
}

int qxStringRef::getRefCount() const
{
    return _text ? *countOf(_text) : 0;
}

// Orders by address, not alphabetically, so the order can differ between runs. Null sorts last,
// and two nulls compare as neither less nor greater.
bool qxStringRef::operator<(const qxStringRef& other) const
{
    if (!_text)
        return false;
    if (!other._text)
        return true;
    return reinterpret_cast<uintptr_t>(_text) < reinterpret_cast<uintptr_t>(other._text);
}

bool qxStringRef::operator>(const qxStringRef& other) const
{
    return other < *this;
}

// ---- qxInternalStringPool

void* qxInternalStringPool::operator new(size_t size)
{
    return qxMemory::qxMalloc((unsigned int)size);
}
void qxInternalStringPool::operator delete(void* memory)
{
    qxMemory::qxFree(memory);
}

qxInternalStringPool::qxInternalStringPool()
    : qxInternalStringPool(kDefaultContainerSize, kDefaultInitialCapacity)
{
}

// The memory pool current at this moment is kept for the pool's whole life, so the index and the
// container blocks go back to where they came from. It must be set by now; getDefault() checks
// that first.
qxInternalStringPool::qxInternalStringPool(unsigned int containerSize, unsigned int initialCapacity)
    : _firstContainer(nullptr), _containerSize(containerSize), _memoryPool(qxMemoryPool::_CurrentMemoryPool),
      _lock(nullptr), _index(nullptr), _count(0), _step(0),
      _capacity(initialCapacity ? (int)initialCapacity : 1), _keptEmptyContainers(0)
{
    _index = reinterpret_cast<const char**>(_memoryPool->malloc((unsigned int)(_capacity * sizeof(char*))));
    // Without an index, setString refuses every text.
    if (!_index)
        _capacity = 0;
    _firstContainer = new (_memoryPool) qxStringPoolContainer(nullptr, this, containerSize);
}

qxInternalStringPool::~qxInternalStringPool()
{
    // This clears _lock, so the lock calls in removeStringPool do nothing.
    setAutoLockingState(false);
    removeStringPool();
    if (_index)
        _memoryPool->free(_index);
}

// Frees the containers whatever the reference counts say, so no reference may be used or released
// afterwards. With _firstContainer null, setString returns null from then on.
void qxInternalStringPool::removeStringPool()
{
    lockStringPool();
    for (qxStringPoolContainer* c = _firstContainer; c;)
    {
        qxStringPoolContainer* next = c->_next;
        delete c;
        c = next;
    }
    _firstContainer = nullptr;
    _count = 0;
    _step = 0;
    unlockStringPool();
}

qxInternalStringPool* qxInternalStringPool::getDefault()
{
    // Built on first use, and only once a current memory pool exists; until then callers get null
    // and must allow for it.
    if (!_defaultStringPool && qxMemoryPool::_CurrentMemoryPool)
        _defaultStringPool = new qxInternalStringPool();
    return _defaultStringPool;
}

void qxInternalStringPool::destroyDefault()
{
    delete _defaultStringPool;
    _defaultStringPool = nullptr;
}

int qxInternalStringPool::setAutoLockingState(bool on)
{
    if (on)
    {
        if (_lock)
            return Qon::kSuccess;
        // Locking can be switched on only after the engine core has finished its bootstrap.
        if (!DazCore || !DazCore->_bootstrapDone)
            return Qon::kFailure;
        auto* mutex = static_cast<pthread_mutex_t*>(std::malloc(sizeof(pthread_mutex_t)));
        if (!mutex)
            return Qon::kFailure;
        pthread_mutex_init(mutex, nullptr);
        _lock = mutex;
        return Qon::kSuccess;
    }
    auto* mutex = static_cast<pthread_mutex_t*>(_lock);
    _lock = nullptr;
    if (mutex)
    {
        pthread_mutex_lock(mutex); // wait for a caller inside the pool
        pthread_mutex_unlock(mutex);
        pthread_mutex_destroy(mutex);
        std::free(mutex);
    }
    return Qon::kSuccess;
}

// Does nothing while _lock is null. The mutex has default attributes, so a holder must not lock
// again: internString, searchForString, insert and remove rely on their caller's lock.
void qxInternalStringPool::lockStringPool()
{
    if (_lock)
        pthread_mutex_lock(static_cast<pthread_mutex_t*>(_lock));
}

void qxInternalStringPool::unlockStringPool()
{
    if (_lock)
        pthread_mutex_unlock(static_cast<pthread_mutex_t*>(_lock));
}

// Binary search by halving steps. position is the number of entries known to sort before text, and
// _step is the largest power of two not above _count. With 5 entries the steps are 4, 2, 1; for a
// text after all of them, probe 4 moves on, 6 is out of range and 5 moves on, giving index 5. A
// miss returns the place to insert at, while a hit also adds a reference.
bool qxInternalStringPool::searchForString(const char* text, const char** found, int* index)
{
    int position = 0;
    for (unsigned int step = _step; step >= 1; step >>= 1)
    {
        int probe = position + (int)step;
        if (probe <= _count)
        {
            int c = std::strcmp(text, _index[probe - 1]);
            if (c == 0)
            {
                ++*countOf(_index[probe - 1]);
                *found = _index[probe - 1];
                *index = probe - 1;
                return true;
            }
            if (c > 0)
                position = probe;
        }
    }
    *index = position;
    return false;
}

void qxInternalStringPool::insert(const char* text, int index)
{
    if (_count == _capacity)
    {
        qxMemory* grown = _memoryPool->realloc(_index, (unsigned int)(2 * _capacity * sizeof(char*)));
        // Returns with _count unchanged, which is how internString learns of the failure.
        if (!grown)
            return;
        _index = reinterpret_cast<const char**>(grown);
        _capacity *= 2;
    }
    std::memmove(_index + index + 1, _index + index, (size_t)(_count - index) * sizeof(char*));
    _index[index] = text;
    ++_count;
    // Keeps _step the largest power of two within _count: the fourth entry raises it from 2 to 4.
    // Searches would miss entries if it fell behind.
    if ((unsigned int)_count >= 2 * _step)
        _step = _step ? 2 * _step : 1;
}

void qxInternalStringPool::remove(int index)
{
    --_count;
    std::memmove(_index + index, _index + index + 1, (size_t)(_count - index) * sizeof(char*));
    // The reverse of the rule in insert: going from 4 entries to 3 lowers _step from 4 to 2, and
    // removing the last entry makes it 0.
    if ((unsigned int)_count < _step)
        _step >>= 1;
}

const char* qxInternalStringPool::setString(const char* text)
{
    if (!text || !_index || !_firstContainer)
        return nullptr;
    lockStringPool();
    const char* result = internString(text);
    unlockStringPool();
    return result;
}

const char* qxInternalStringPool::internString(const char* text)
{
    const char* found;
    int index;
    // The search has already counted the new reference, so the text is returned as it is.
    if (searchForString(text, &found, &index))
        return found;
    size_t length = std::strlen(text);
    if (length + 1 > 0xFFFFFFu)
        return nullptr;
    qxStringPoolContainer* container = nullptr;
    char* item = nullptr;
    char* interned = _firstContainer->mallocString((unsigned int)length + 1, &container, &item);
    if (!interned)
        return nullptr;
    // The header must be filled before the text is handed out, since release() finds the count and
    // the owning pool through it.
    std::memcpy(item, &container, sizeof container);
    *countOf(interned) = 1;
    std::memcpy(interned, text, length + 1);
    int before = _count;
    insert(interned, index);
    // The index could not grow, so the item goes back to its container; otherwise nothing would
    // refer to it.
    if (_count == before)
    {
        container->freeMemory(item, (unsigned int)length + 1 + kItemHeader);
        return nullptr;
    }
    return interned;
}

const char* qxInternalStringPool::containsString(const char* text)
{
    const char* found;
    int index;
    lockStringPool();
    // A hit has its count raised by the search, as in setString. The null test comes first because
    // strcmp needs a text.
    bool present = text && searchForString(text, &found, &index);
    unlockStringPool();
    return present ? found : nullptr;
}

void qxInternalStringPool::internalRelease(const char* text)
{
    const char* found;
    int index;
    lockStringPool();
    // The search adds a reference; the item goes whatever the count says now.
    if (searchForString(text, &found, &index) && found == text)
        remove(index);
    qxStringPoolContainer* container = containerOf(text);
    // The size is not stored but worked out again from the text, so an interned text must never be
    // altered; that would upset the order of the index as well.
    container->freeMemory(const_cast<char*>(text) - kItemHeader,
                          (unsigned int)std::strlen(text) + 1 + kItemHeader);
    if (container->_empty)
        reportEmptyContainer(container);
    unlockStringPool();
}

// The first container that ever becomes empty stays as a spare; later ones are returned. The
// pool's first container is never returned, so that it always has one to allocate from.
void qxInternalStringPool::reportEmptyContainer(qxStringPoolContainer* container)
{
    if (_keptEmptyContainers <= 0)
    {
        ++_keptEmptyContainers;
        return;
    }
    if (container == _firstContainer)
        return;
    // Only the pool's first container has no previous one, and it returned above, so _previous can
    // be followed here.
    container->_previous->_next = container->_next;
    if (container->_next)
        container->_next->_previous = container->_previous;
    delete container;
}

// ---- qxStringPoolContainer

void* qxStringPoolContainer::operator new(size_t size, qxMemoryPool* pool)
{
    return pool ? static_cast<void*>(pool->malloc((unsigned int)size))
                : static_cast<void*>(qxMemory::qxMalloc((unsigned int)size));
}
void qxStringPoolContainer::operator delete(void* memory)
{
    qxMemory::qxFree(memory);
}
void qxStringPoolContainer::operator delete(void* memory, qxMemoryPool*)
{
    qxMemory::qxFree(memory);
}

qxStringPoolContainer::qxStringPoolContainer(qxStringPoolContainer* previous, qxInternalStringPool* pool,
                                             unsigned int size)
    : _pool(pool), _next(nullptr), _previous(previous), _size(size), _block(nullptr), _end(nullptr),
      _firstFree(nullptr), _largestFreeHint(-1), _empty(true)
{
    // Sizes and distances are kept as 16-bit counts of 4-byte words, hence the limit of 65535 * 4
    // = 262140 bytes. With any other size the container has no block and mallocString passes over
    // it.
    if (size >= 4 && size <= 262140 && size % 4 == 0)
        initPool();
}

qxStringPoolContainer::~qxStringPoolContainer()
{
    if (_block)
        _pool->getMemoryPool()->free(_block);
}

void qxStringPoolContainer::initPool()
{
    _block = reinterpret_cast<char*>(_pool->getMemoryPool()->malloc(_size));
    if (!_block)
        return;
    _end = _block + _size;
    // The whole block starts as one free block: for 1024 bytes its last 4 bytes record 256 words
    // and distance 0.
    _firstFree = _end;
    setDistance(_end, 0);
    setWords(_end, _size / 4);
}

int qxStringPoolContainer::getContainerCount() const
{
    int count = 0;
    for (const qxStringPoolContainer* c = this; c; c = c->_next)
        ++count;
    return count;
}

int qxStringPoolContainer::getFreeBlockCount() const
{
    int count = 0;
    for (char* e = _firstFree; e; e = nextFree(e))
        ++count;
    return count;
}

// First fit: allocations are taken from the front of free blocks.
char* qxStringPoolContainer::reserveMemory(unsigned int bytes)
{
    // bytes must be a multiple of 4, which mallocString sees to by rounding.
    unsigned int w = bytes / 4;
    unsigned int largest = 0;
    char* previous = nullptr;
    for (char* e = _firstFree; e; previous = e, e = nextFree(e))
    {
        unsigned int size = wordsOf(e);
        if (size < w)
        {
            if (size > largest)
                largest = size;
            continue;
        }
        char* start = e - 4 * size;
        if (size == w)
        {
            unsigned int distance = distanceOf(e);
            // Unlinks the block by joining the two distances: 10 words to this block and 6 on to
            // the next become 16. If this was the last block, the previous one becomes last with
            // 0.
            if (previous)
                setDistance(previous, distance ? distanceOf(previous) + distance : 0);
            if (e == _firstFree)
                _firstFree = nextFree(e);
        }
        else
        {
            // Taking from the front leaves the block's end, and so its header and links, in place.
            // A block of 20 words asked for 5 returns its start and keeps 15.
            setWords(e, size - w);
        }
        // -1 means unknown: the block just used may have been the largest.
        _largestFreeHint = -1;
        return start;
    }
    // Every free block was looked at and found too small, so this value is exact and lets
    // mallocString skip the container next time.
    _largestFreeHint = (int)(largest * 4);
    return nullptr;
}

// Merges block into next, which must begin where block ends and be its successor in the list. The
// header of next survives because it lies at the common end: 3 words and 5 words become 8, and 32
// bytes are returned.
unsigned int qxStringPoolContainer::collapseFreeBlocks(char* previous, char* block, char* next)
{
    if (block == _firstFree)
        _firstFree = next;
    if (previous)
        setDistance(previous, distanceOf(previous) + distanceOf(block));
    setWords(next, wordsOf(next) + wordsOf(block));
    return 4u * wordsOf(next);
}

void qxStringPoolContainer::freeMemory(char* address, unsigned int bytes)
{
    unsigned int w = (bytes + 3) / 4;
    char* e = address + 4 * w;
    char* r = nullptr;
    char* beforeR = nullptr;
    char* next = _firstFree;
    if (_firstFree && e >= _firstFree)
    {
        // Afterwards r is the nearest free block below the freed one and beforeR the one below
        // that; next becomes the nearest above.
        for (char* f = _firstFree; f && f < e; f = nextFree(f))
        {
            beforeR = r;
            r = f;
        }
        next = nextFree(r);
    }
    // This overwrites the last 4 bytes of the item, so its text must not be read any more.
    setWords(e, w);
    setDistance(e, next ? (unsigned int)((next - e) / 4) : 0);
    if (!r)
        _firstFree = e;
    char* beforeFreed = nullptr;
    if (r)
    {
        setDistance(r, (unsigned int)((e - r) / 4));
        beforeFreed = r;
        // The block below ends where the freed one starts, so they merge. With words 0-10 and
        // 15-30 free, freeing 10-15 first gives 0-15 here, then 0-30 in the next merge.
        if (r == address)
        {
            collapseFreeBlocks(beforeR, r, e);
            beforeFreed = beforeR;
        }
    }
    char* merged = e;
    // Subtracting its size from the end of next gives its start; if that is e, the two touch.
    if (next && next - 4 * wordsOf(next) == e)
    {
        collapseFreeBlocks(beforeFreed, e, next);
        merged = next;
    }
    unsigned int mergedBytes = 4u * wordsOf(merged);
    // A known hint must rise with the new block, or mallocString would skip space that now fits.
    if (_largestFreeHint >= 0 && (unsigned int)_largestFreeHint < mergedBytes)
        _largestFreeHint = (int)mergedBytes;
    // One free block covers the whole container, so no item is left in it.
    if (mergedBytes == _size)
        _empty = true;
}

char* qxStringPoolContainer::mallocString(unsigned int length, qxStringPoolContainer** container, char** item)
{
    // "abc" and its zero take 4 bytes, plus the header. freeMemory rounds the total up to whole
    // words and must arrive at the same size.
    unsigned int needed = round4(length) + kItemHeader;
    qxStringPoolContainer* c = this;
    for (;;)
    {
        if (c->_block && (c->_largestFreeHint < 0 || (unsigned int)c->_largestFreeHint >= needed))
        {
            if (char* memory = c->reserveMemory(needed))
            {
                c->_empty = false;
                *container = c;
                *item = memory;
                return memory + kItemHeader;
            }
        }
        if (!c->_next)
        {
            unsigned int size = _pool->_containerSize;
            // A text too long for a normal container gets one cut to its size. Beyond the
            // container limit no block is made and the call returns null.
            if (needed > size)
                size = needed;
            c->_next = new (_pool->getMemoryPool()) qxStringPoolContainer(c, _pool, size);
            if (!c->_next || !c->_next->_block)
                return nullptr;
        }
        c = c->_next;
    }
}

} // namespace Qon::Core
