#include "engine/core/qxFixedSizeMemoryPool.h"

#include <algorithm>
#include <cstring>

#include "engine/core/qxEventTracker.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

static const qxVoidFunction qxFixedSizeMemoryPool_regDependents[] = {&qxEventTracker::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxFixedSizeMemoryPool, qxMemoryPool, &qxFixedSizeMemoryPool::dazRegisterInitialize,
                   nullptr, qxFixedSizeMemoryPool_regDependents)

void qxFixedSizeMemoryPool::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxFixedSizeMemoryPool, _alignment, qxUnsignedShortMetaField),
        QX_FIELD(qxFixedSizeMemoryPool, _rawMemory, qxRawRefMetaField),
        QX_FIELD(qxFixedSizeMemoryPool, _totalSize, qxUnsignedLongMetaField),
        QX_FIELD(qxFixedSizeMemoryPool, _elementSize, qxUnsignedIntMetaField),
        QX_FIELD(qxFixedSizeMemoryPool, _offset, qxUnsignedIntMetaField),
        QX_FIELD(qxFixedSizeMemoryPool, _numBits, qxUnsignedIntMetaField),
        QX_FIELD(qxFixedSizeMemoryPool, _bitArray, qxRawRefMetaField),
        QX_FIELD(qxFixedSizeMemoryPool, _lastAlloced, qxUnsignedIntMetaField),
        QX_FIELD(qxFixedSizeMemoryPool, _isActive, qxBoolMetaField),
        QX_FIELD(qxFixedSizeMemoryPool, _isVorthexMemory, qxBoolMetaField),
        QX_FIELD(qxFixedSizeMemoryPool, _eventTracker, qxRawRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxUnsignedShortMetaField>(0)->setDefault((unsigned short)4);
    declared.complete();
}

// The bit array is the pool's own.
void qxFixedSizeMemoryPool::userDeallocateFields()
{
    deactivate();
}

// ---- Region and settings

qxResult qxFixedSizeMemoryPool::setAlignment(unsigned short alignment)
{
    if (_isActive)
        return Qon::kFailure;
    _alignment = alignment;
    return Qon::kSuccess;
}

qxResult qxFixedSizeMemoryPool::setElementSize(unsigned int size)
{
    if (_isActive)
        return Qon::kFailure;
    _elementSize = size;
    return Qon::kSuccess;
}

void qxFixedSizeMemoryPool::activate()
{
    unsigned int alignment = _alignment ? _alignment : 1;
    unsigned int size = std::max(_elementSize, alignment);
    _elementSize = (size + alignment - 1) / alignment * alignment;
    if (alignment != 1)
        _offset = qxAlignmentGap(reinterpret_cast<uintptr_t>(_rawMemory), alignment);
    unsigned long long usable = _rawMemory && _totalSize > _offset ? _totalSize - _offset : 0;
    _numBits = (unsigned int)(usable / _elementSize);
    if (_numBits == 0)
        return;
    _bitArray = reinterpret_cast<unsigned char*>(qxMemory::qxCalloc(_numBits / 8 + 1, 1));
    if (!_bitArray)
        return;
    _lastAlloced = _numBits - 1;
    _isActive = true;
}

void qxFixedSizeMemoryPool::deactivate()
{
    if (_bitArray)
        qxMemory::qxFree(_bitArray);
    _bitArray = nullptr;
    _isActive = false;
}

void qxFixedSizeMemoryPool::reset()
{
    if (_bitArray)
        std::memset(_bitArray, 0, _numBits / 8 + 1);
}

// ---- Elements

unsigned int qxFixedSizeMemoryPool::gapOf(unsigned int index, unsigned int alignment) const
{
    return qxAlignmentGap(reinterpret_cast<uintptr_t>(element(index)), alignment);
}

