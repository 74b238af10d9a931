#pragma once

#include "engine/core/qxRegionMemoryPool.h"

namespace Qon::Core
{

// A pool that cuts the region it is given into equal elements and keeps one bit for each
// (set = in use). Allocation scans the bits round-robin from the element after the last one
// allocated; there is no header in front of a block.
class qxFixedSizeMemoryPool : public qxRegionMemoryPool
{
    QX_DECLARE_CLASS(qxFixedSizeMemoryPool)
public:
    qxFixedSizeMemoryPool() {}

    void userDeallocateFields() override;

    void activate() override;
    void reset() override;
    void deactivate() override;
    qxResult setAlignment(unsigned short alignment) override;
    qxResult setElementSize(unsigned int size) override;
    unsigned long long getTotalFreeSize() override;
    unsigned long long getTotalAllocatedSize() override;
    unsigned long long getTotalAllocatedSizeWithOverhead() override { return getTotalAllocatedSize(); }
    unsigned long long getLargestAvailableAllocationSize() override;
    qxMemory* allocElement() override { return takeElement(); }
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
    unsigned int getMemorySize(const void* block) override;
    void dump(unsigned int unitSize, unsigned int unitsPerLine, unsigned int addressDigits,
              const char* filePath) override;

    static void dazRegisterInitialize();
    static inline qxMetaField* k_alignment = nullptr;
    static inline qxMetaField* k_rawMemory = nullptr;
    static inline qxMetaField* k_totalSize = nullptr;
    static inline qxMetaField* k_elementSize = nullptr;
    static inline qxMetaField* k_offset = nullptr;
    static inline qxMetaField* k_numBits = nullptr;
    static inline qxMetaField* k_bitArray = nullptr;
    static inline qxMetaField* k_lastAlloced = nullptr;
    static inline qxMetaField* k_isActive = nullptr;
    static inline qxMetaField* k_isVorthexMemory = nullptr;
    static inline qxMetaField* k_eventTracker = nullptr;

    unsigned int _offset;
    unsigned int _numBits;
    unsigned char* _bitArray = nullptr; // one bit per element, least significant first
    unsigned int _lastAlloced;

private:
    // The hot paths stay in this header so that they inline inside the shared library.
    qxMemory* takeElement();
    char* element(unsigned int index) const
    {
        return static_cast<char*>(_rawMemory) + _offset + (size_t)index * _elementSize;
    }
    bool inUse(unsigned int index) const { return _bitArray[index / 8] & (1u << (index % 8)); }
    void mark(unsigned int index, bool used)
    {
        unsigned char bit = (unsigned char)(1u << (index % 8));
        if (used)
            _bitArray[index / 8] |= bit;
        else
            _bitArray[index / 8] &= (unsigned char)~bit;
    }
    unsigned int gapOf(unsigned int index, unsigned int alignment) const;
    unsigned int indexOf(const void* block) const
    {
        size_t into = (size_t)(static_cast<const char*>(block) - static_cast<char*>(_rawMemory) - _offset);
        // Element sizes are mostly powers of two: a shift instead of a division.
        if ((_elementSize & (_elementSize - 1)) == 0)
            return (unsigned int)(into >> __builtin_ctz(_elementSize));
        return (unsigned int)(into / _elementSize);
    }
    // The first free element, scanning round from the one after the last allocation, whose gap
    // for the alignment leaves room for the size; the element count when there is none.
    unsigned int findFree(unsigned int size, unsigned int alignment) const;
    qxResult allocateRun(unsigned short count, const unsigned int* sizes, qxMemory** blocks,
                         const unsigned short* alignments);
};

} // namespace Qon::Core
