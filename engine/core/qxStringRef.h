#pragma once

#include <cstddef>

namespace Qon::Core
{

class qxMemoryPool;
class qxInternalStringPool;
class qxStringPool;

// One-pointer handle to an interned, reference-counted text: equal texts of one pool share one
// stored copy, so copying a handle is one increment and comparing two handles compares pointers.
// The text is the tail of a pool item: [owning pool pointer][32-bit count][text and zero].
class qxStringRef
{
public:
    qxStringRef() : _text(nullptr) {}
    qxStringRef(const char* text);
    qxStringRef(const qxStringRef& other) : _text(other.ref()) {}
    ~qxStringRef() { release(); }

    qxStringRef& operator=(const char* text);
    qxStringRef& operator=(const qxStringRef& other);
    void set(const char* text, qxStringPool* pool);

    // Adds one to the count; answers the text.
    const char* ref() const;
    // Drops one; the item goes back to its pool when the count reaches zero. The pointer stays.
    void release() const;

    const char* c_str() const { return _text; }
    operator const char*() const { return _text; }
    bool isNull() const { return _text == nullptr; }
    int getRefCount() const;

    bool operator==(const qxStringRef& other) const { return _text == other._text; }
    bool operator!=(const qxStringRef& other) const { return _text != other._text; }
    // Items compare by address; the empty handle compares above every other.
    bool operator<(const qxStringRef& other) const;
    bool operator>(const qxStringRef& other) const;

    // Gives up the text without releasing it, and takes over a text whose reference the caller
    // owns; used by the string field descriptions, which manage counts themselves.
    const char* detach()
    {
        const char* t = _text;
        _text = nullptr;
        return t;
    }
    void attach(const char* text) { _text = text; }

private:
    const char* _text;
};

// The interned string pool: texts sorted in an index (binary search by power-of-two steps), each
// text in an item with its count, taken from the memory pool that was current when the pool was
// built. One default pool serves every handle of every engine library.
class qxInternalStringPool
{
public:
    qxInternalStringPool();
    qxInternalStringPool(unsigned int containerSize, unsigned int initialCapacity);
    ~qxInternalStringPool();

    static qxInternalStringPool* getDefault();
    static qxInternalStringPool* peekDefault() { return _defaultStringPool; }
    // Destroys the default pool at the engine's final tear-down.
    static void destroyDefault();

    // The interned text with one more reference; null for a null text or without memory.
    const char* setString(const char* text);
    // The pooled text with one more reference, or null when the text is not in the pool.
    const char* containsString(const char* text);
    void internalRelease(const char* text);
    // A lock around interning and releasing, for texts shared between threads. It can be switched
    // on once the engine has started.
    int setAutoLockingState(bool on);
    void lockStringPool();
    void unlockStringPool();
    int getCount() const { return _count; }

    static void* operator new(size_t size);
    static void operator delete(void* memory);

private:
    const char* internString(const char* text);
    bool searchForString(const char* text, const char** found, int* index);
    void insert(const char* text, int index);
    void remove(int index);

    qxMemoryPool* _memoryPool;
    const char** _index;
    int _count;
    unsigned int _step;
    int _capacity;
    unsigned int _containerSize;
    void* _lock;

    static qxInternalStringPool* _defaultStringPool;
};

} // namespace Qon::Core