unsigned int qxFixedSizeMemoryPool::findFree(unsigned int size, unsigned int alignment) const
{
    const unsigned int n = _numBits;
    unsigned int index = _lastAlloced + 1;
    for (unsigned int seen = 0; seen < n;)
    {
        if (index >= n)
            index = 0;
        // Eight elements in use at once are passed over together.
        if (index % 8 == 0 && index + 8 <= n && seen + 8 <= n && _bitArray[index / 8] == 0xFF)
        {
            index += 8;
            seen += 8;
            continue;
        }
        if (!inUse(index) && (alignment <= 1 || size + gapOf(index, alignment) <= _elementSize))
            return index;
        ++index;
        ++seen;
    }
    return n;
}

qxMemory* qxFixedSizeMemoryPool::takeElement()
{
    if (!_isActive)
        return nullptr;
    // The element after the last one allocated is the usual answer; the scan is for the rest.
    unsigned int index = _lastAlloced + 1 < _numBits ? _lastAlloced + 1 : 0;
    if (inUse(index))
        index = findFree(0, 1);
    if (index == _numBits)
        return nullptr;
    mark(index, true);
    _lastAlloced = index;
    return reinterpret_cast<qxMemory*>(element(index));
}

qxMemory* qxFixedSizeMemoryPool::malloc(unsigned int size)
{
    return size > _elementSize ? nullptr : takeElement();
}

qxMemory* qxFixedSizeMemoryPool::mallocAligned(unsigned int size, unsigned short alignment)
{
    if (size > _elementSize || !_isActive)
        return nullptr;
    unsigned int a = std::max<unsigned int>(_alignment, alignment);
    if (a == 0 || _elementSize % a == 0)
    {
        // Every element has the same gap.
        unsigned int gap = gapOf(0, a);
        if (size + gap > _elementSize)
            return nullptr;
        char* block = reinterpret_cast<char*>(takeElement());
        return block ? reinterpret_cast<qxMemory*>(block + gap) : nullptr;
    }
    unsigned int index = findFree(size, a);
    if (index == _numBits)
        return nullptr;
    mark(index, true);
    _lastAlloced = index;
    return reinterpret_cast<qxMemory*>(element(index) + gapOf(index, a));
}

qxMemory* qxFixedSizeMemoryPool::calloc(unsigned int count, unsigned int size)
{
    if ((unsigned long long)count * size > _elementSize)
        return nullptr;
    qxMemory* block = takeElement();
    if (block)
        std::memset(block, 0, _elementSize);
    return block;
}

qxMemory* qxFixedSizeMemoryPool::callocAligned(unsigned int count, unsigned int size,
                                               unsigned short alignment)
{
    unsigned long long bytes = (unsigned long long)count * size;
    if (bytes > _elementSize)
        return nullptr;
    qxMemory* block = mallocAligned((unsigned int)bytes, alignment);
    if (block)
        std::memset(block, 0, (size_t)bytes);
    return block;
}

qxMemory* qxFixedSizeMemoryPool::realloc(void* block, unsigned int size)
{
    if (size == 0)
    {
        free(block);
        return nullptr;
    }
    if (size > _elementSize)
        return nullptr;
    if (!block)
        return takeElement();
    unsigned int index = indexOf(block);
    unsigned int offset = (unsigned int)(static_cast<char*>(block) - element(index));
    if (offset + size <= _elementSize)
        return static_cast<qxMemory*>(block);
    qxMemory* moved = malloc(size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, std::min(size, _elementSize - offset));
    mark(index, false);
    return moved;
}

qxMemory* qxFixedSizeMemoryPool::reallocAligned(void* block, unsigned int size, unsigned short alignment)
{
    if (size == 0)
    {
        free(block);
        return nullptr;
    }
    if (size > _elementSize)
        return nullptr;
    if (!block)
        return mallocAligned(size, alignment);
    unsigned int a = std::max<unsigned int>(_alignment, alignment);
    unsigned int index = indexOf(block);
    unsigned int offset = (unsigned int)(static_cast<char*>(block) - element(index));
    unsigned int kept = std::min(size, _elementSize - offset);
    if (qxAlignmentGap(reinterpret_cast<uintptr_t>(block), a) == 0 && offset + size <= _elementSize)
        return static_cast<qxMemory*>(block);
    unsigned int gap = gapOf(index, a);
    if (size + gap <= _elementSize)
    {
        char* target = element(index) + gap;
        std::memmove(target, block, kept);
        return reinterpret_cast<qxMemory*>(target);
    }
    qxMemory* moved = mallocAligned(size, (unsigned short)a);
    if (!moved)
        return nullptr;
    mark(index, false);
    std::memcpy(moved, block, kept);
    return moved;
}

