/*
 * Declares a pool whose allocation state is a single pointer, _stackPtr, on top of the region and
 * settings it inherits. The allocation overrides meet in two private helpers, bump for one block
 * and bumpGang for several. The size queries are worked out from that pointer.
 */
#pragma once

#include "engine/core/qxRegionMemoryPool.h"

namespace Qon::Core
{

// A pool that only moves a pointer upward through the region it is given: it keeps no record of
// its blocks, free does nothing and reset empties it at once.
class qxFastStackMemoryPool : public qxRegionMemoryPool
{
    QX_DECLARE_CLASS(qxFastStackMemoryPool)
public:
    qxFastStackMemoryPool() {}

    void activate() override;
    void reset() override;
    void deactivate() override;
    unsigned long long getTotalFreeSize() override;
    unsigned long long getTotalAllocatedSize() override;
    // No bytes are spent on block headers, so the figure with overhead is the same.
    unsigned long long getTotalAllocatedSizeWithOverhead() override { return getTotalAllocatedSize(); }
    // The free space is one unbroken run above _stackPtr, so the largest block is all of it, less
    // any gap needed for alignment.
    unsigned long long getLargestAvailableAllocationSize() override { return getTotalFreeSize(); }
    qxMemory* allocElement() override;
    qxMemory* mallocAligned(unsigned int size, unsigned short alignment) override;
    qxMemory* callocAligned(unsigned int count, unsigned int size, unsigned short alignment) override;
    qxMemory* reallocAligned(void* block, unsigned int size, unsigned short alignment) override;
    qxResult gangAlloc(unsigned short count, const unsigned int* sizes, qxMemory** blocks) override;
    qxResult gangAllocAligned(unsigned short count, const unsigned int* sizes, qxMemory** blocks,
                              const unsigned short* alignments) override;
    // Nothing is freed: space comes back only with reset.
    void gangFree(unsigned short, qxMemory**) override {}
    void free(void*) override {}
    // Block sizes are not stored, so callers must check this before relying on getMemorySize,
    // which answers 0.
    bool implementsGetMemorySize() override { return false; }
    unsigned int getMemorySize(const void*) override { return 0; }
    void dump(unsigned int unitSize, unsigned int unitsPerLine, unsigned int addressDigits,
              const char* filePath) override;

    static void dazRegisterInitialize();
    static inline qxMetaField* k_alignment = nullptr;
    static inline qxMetaField* k_rawMemory = nullptr;
    static inline qxMetaField* k_totalSize = nullptr;
    static inline qxMetaField* k_elementSize = nullptr;
    static inline qxMetaField* k_stackPtr = nullptr;
    static inline qxMetaField* k_isActive = nullptr;
    static inline qxMetaField* k_isVorthexMemory = nullptr;
    static inline qxMetaField* k_eventTracker = nullptr;

    char* _stackPtr = nullptr; // the first free byte

private:
    // Returns null and changes nothing if the pool is inactive or the block does not fit.
    char* bump(unsigned int size, unsigned int alignment);
    qxResult bumpGang(unsigned short count, const unsigned int* sizes, qxMemory** blocks,
                      const unsigned short* alignments);
};

} // namespace Qon::Core
