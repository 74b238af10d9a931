#pragma once

#include "engine/core/qxDataList.h"
#include "engine/core/qxMemoryPool.h"

namespace Qon::Core
{

// A pool over one region that its user supplies. The region holds nothing but the blocks: a list
// of descriptors (bit 31 in use, bits 0-30 the length) records the consecutive pieces that tile
// it. Allocation is best fit, scoring where in a free piece an aligned block would leave the
// fewest, largest gaps; blocks are resized in place where they can be.
//
// While active the pool works from an index of its pieces by offset (the free ones in address
// order, the used ones hashed), so that a request costs the free pieces it scores and not every
// piece before it; the descriptor list is written from the index when it is read.
//
class qxBlockMemoryPool : public qxMemoryPoolKind
{
    QX_DECLARE_CLASS(qxBlockMemoryPool)
public:
    enum : unsigned int
    {
        kInUse = 0x80000000u,
        kLengthMask = 0x7FFFFFFFu
    };

    qxBlockMemoryPool() {}

    qxResult setRawMemoryForPool(void* memory, unsigned long long size, bool isEngineMemory) override;
    bool usesVorthexRawMemory() override { return _isVorthex; }
    void* getRawMemoryForPool() override { return _block; }
    bool usesRawMemory() override { return true; }
    void activate() override;
    void reset() override;
    void deactivate() override;
    unsigned long long getPoolSize() override { return 0; }
    qxResult setAlignment(unsigned short alignment) override;
    unsigned short getAlignment() override { return _defaultAlignment; }
    unsigned long long getMaxSize() override { return _size; }
    unsigned long long getTotalFreeSize() override;
    unsigned long long getTotalAllocatedSize() override;
    unsigned long long getTotalAllocatedSizeWithOverhead() override;
    unsigned long long getLargestAvailableAllocationSize() override;
    qxMemory* mallocAligned(unsigned int size, unsigned short alignment) override
    {
        return reallocAligned(nullptr, size, alignment);
    }
    // The pool's one allocation routine: allocation, resizing and (size 0) freeing.
    qxMemory* reallocAligned(void* block, unsigned int size, unsigned short alignment) override;
    qxResult gangAlloc(unsigned short count, const unsigned int* sizes, qxMemory** blocks) override;
    qxResult gangAllocAligned(unsigned short count, const unsigned int* sizes, qxMemory** blocks,
                              const unsigned short* alignments) override;
    void gangFree(unsigned short count, qxMemory** blocks) override;
    void free(void* block) override;
    unsigned int getMemorySize(const void* block) override;
    bool contains(const void* block) override;
    void dump(unsigned int, unsigned int, unsigned int, const char*) override {}
    void userDestruct() override;

    int getDescriptorIndex(const void* address) const;
    void allocateBlock(int index, unsigned int size, unsigned int gapBefore);
    void freeBlock(int index, int* mergedIndex, unsigned int* precedingFreeLength);
    bool sanityCheck() const;

    int getDescriptorCount() const
    {
        syncDescriptors();
        return _descriptors ? _descriptors->getCount() : 0;
    }
    unsigned int getDescriptor(int i) const
    {
        syncDescriptors();
        return descriptors()[i];
    }

    static void dazRegisterInitialize();
    static inline qxMetaField* k_size = nullptr;
    static inline qxMetaField* k_block = nullptr;
    static inline qxMetaField* k_descriptors = nullptr;
    static inline qxMetaField* k_defaultAlignment = nullptr;
    static inline qxMetaField* k_isVorthex = nullptr;
    static inline qxMetaField* k_isActive = nullptr;
    static inline qxMetaField* k_elementSize = nullptr;
    static inline qxMetaField* k_eventTracker = nullptr;

    unsigned int _size;
    char* _block;
    qxMemoryDescriptorList* _descriptors;
    unsigned short _defaultAlignment;
    bool _isVorthex;

private:
    struct Pieces;

    unsigned int* descriptors() const { return static_cast<unsigned int*>(_descriptors->getData()); }
    bool reserveDescriptors(int extra);
    void insertDescriptor(int index, unsigned int value);
    void removeDescriptor(int index);
    char* pieceAddress(int index) const;
    // The list written from the index after the index changed.
    void syncDescriptors() const;
    // The index read from the list, where the list was changed through its index-based members.
    void indexDescriptors();
    // The offset of a piece's start in the region, or -1 when the address lies outside it.
    long long offsetOf(const void* address) const;
    void freeAt(unsigned int offset, unsigned int* mergedOffset, unsigned int* mergedLength,
                unsigned int* precedingFreeLength);
    void allocateAt(unsigned int offset, unsigned int length, unsigned int size, unsigned int gapBefore);

    Pieces* _pieces = nullptr;
};

} // namespace Qon::Core