void qxFixedSizeMemoryPool::free(void* block)
{
    // Anything outside the elements (null included) is not this pool's.
    if (!_isActive || static_cast<char*>(block) < element(0))
        return;
    unsigned int index = indexOf(block);
    if (index < _numBits)
        mark(index, false);
}

qxResult qxFixedSizeMemoryPool::allocateRun(unsigned short count, const unsigned int* sizes,
                                            qxMemory** blocks, const unsigned short* alignments)
{
    if (!_isActive || !count || !sizes || !blocks)
        return Qon::kFailure;
    for (unsigned int j = 0; j < count; ++j)
        if (sizes[j] > _elementSize)
            return Qon::kFailure;
    auto alignmentOf = [&](unsigned int j) { return std::max<unsigned int>(_alignment, alignments[j]); };
    unsigned int run = 0, start = 0, index = _lastAlloced + 1;
    for (unsigned int seen = 0; seen < _numBits; ++seen, ++index)
    {
        if (index >= _numBits)
            index = 0;
        if (index == 0)
            run = 0; // a run never wraps
        bool fits =
            !inUse(index) && (!alignments || sizes[run] + gapOf(index, alignmentOf(run)) <= _elementSize);
        if (!fits)
        {
            run = 0;
            continue;
        }
        if (run == 0)
            start = index;
        if (++run < count)
            continue;
        for (unsigned int j = 0; j < count; ++j)
        {
            mark(start + j, true);
            unsigned int gap = alignments ? gapOf(start + j, alignmentOf(j)) : 0;
            blocks[j] = reinterpret_cast<qxMemory*>(element(start + j) + gap);
        }
        _lastAlloced = start + count - 1;
        return Qon::kSuccess;
    }
    return Qon::kFailure;
}

qxResult qxFixedSizeMemoryPool::gangAlloc(unsigned short count, const unsigned int* sizes, qxMemory** blocks)
{
    return allocateRun(count, sizes, blocks, nullptr);
}

qxResult qxFixedSizeMemoryPool::gangAllocAligned(unsigned short count, const unsigned int* sizes,
                                                 qxMemory** blocks, const unsigned short* alignments)
{
    return alignments ? allocateRun(count, sizes, blocks, alignments) : Qon::kFailure;
}

void qxFixedSizeMemoryPool::gangFree(unsigned short count, qxMemory** blocks)
{
    for (unsigned int i = 0; blocks && i < count; ++i)
        free(blocks[i]);
}

// ---- Questions

unsigned int qxFixedSizeMemoryPool::getMemorySize(const void* block)
{
    size_t into = (size_t)(static_cast<const char*>(block) - static_cast<char*>(_rawMemory) - _offset);
    return _elementSize - (unsigned int)(into % _elementSize);
}

unsigned long long qxFixedSizeMemoryPool::getTotalAllocatedSize()
{
    if (!_isActive)
        return 0;
    unsigned long long used = 0;
    for (unsigned int i = 0; i < _numBits; ++i)
        used += inUse(i);
    return used * _elementSize;
}

unsigned long long qxFixedSizeMemoryPool::getTotalFreeSize()
{
    if (!_isActive)
        return 0;
    return (unsigned long long)_numBits * _elementSize - getTotalAllocatedSize();
}

unsigned long long qxFixedSizeMemoryPool::getLargestAvailableAllocationSize()
{
    return _isActive && findFree(0, 1) != _numBits ? _elementSize : 0;
}

void qxFixedSizeMemoryPool::dump(unsigned int unitSize, unsigned int unitsPerLine, unsigned int addressDigits,
                                 const char* filePath)
{
    dumpRegion(unitSize, unitsPerLine, addressDigits, _totalSize, filePath);
}

} // namespace Qon::Core
