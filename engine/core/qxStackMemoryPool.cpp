#include "engine/core/qxStackMemoryPool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/core/qxEventTracker.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

namespace
{

constexpr uint32_t kFreed = 0x80000000u;
constexpr uint32_t kLength = 0x7FFFFFFFu;

uint32_t entry(const char* slot)
{
    uint32_t value;
    std::memcpy(&value, slot, 4);
    return value;
}

void setEntry(char* slot, uint32_t value)
{
    std::memcpy(slot, &value, 4);
}

} // namespace

static const qxVoidFunction qxStackMemoryPool_regDependents[] = {&qxEventTracker::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxStackMemoryPool, qxMemoryPool, &qxStackMemoryPool::dazRegisterInitialize, nullptr,
                   qxStackMemoryPool_regDependents)

void qxStackMemoryPool::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxStackMemoryPool, _alignment, qxUnsignedShortMetaField),
        QX_FIELD(qxStackMemoryPool, _rawMemory, qxRawRefMetaField),
        QX_FIELD(qxStackMemoryPool, _totalSize, qxUnsignedLongMetaField),
        QX_FIELD(qxStackMemoryPool, _elementSize, qxUnsignedIntMetaField),
        QX_FIELD(qxStackMemoryPool, _stackPtr, qxRawRefMetaField),
        QX_FIELD(qxStackMemoryPool, _nextInt, qxRawRefMetaField),
        QX_FIELD(qxStackMemoryPool, _isActive, qxBoolMetaField),
        QX_FIELD(qxStackMemoryPool, _isVorthexMemory, qxBoolMetaField),
        QX_FIELD(qxStackMemoryPool, _eventTracker, qxRawRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxUnsignedShortMetaField>(0)->setDefault((unsigned short)4);
    declared.complete();
}

// ---- Region and settings

char* qxStackMemoryPool::tableStart() const
{
    uintptr_t last = reinterpret_cast<uintptr_t>(_rawMemory) + _totalSize - 4;
    return reinterpret_cast<char*>(last & ~uintptr_t(3));
}

void qxStackMemoryPool::activate()
{
    if (!_rawMemory)
        return;
    reset();
    _isActive = true;
}

void qxStackMemoryPool::reset()
{
    if (!_rawMemory)
        return;
    _stackPtr = static_cast<char*>(_rawMemory);
    _nextInt = tableStart();
}

void qxStackMemoryPool::deactivate()
{
    reset();
    _isActive = false;
}

// ---- The stack

char* qxStackMemoryPool::push(unsigned int size, unsigned int alignment)
{
    if (!_isActive)
        return nullptr;
    unsigned long long need =
        (unsigned long long)size + qxAlignmentGap(reinterpret_cast<uintptr_t>(_stackPtr), alignment);
    if (need > kLength || _nextInt - _stackPtr < (long long)need)
        return nullptr;
    char* block = _stackPtr + (need - size);
    setEntry(_nextInt, uint32_t(need));
    _nextInt -= 4;
    _stackPtr += need;
    return block;
}

void qxStackMemoryPool::popReclaiming(unsigned int count)
{
    for (unsigned int i = 0; i < count && hasEntries(); ++i)
    {
        _nextInt += 4;
        _stackPtr -= entry(_nextInt) & kLength;
    }
    while (hasEntries() && _stackPtr > static_cast<char*>(_rawMemory) && (entry(_nextInt + 4) & kFreed))
    {
        _nextInt += 4;
        _stackPtr -= entry(_nextInt) & kLength;
    }
}

char* qxStackMemoryPool::entryOf(const void* block, char** end) const
{
    const char* at = static_cast<const char*>(block);
    char* top = _stackPtr;
    for (char* slot = _nextInt + 4; slot <= tableStart(); slot += 4)
    {
        char* start = top - (entry(slot) & kLength);
        if (at >= start && at < top)
        {
            *end = top;
            return slot;
        }
        top = start;
    }
    return nullptr;
}

qxMemory* qxStackMemoryPool::malloc(unsigned int size)
{
    return size ? reinterpret_cast<qxMemory*>(push(size, _alignment)) : nullptr;
}

qxMemory* qxStackMemoryPool::mallocAligned(unsigned int size, unsigned short alignment)
{
    return reinterpret_cast<qxMemory*>(
        push(std::max(size, 1u), std::max<unsigned int>(_alignment, alignment)));
}

qxMemory* qxStackMemoryPool::callocAligned(unsigned int count, unsigned int size, unsigned short alignment)
{
    unsigned long long bytes = (unsigned long long)count * size;
    if (bytes > kLength)
        return nullptr;
    unsigned int length = bytes ? (unsigned int)bytes : 1;
    char* block = push(length, std::max<unsigned int>(_alignment, alignment));
    if (block)
        std::memset(block, 0, length);
    return reinterpret_cast<qxMemory*>(block);
}

