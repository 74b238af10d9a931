#include "engine/core/qxStringRef.h"

#include <pthread.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"

namespace Qon::Core
{

namespace
{

// Item layout: [owning pool][32-bit count][text]. The handle points at the text.
constexpr size_t kItemHeader = sizeof(qxInternalStringPool*) + sizeof(int32_t);

int32_t* countOf(const char* text)
{
    return reinterpret_cast<int32_t*>(const_cast<char*>(text) - sizeof(int32_t));
}

qxInternalStringPool* poolOf(const char* text)
{
    qxInternalStringPool* pool;
    std::memcpy(&pool, text - kItemHeader, sizeof pool);
    return pool;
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
    const char* text = other.ref();
    release();
    _text = text;
    return *this;
}

void qxStringRef::set(const char* text, qxStringPool*)
{
    // Every engine string shares the default pool; a separate string pool object is the string
    // pool family's own business.
    *this = text;
}

const char* qxStringRef::ref() const
{
    if (_text)
        ++*countOf(_text);
    return _text;
}

void qxStringRef::release() const
{
    if (!_text)
        return;
    if (--*countOf(_text) == 0)
        poolOf(_text)->internalRelease(_text);
}

int qxStringRef::getRefCount() const
{
    return _text ? *countOf(_text) : 0;
}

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

qxInternalStringPool::qxInternalStringPool() : qxInternalStringPool(16384, 1024) {}

qxInternalStringPool::qxInternalStringPool(unsigned int containerSize, unsigned int initialCapacity)
    : _memoryPool(qxMemoryPool::_CurrentMemoryPool), _index(nullptr), _count(0), _step(0),
      _capacity(initialCapacity ? (int)initialCapacity : 1), _containerSize(containerSize), _lock(nullptr)
{
    _index = reinterpret_cast<const char**>(_memoryPool->malloc((unsigned int)(_capacity * sizeof(char*))));
    if (!_index)
        _capacity = 0;
}

qxInternalStringPool::~qxInternalStringPool()
{
    setAutoLockingState(false);
    // Texts still held by handles go with the pool; their handles must not be released later.
    for (int i = 0; i < _count; ++i)
        _memoryPool->free(const_cast<char*>(_index[i]) - kItemHeader);
    if (_index)
        _memoryPool->free(_index);
}

qxInternalStringPool* qxInternalStringPool::getDefault()
{
    if (!_defaultStringPool && qxMemoryPool::_CurrentMemoryPool)
        _defaultStringPool = new qxInternalStringPool();
    return _defaultStringPool;
}

void qxInternalStringPool::destroyDefault()
{
    delete _defaultStringPool;
    _defaultStringPool = nullptr;
}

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
        if (!grown)
            return;
        _index = reinterpret_cast<const char**>(grown);
        _capacity *= 2;
    }
    std::memmove(_index + index + 1, _index + index, (size_t)(_count - index) * sizeof(char*));
    _index[index] = text;
    ++_count;
    if ((unsigned int)_count >= 2 * _step)
        _step = _step ? 2 * _step : 1;
}

void qxInternalStringPool::remove(int index)
{
    --_count;
    std::memmove(_index + index, _index + index + 1, (size_t)(_count - index) * sizeof(char*));
    if ((unsigned int)_count < _step)
        _step >>= 1;
}

int qxInternalStringPool::setAutoLockingState(bool on)
{
    if (on)
    {
        if (_lock)
            return Qon::kSuccess;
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

const char* qxInternalStringPool::setString(const char* text)
{
    if (!text || !_index)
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
    if (searchForString(text, &found, &index))
        return found;
    size_t length = std::strlen(text);
    if (length + 1 + kItemHeader > 0xFFFFFFFFu)
        return nullptr;
    char* item = reinterpret_cast<char*>(_memoryPool->malloc((unsigned int)(kItemHeader + length + 1)));
    if (!item)
        return nullptr;
    qxInternalStringPool* self = this;
    std::memcpy(item, &self, sizeof self);
    char* interned = item + kItemHeader;
    *countOf(interned) = 1;
    std::memcpy(interned, text, length + 1);
    int before = _count;
    insert(interned, index);
    if (_count == before)
    {
        _memoryPool->free(item);
        return nullptr;
    }
    return interned;
}

const char* qxInternalStringPool::containsString(const char* text)
{
    const char* found;
    int index;
    lockStringPool();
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
    _memoryPool->free(const_cast<char*>(text) - kItemHeader);
    unlockStringPool();
}

} // namespace Qon::Core
