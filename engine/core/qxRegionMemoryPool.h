#pragma once

#include <cstdint>

#include "engine/core/qxMemoryPool.h"

namespace Qon::Core
{

// What the pools that manage one region handed to them (fixed-size, stack and fast-stack) share:
// the region is given while the pool is inactive, a block belongs to the pool when it lies in the
// region (used or not), and a dump shows the region's bytes. Not an engine class: each kind
// registers under qxMemoryPool.
class qxRegionMemoryPool : public qxMemoryPoolKind
{
public:
    qxResult setRawMemoryForPool(void* memory, unsigned long long size, bool isEngineMemory) override;
    bool usesVorthexRawMemory() override { return _isVorthexMemory; }
    void* getRawMemoryForPool() override { return _rawMemory; }
    bool usesRawMemory() override { return true; }
    qxResult setPoolSize(unsigned long long size) override;
    unsigned long long getPoolSize() override { return _totalSize; }
    qxResult setAlignment(unsigned short alignment) override;
    unsigned short getAlignment() override { return _alignment; }
    unsigned long long getMaxSize() override { return _totalSize; }
    bool contains(const void* block) override;

    unsigned short _alignment = 4;
    void* _rawMemory = nullptr;
    unsigned long long _totalSize = 0;
    bool _isVorthexMemory = false;

protected:
    // The memory dump of the region's first length bytes.
    void dumpRegion(unsigned int unitSize, unsigned int unitsPerLine, unsigned int addressDigits,
                    unsigned long long length, const char* filePath);
};

// The gap from an address up to the next multiple of a power of two.
inline unsigned int qxAlignmentGap(uintptr_t address, unsigned int alignment)
{
    return alignment ? unsigned((alignment - (address % alignment)) % alignment) : 0;
}

} // namespace Qon::Core
