/*
 * Hands out memory by moving _stackPtr upward through a region whose start and length are already
 * in _rawMemory and _totalSize. The allocation calls only work out a size and an alignment; bump
 * does the range check and moves the pointer. activate must run first, since bump refuses while
 * _isActive is false. Space becomes reusable through reset, deactivate or a new activate, and
 * blocks handed out before that must no longer be used. No lock is taken, so callers sharing a
 * pool have to serialize their calls.
 */
#include "engine/core/qxFastStackMemoryPool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/core/qxEventTracker.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

static const qxVoidFunction qxFastStackMemoryPool_regDependents[] = {&qxEventTracker::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxFastStackMemoryPool, qxMemoryPool, &qxFastStackMemoryPool::dazRegisterInitialize,
                   nullptr, qxFastStackMemoryPool_regDependents)

void qxFastStackMemoryPool::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxFastStackMemoryPool, _alignment, qxUnsignedShortMetaField),
        QX_FIELD(qxFastStackMemoryPool, _rawMemory, qxRawRefMetaField),
        QX_FIELD(qxFastStackMemoryPool, _totalSize, qxUnsignedLongMetaField),
        QX_FIELD(qxFastStackMemoryPool, _elementSize, qxUnsignedIntMetaField),
        QX_FIELD(qxFastStackMemoryPool, _stackPtr, qxRawRefMetaField),
        QX_FIELD(qxFastStackMemoryPool, _isActive, qxBoolMetaField),
        QX_FIELD(qxFastStackMemoryPool, _isVorthexMemory, qxBoolMetaField),
        QX_FIELD(qxFastStackMemoryPool, _eventTracker, qxRawRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The index is the position in the array above, so 0 is _alignment; a field inserted before it
    // shifts this number.
    declared.as<qxUnsignedShortMetaField>(0)->setDefault((unsigned short)4);
    declared.complete();
}

// ---- Region and settings

void qxFastStackMemoryPool::activate()
{
    // The region must be in place before this call, because _stackPtr is taken from _rawMemory
    // here and a null start makes bump refuse.
    _isActive = true;
    _stackPtr = static_cast<char*>(_rawMemory);
}

void qxFastStackMemoryPool::reset()
{
    _stackPtr = static_cast<char*>(_rawMemory);
}

void qxFastStackMemoryPool::deactivate()
{
    // reset leaves _stackPtr at the start of the region, not null, so it is _isActive that stops
    // later allocations.
    reset();
    _isActive = false;
}

// ---- The pointer

char* qxFastStackMemoryPool::bump(unsigned int size, unsigned int alignment)
{
    if (!_isActive || !_stackPtr)
        return nullptr;
    uintptr_t at = reinterpret_cast<uintptr_t>(_stackPtr) +
                   qxAlignmentGap(reinterpret_cast<uintptr_t>(_stackPtr), alignment);
    uintptr_t end = reinterpret_cast<uintptr_t>(_rawMemory) + _totalSize;
    // Comparing the space left with size avoids computing at + size, which could wrap. With the
    // region at 0x1000, 64 bytes long, _stackPtr at 0x1005, size 16 and alignment 8, at is 0x1008,
    // 56 bytes are left and _stackPtr becomes 0x1018. A refusal leaves _stackPtr unmoved.
    if (at > end || end - at < size)
        return nullptr;
    _stackPtr = reinterpret_cast<char*>(at + size);
    return reinterpret_cast<char*>(at);
}

// A request for 0 bytes takes 1, so two such blocks still get different addresses. The pool's
// _alignment is a minimum that the caller can raise but not lower.
qxMemory* qxFastStackMemoryPool::mallocAligned(unsigned int size, unsigned short alignment)
{
    return reinterpret_cast<qxMemory*>(
        bump(std::max(size, 1u), std::max<unsigned int>(_alignment, alignment)));
}

qxMemory* qxFastStackMemoryPool::callocAligned(unsigned int count, unsigned int size,
                                               unsigned short alignment)
{
    // The product is formed in 64 bits so that an oversized request is refused: 65536 * 65536
    // would wrap to 0 in 32 bits.
    unsigned long long bytes = (unsigned long long)count * size;
    if (bytes > 0xFFFFFFFFull)
        return nullptr;
    unsigned int length = bytes ? (unsigned int)bytes : 1;
    char* block = bump(length, std::max<unsigned int>(_alignment, alignment));
    if (block)
        std::memset(block, 0, length);
    return reinterpret_cast<qxMemory*>(block);
}

qxMemory* qxFastStackMemoryPool::allocElement()
{
    return _elementSize ? reinterpret_cast<qxMemory*>(bump(_elementSize, _alignment)) : nullptr;
}

// Blocks cannot be resized: only a request without a block is served.
qxMemory* qxFastStackMemoryPool::reallocAligned(void* block, unsigned int size, unsigned short alignment)
{
    return block ? nullptr : mallocAligned(size, alignment);
}

// Serves all the sizes or none. The blocks follow each other in the region, and the entries of
// blocks count only when kSuccess is returned.
qxResult qxFastStackMemoryPool::bumpGang(unsigned short count, const unsigned int* sizes, qxMemory** blocks,
                                         const unsigned short* alignments)
{
    if (!count || !sizes || !blocks)
        return Qon::kFailure;
    char* before = _stackPtr;
    for (unsigned int i = 0; i < count; ++i)
    {
        unsigned int alignment = alignments ? std::max<unsigned int>(_alignment, alignments[i]) : _alignment;
        blocks[i] = reinterpret_cast<qxMemory*>(bump(std::max(sizes[i], 1u), alignment));
        if (!blocks[i])
        {
            // Moving the pointer back returns the space of the blocks already placed in this call.
            _stackPtr = before;
            return Qon::kFailure;
        }
    }
    return Qon::kSuccess;
}

qxResult qxFastStackMemoryPool::gangAlloc(unsigned short count, const unsigned int* sizes, qxMemory** blocks)
{
    return bumpGang(count, sizes, blocks, nullptr);
}

qxResult qxFastStackMemoryPool::gangAllocAligned(unsigned short count, const unsigned int* sizes,
                                                 qxMemory** blocks, const unsigned short* alignments)
{
    return bumpGang(count, sizes, blocks, alignments);
}

// ---- Questions

unsigned long long qxFastStackMemoryPool::getTotalAllocatedSize()
{
    // Measured from the pointer, so alignment gaps between blocks count as allocated.
    return _stackPtr ? (unsigned long long)(_stackPtr - static_cast<char*>(_rawMemory)) : 0;
}

unsigned long long qxFastStackMemoryPool::getTotalFreeSize()
{
    return _stackPtr ? _totalSize - getTotalAllocatedSize() : _totalSize;
}

void qxFastStackMemoryPool::dump(unsigned int unitSize, unsigned int unitsPerLine, unsigned int addressDigits,
                                 const char* filePath)
{
    dumpRegion(unitSize, unitsPerLine, addressDigits, getTotalAllocatedSize(), filePath);
}

} // namespace Qon::Core
