#pragma once

#include "engine/core/qxMemoryPool.h"

namespace Qon::Core
{

class qxMetaEnum;

// The pool that takes every block from system memory as one allocation, with the block header
// qxMallocMemory in front of the data. It counts bytes against a budget, makes aligned blocks by
// over-allocating, puts a gang of blocks into one allocation and can guard itself with a lock.
//
// In this 64-bit build every block's data is aligned to 16 bytes: the header ends a 16-byte slot
// in front of the data (its padding bits record the slot), and gang members are laid out on
// 16-byte boundaries the same way.
class qxMallocMemoryPool : public qxLockingMemoryPool
{
    QX_DECLARE_CLASS(qxMallocMemoryPool)
public:
    enum MessageLevel
    {
        kNoMessages = 0,
        kErrorMessages = 1,
        kWarningMessages = 2,
        kNotifications = 3
    };
    enum
    {
        kDataAlignment = 16
    };

    qxMallocMemoryPool() {}
    ~qxMallocMemoryPool();

    void userConstruct() override;
    void userDestruct() override;

    void activate() override;
    qxResult setAutoLockAllocationState(bool on) override;
    qxResult setPoolSize(unsigned long long size) override;
    unsigned long long getPoolSize() override { return _size; }
    qxResult setMaxSize(unsigned long long size) override;
    qxMemory* malloc(unsigned int size) override;
    qxMemory* mallocAligned(unsigned int size, unsigned short alignment) override;
    qxMemory* realloc(void* block, unsigned int size) override;
    qxMemory* reallocAligned(void* block, unsigned int size, unsigned short alignment) override;
    qxResult gangAlloc(unsigned short count, const unsigned int* sizes, qxMemory** blocks) override;
    void gangFree(unsigned short count, qxMemory** blocks) override;
    void free(void* block) override;
    unsigned int getMemorySize(const void* block) override;
    bool contains(const void* block) override;
    void dump(unsigned int unitSize, unsigned int unitsPerLine, unsigned int addressDigits,
              const char* filePath) override;
    void bootstrapInit() override;

    // The system allocator behind the pool; a subclass can replace it.
    virtual void* doMalloc(unsigned int size);
    virtual void doFree(void* memory);
    virtual void* doRealloc(void* memory, unsigned int size);
    virtual unsigned int doGetMallocOverhead(void* memory);

    void freeAligned(void* block);
    void freeGang(void* block);
    void unsafeFree(void* block);

    static qxMetaEnum* getMessageLevelMetaEnum();
    static void dazRegisterInitialize();

    static unsigned char _NumPools;
    static qxMetaEnum* MessageLevel_Meta;
    static inline qxMetaField* k_allocedBytes = nullptr;
    static inline qxMetaField* k_allocedBytesWithOverhead = nullptr;
    static inline qxMetaField* k_elementSize = nullptr;
    static inline qxMetaField* k_nAllocs = nullptr;
    static inline qxMetaField* k_nFrees = nullptr;
    static inline qxMetaField* k_maxSize = nullptr;
    static inline qxMetaField* k_size = nullptr;
    static inline qxMetaField* k_alignment = nullptr;
    static inline qxMetaField* k_eventTracker = nullptr;
    static inline qxMetaField* k_isActive = nullptr;
    static inline qxMetaField* k_allocationLock = nullptr;
    static inline qxMetaField* k_messageLevel = nullptr;

private:
    unsigned int overheadSize(const void* data);
    void account(const void* data, bool allocation);
};

} // namespace Qon::Core
