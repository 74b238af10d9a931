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

class qxStringPoolContainer;

// The interned string pool: texts sorted in an index (binary search by power-of-two steps), each
// text in an item of a container, a block carved into items and free blocks. Containers, their
// blocks and the index come from the memory pool that was current when the pool was built. One
// default pool serves every handle of every engine library.
//
// An item is [container pointer][32-bit count][text and zero], 4-aligned; in this 64-bit build it
// takes the text rounded up to 4 bytes plus 12.
class qxInternalStringPool
{
public:
    enum : unsigned int
    {
        kItemHeader = sizeof(void*) + sizeof(int),
        kDefaultContainerSize = 16384,
        kDefaultInitialCapacity = 1024
    };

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
    // Gives an item whose count reached zero back to its container.
    void internalRelease(const char* text);
    int getCount() const { return _count; }
    qxStringPoolContainer* getFirstContainer() const { return _firstContainer; }
    qxMemoryPool* getMemoryPool() const { return _memoryPool; }
    // A lock around interning and releasing, for texts shared between threads. It can be switched
    // on once the engine has started.
    int setAutoLockingState(bool on);
    void lockStringPool();
    void unlockStringPool();
    // Returns every container's block and structure to the memory pool.
    void removeStringPool();

    static void* operator new(size_t size);
    static void operator delete(void* memory);

private:
    friend class qxStringPoolContainer;
    const char* internString(const char* text);
    bool searchForString(const char* text, const char** found, int* index);
    void insert(const char* text, int index);
    void remove(int index);
    void reportEmptyContainer(qxStringPoolContainer* container);

    qxStringPoolContainer* _firstContainer;
    unsigned int _containerSize;
    qxMemoryPool* _memoryPool;
    void* _lock;
    const char** _index;
    int _count;
    unsigned int _step;
    int _capacity;
    int _keptEmptyContainers;

    static qxInternalStringPool* _defaultStringPool;
};

// One block of a string pool, carved into items and free blocks. Free blocks are chained in
// address order and named by their end address; the last 4 bytes of a free block hold a 16-bit
// distance in words forward to the next free block's end (0 for the last) and its 16-bit size in
// words. A container's size is a multiple of 4 from 4 to 262140 bytes; other sizes get no block.
class qxStringPoolContainer
{
public:
    qxStringPoolContainer(qxStringPoolContainer* previous, qxInternalStringPool* pool, unsigned int size);
    ~qxStringPoolContainer();

    char* reserveMemory(unsigned int bytes);
    void freeMemory(char* address, unsigned int bytes);
    // The text address of a new item of `length` bytes (text and zero), or null.
    char* mallocString(unsigned int length, qxStringPoolContainer** container, char** item);
    int getContainerCount() const;
    bool hasBlock() const { return _block != nullptr; }
    bool isEmpty() const { return _empty; }
    unsigned int getSize() const { return _size; }
    int getLargestFreeHint() const { return _largestFreeHint; }
    qxInternalStringPool* getPool() const { return _pool; }
    qxStringPoolContainer* getNext() const { return _next; }
    int getFreeBlockCount() const;

    static void* operator new(size_t size, qxMemoryPool* pool);
    static void operator delete(void* memory);
    static void operator delete(void* memory, qxMemoryPool*);

private:
    friend class qxInternalStringPool;
    void initPool();
    unsigned int collapseFreeBlocks(char* previous, char* block, char* next);

    qxInternalStringPool* _pool;
    qxStringPoolContainer* _next;
    qxStringPoolContainer* _previous;
    unsigned int _size;
    char* _block;
    char* _end;
    char* _firstFree;
    int _largestFreeHint;
    bool _empty;
};

} // namespace Qon::Core
