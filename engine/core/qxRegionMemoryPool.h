#pragma once

#include <cstdint>

#include "engine/core/qxMemory.h"
#include "engine/core/qxResult.h"

namespace Qon::Core
{

// What the pools that manage one region handed to them (fixed-size, stack and fast-stack) share:
// the region is given while the pool is inactive, a block belongs to the pool when it lies in
// the region, and a dump shows the region's bytes.
template <class Pool>
qxResult qxSetPoolRegion(Pool* pool, void* memory, unsigned long long size, bool isEngineMemory)
{
    if (pool->_isActive)
        return Qon::kFailure;
    pool->_rawMemory = memory;
    pool->_totalSize = size;
    pool->_isVorthexMemory = isEngineMemory;
    return Qon::kSuccess;
}

template <class Pool> bool qxRegionContains(const Pool* pool, const void* block)
{
    uintptr_t start = reinterpret_cast<uintptr_t>(pool->_rawMemory), at = reinterpret_cast<uintptr_t>(block);
    return pool->_rawMemory && at >= start && at - start < pool->_totalSize;
}

template <class Pool>
void qxDumpRegion(const Pool* pool, unsigned int unitSize, unsigned int unitsPerLine,
                  unsigned int addressDigits, unsigned long long length, const char* filePath)
{
    if (pool->_rawMemory && length)
        qxMemory::dump(unitSize, unitsPerLine, addressDigits, pool->_rawMemory, length, filePath);
}

// The gap from an address up to the next multiple of a power of two.
inline unsigned int qxAlignmentGap(uintptr_t address, unsigned int alignment)
{
    return alignment ? unsigned((alignment - (address % alignment)) % alignment) : 0;
}

} // namespace Qon::Core
