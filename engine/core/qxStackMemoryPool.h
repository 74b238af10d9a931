#pragma once

#include "engine/core/qxRegionMemoryPool.h"

namespace Qon::Core
{

// A pool that hands out the region it is given upward from its start and records the length of
// every allocation in a table of 32-bit entries growing downward from the region's end (bit 31 of
// an entry: freed, not yet reclaimed). Blocks may be freed in any order; space comes back when the
// topmost live allocation goes.
class qxStackMemoryPool : public qxRegionMemoryPool
{
    QX_DECLARE_CLASS(qxStackMemoryPool)
public:
    qxStackMemoryPool() {}

    void activate() override;
    void reset() override;
    void deactivate() override;
    qxResult setPoolSize(unsigned long long) override { return Qon::kFailure; }
    unsigned long long getTotalFreeSize() override;
    unsigned long long getTotalAllocatedSize() override;
    unsigned long long getTotalAllocatedSizeWithOverhead() override;
    unsigned long long getLargestAvailableAllocationSize() override { return getTotalFreeSize(); }
    qxMemory* allocElement() override;
    qxMemory* malloc(unsigned int size) override;
    qxMemory* mallocAligned(unsigned int size, unsigned short alignment) override;
    qxMemory* callocAligned(unsigned int count, unsigned int size, unsigned short alignment) override;
    qxMemory* reallocAligned(void* block, unsigned int size, unsigned short alignment) override;
    qxResult gangAlloc(unsigned short count, const unsigned int* sizes, qxMemory** blocks) override;
    qxResult gangAllocAligned(unsigned short count, const unsigned int* sizes, qxMemory** blocks,
                              const unsigned short* alignments) override;
    void gangFree(unsigned short count, qxMemory** blocks) override;
    void free(void* block) override;
    unsigned int getMemorySize(const void* block) override;
    void dump(unsigned int unitSize, unsigned int unitsPerLine, unsigned int addressDigits,
              const char* filePath) override;

    static void dazRegisterInitialize();
    static inline qxMetaField* k_alignment = nullptr;
    static inline qxMetaField* k_rawMemory = nullptr;
    static inline qxMetaField* k_totalSize = nullptr;
    static inline qxMetaField* k_elementSize = nullptr;
    static inline qxMetaField* k_stackPtr = nullptr;
    static inline qxMetaField* k_nextInt = nullptr;
    static inline qxMetaField* k_isActive = nullptr;
    static inline qxMetaField* k_isVorthexMemory = nullptr;
    static inline qxMetaField* k_eventTracker = nullptr;

    char* _stackPtr = nullptr; // the first free byte
    char* _nextInt = nullptr;  // the next free table slot

private:
    char* tableStart() const;
    bool hasEntries() const { return _nextInt < tableStart(); }
    char* push(unsigned int size, unsigned int alignment);
    // Pops the topmost allocation, then every one below it that was freed already.
    void popReclaiming(unsigned int count);
    // The table slot of the allocation that holds a block (null when none), and where that
    // allocation ends.
    char* entryOf(const void* block, char** end) const;
    qxResult pushGang(unsigned short count, const unsigned int* sizes, qxMemory** blocks,
                      const unsigned short* alignments);
};

} // namespace Qon::Core