qxMemory* qxStackMemoryPool::allocElement()
{
    return _elementSize ? reinterpret_cast<qxMemory*>(push(_elementSize, _alignment)) : nullptr;
}

qxMemory* qxStackMemoryPool::reallocAligned(void* block, unsigned int size, unsigned short alignment)
{
    qxMemory* fresh = size ? mallocAligned(size, alignment) : nullptr;
    if (!block)
        return fresh;
    if (fresh)
        std::memcpy(fresh, block, std::min(getMemorySize(block), size));
    free(block);
    return fresh;
}

void qxStackMemoryPool::free(void* block)
{
    if (!block || !hasEntries())
        return;
    char* top = _stackPtr - (entry(_nextInt + 4) & kLength);
    if (static_cast<char*>(block) < top)
    {
        // Below the topmost allocation: marked now, reclaimed when what lies above it goes.
        char* end;
        if (char* slot = entryOf(block, &end))
            setEntry(slot, entry(slot) | kFreed);
        return;
    }
    popReclaiming(1);
}

qxResult qxStackMemoryPool::pushGang(unsigned short count, const unsigned int* sizes, qxMemory** blocks,
                                     const unsigned short* alignments)
{
    if (!count || !sizes || !blocks)
        return Qon::kFailure;
    char* stack = _stackPtr;
    char* next = _nextInt;
    bool fits = _isActive;
    for (unsigned int i = 0; fits && i < count; ++i)
    {
        unsigned int alignment = alignments ? std::max<unsigned int>(_alignment, alignments[i]) : _alignment;
        unsigned long long need =
            (unsigned long long)sizes[i] + qxAlignmentGap(reinterpret_cast<uintptr_t>(stack), alignment);
        fits = need <= kLength && next - stack >= (long long)need;
        if (!fits)
            break;
        blocks[i] = reinterpret_cast<qxMemory*>(stack + (need - sizes[i]));
        setEntry(next, uint32_t(need));
        next -= 4;
        stack += need;
    }
    if (!fits)
    {
        std::fill(blocks, blocks + count, nullptr);
        return Qon::kFailure;
    }
    _stackPtr = stack;
    _nextInt = next;
    return Qon::kSuccess;
}

qxResult qxStackMemoryPool::gangAlloc(unsigned short count, const unsigned int* sizes, qxMemory** blocks)
{
    return pushGang(count, sizes, blocks, nullptr);
}

qxResult qxStackMemoryPool::gangAllocAligned(unsigned short count, const unsigned int* sizes,
                                             qxMemory** blocks, const unsigned short* alignments)
{
    return pushGang(count, sizes, blocks, alignments);
}

void qxStackMemoryPool::gangFree(unsigned short count, qxMemory** blocks)
{
    if (!count || !blocks || !hasEntries())
        return;
    // The members are count consecutive allocations, the last one the most recent.
    char* newest = reinterpret_cast<char*>(blocks[count - 1]);
    char* top = _stackPtr - (entry(_nextInt + 4) & kLength);
    if (newest >= top)
    {
        popReclaiming(count);
        return;
    }
    char* end;
    char* slot = entryOf(newest, &end);
    for (unsigned int i = 0; slot && i < count && slot <= tableStart(); ++i, slot += 4)
        setEntry(slot, entry(slot) | kFreed);
}

// ---- Questions

unsigned int qxStackMemoryPool::getMemorySize(const void* block)
{
    char* end;
    return entryOf(block, &end) ? (unsigned int)(end - static_cast<const char*>(block)) : 0;
}

unsigned long long qxStackMemoryPool::getTotalFreeSize()
{
    return _isActive && _nextInt > _stackPtr ? (unsigned long long)(_nextInt - _stackPtr) : 0;
}

unsigned long long qxStackMemoryPool::getTotalAllocatedSize()
{
    unsigned long long used = 0;
    if (_isActive)
        for (char* slot = _nextInt + 4; slot <= tableStart(); slot += 4)
            used += entry(slot) & kLength;
    return used;
}

unsigned long long qxStackMemoryPool::getTotalAllocatedSizeWithOverhead()
{
    return _totalSize - getLargestAvailableAllocationSize();
}

void qxStackMemoryPool::dump(unsigned int unitSize, unsigned int unitsPerLine, unsigned int addressDigits,
                             const char* filePath)
{
    if (_stackPtr)
        dumpRegion(unitSize, unitsPerLine, addressDigits, _stackPtr - static_cast<char*>(_rawMemory),
                   filePath);
}

} // namespace Qon::Core
