#pragma once

#include "engine/core/qxMemoryPool.h"

namespace Qon::Core
{

// A pool that only moves a pointer upward through the region it is given: it keeps no record of
// its blocks, free does nothing and reset empties it at once.
class qxFastStackMemoryPool : public qxMemoryPool
{
    QX_DECLARE_CLASS(qxFastStackMemoryPool)
public:
    qxFastStackMemoryPool() : _rawMemory(nullptr), _stackPtr(nullptr), _eventTracker(nullptr) {}

    qxResult setRawMemoryForPool(void* memory, unsigned long long size, bool isEngineMemory) override;
    bool usesVorthexRawMemory() override { return _isVorthexMemory; }
    void* getRawMemoryForPool() override { return _rawMemory; }
    bool usesRawMemory() override { return true; }
    void activate() override;
    void reset() override;
    void deactivate() override;
    bool isActive() override { return _isActive; }
    qxResult setPoolSize(unsigned long long size) override;
    unsigned long long getPoolSize() override { return _totalSize; }
    qxResult setAlignment(unsigned short alignment) override;
    unsigned short getAlignment() override { return _alignment; }
    qxResult setElementSize(unsigned int size) override;
    unsigned int getElementSize() override { return _elementSize; }
    qxResult setMaxSize(unsigned long long) override { return Qon::kFailure; }
    unsigned long long getMaxSize() override { return _totalSize; }
    unsigned long long getTotalFreeSize() override;
    unsigned long long getTotalAllocatedSize() override;
    unsigned long long getTotalAllocatedSizeWithOverhead() override;
    unsigned long long getLargestAvailableAllocationSize() override;
    qxMemory* allocElement() override;
    qxMemory* malloc(unsigned int size) override;
    qxMemory* mallocAligned(unsigned int size, unsigned short alignment) override;
    qxMemory* calloc(unsigned int count, unsigned int size) override;
    qxMemory* callocAligned(unsigned int count, unsigned int size, unsigned short alignment) override;
    qxMemory* realloc(void* block, unsigned int size) override;
    qxMemory* reallocAligned(void* block, unsigned int size, unsigned short alignment) override;
    qxResult gangAlloc(unsigned short count, const unsigned int* sizes, qxMemory** blocks) override;
    qxResult gangAllocAligned(unsigned short count, const unsigned int* sizes, qxMemory** blocks,
                              const unsigned short* alignments) override;
    void gangFree(unsigned short count, qxMemory** blocks) override;
    void free(void* block) override;
    bool implementsGetMemorySize() override;
    unsigned int getMemorySize(const void* block) override;
    bool contains(const void* block) override;
    void dump(unsigned int unitSize, unsigned int unitsPerLine, unsigned int addressDigits,
              const char* filePath) override;
    qxEventTracker* getEventTracker() override { return _eventTracker; }
    void setEventTracker(qxEventTracker* tracker) override { _eventTracker = tracker; }

    static void dazRegisterInitialize();
    static qxMetaField* k_alignment;
    static qxMetaField* k_rawMemory;
    static qxMetaField* k_totalSize;
    static qxMetaField* k_elementSize;
    static qxMetaField* k_stackPtr;
    static qxMetaField* k_isActive;
    static qxMetaField* k_isVorthexMemory;
    static qxMetaField* k_eventTracker;

    unsigned short _alignment;
    void* _rawMemory;
    unsigned long long _totalSize;
    unsigned int _elementSize;
    char* _stackPtr; // the first free byte
    bool _isActive;
    bool _isVorthexMemory;
    qxEventTracker* _eventTracker;

private:
    char* bump(unsigned int size, unsigned int alignment);
    qxResult bumpGang(unsigned short count, const unsigned int* sizes, qxMemory** blocks,
                      const unsigned short* alignments);
};

} // namespace Qon::Core
