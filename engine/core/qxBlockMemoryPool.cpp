#include "engine/core/qxBlockMemoryPool.h"

#include "engine/core/qxEventTracker.h"

#include <cstdint>
#include <cstring>

#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

// The descriptor list class registers after the pool.
static const qxVoidFunction blockPoolDependents[] = {&qxMemoryDescriptorList::dazRegister,
                                                     &qxEventTracker::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxBlockMemoryPool, qxMemoryPool, &qxBlockMemoryPool::dazRegisterInitialize, nullptr,
                   blockPoolDependents)

void qxBlockMemoryPool::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxBlockMemoryPool, _size, qxUnsignedIntMetaField),
        QX_FIELD(qxBlockMemoryPool, _block, qxRawRefMetaField),
        QX_FIELD(qxBlockMemoryPool, _descriptors, qxObjectRefMetaField),
        QX_FIELD(qxBlockMemoryPool, _defaultAlignment, qxUnsignedShortMetaField),
        QX_FIELD(qxBlockMemoryPool, _isVorthex, qxBoolMetaField),
        QX_FIELD(qxBlockMemoryPool, _isActive, qxBoolMetaField),
        QX_FIELD(qxBlockMemoryPool, _elementSize, qxUnsignedIntMetaField),
        QX_FIELD(qxBlockMemoryPool, _eventTracker, qxRawRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxObjectRefMetaField* list = declared.as<qxObjectRefMetaField>(2);
    list->_metaObject = qxMemoryDescriptorList::getClassTypeLazy();
    list->_construct = list->_destruct = true;
    list->_refCounted = false;
    declared.as<qxUnsignedShortMetaField>(3)->setDefault((unsigned short)4);
    declared.as<qxUnsignedIntMetaField>(6)->setDefault(4u);
    declared.complete();
}

// ---- The descriptor list

bool qxBlockMemoryPool::reserveDescriptors(int extra)
{
    if (!_descriptors)
        return false;
    int required = _descriptors->getCount() + extra;
    if (required > _descriptors->getCapacity())
        _descriptors->setCapacity(qxDataList::growCapacity(_descriptors->getCapacity(), required),
                                  (int)sizeof(qxMemoryDescriptor));
    return _descriptors->getCapacity() >= required;
}

void qxBlockMemoryPool::insertDescriptor(int index, unsigned int value)
{
    qxMemoryDescriptor descriptor{value};
    _descriptors->insert(index, 1, &descriptor);
}

void qxBlockMemoryPool::removeDescriptor(int index)
{
    _descriptors->remove(index);
}

char* qxBlockMemoryPool::pieceAddress(int index) const
{
    char* p = _block;
    for (int i = 0; i < index; ++i)
        p += descriptors()[i] & kLengthMask;
    return p;
}

int qxBlockMemoryPool::getDescriptorIndex(const void* address) const
{
    const char* p = _block;
    for (int i = 0; i < getDescriptorCount(); ++i)
    {
        if (p == address)
            return i;
        if (p > static_cast<const char*>(address))
            return -1;
        p += descriptors()[i] & kLengthMask;
    }
    return -1;
}

// Room for the two descriptors that a split may add is reserved before a piece is chosen.
void qxBlockMemoryPool::allocateBlock(int index, unsigned int size, unsigned int gapBefore)
{
    unsigned int length = descriptors()[index] & kLengthMask;
    unsigned int gapAfter = length - size - gapBefore;
    descriptors()[index] = size | kInUse;
    if (gapAfter)
        insertDescriptor(index + 1, gapAfter);
    if (gapBefore)
        insertDescriptor(index, gapBefore);
}

void qxBlockMemoryPool::freeBlock(int index, int* mergedIndex, unsigned int* precedingFreeLength)
{
    unsigned int* d = descriptors();
    d[index] &= kLengthMask;
    unsigned int preceding = 0;
    if (index > 0 && !(d[index - 1] & kInUse))
    {
        preceding = d[index - 1];
        d[index - 1] += d[index];
        removeDescriptor(index);
        --index;
    }
    while (index + 1 < getDescriptorCount() && !(descriptors()[index + 1] & kInUse))
    {
        descriptors()[index] += descriptors()[index + 1];
        removeDescriptor(index + 1);
    }
    if (mergedIndex)
        *mergedIndex = index;
    if (precedingFreeLength)
        *precedingFreeLength = preceding;
}

bool qxBlockMemoryPool::sanityCheck() const
{
    unsigned long long total = 0;
    for (int i = 0; i < getDescriptorCount(); ++i)
    {
        total += descriptors()[i] & kLengthMask;
        if (i > 0 && !(descriptors()[i] & kInUse) && !(descriptors()[i - 1] & kInUse))
            return false;
    }
    return total == _size;
}

// ---- Settings and state

qxResult qxBlockMemoryPool::setRawMemoryForPool(void* memory, unsigned long long size, bool isEngineMemory)
{
    if (_isActive)
        return Qon::kFailure;
    _size = (unsigned int)size;
    _block = static_cast<char*>(memory);
    _isVorthex = isEngineMemory;
    return Qon::kSuccess;
}

void qxBlockMemoryPool::activate()
{
    if (getDescriptorCount() == 0 && _size && reserveDescriptors(1))
        insertDescriptor(0, _size & kLengthMask);
    _isActive = true;
}

void qxBlockMemoryPool::deactivate()
{
    if (_descriptors)
        _descriptors->resizeAndSetCount(0, (int)sizeof(qxMemoryDescriptor));
    _isActive = false;
}

void qxBlockMemoryPool::reset()
{
    deactivate();
    activate();
}

qxResult qxBlockMemoryPool::setAlignment(unsigned short alignment)
{
    _defaultAlignment = alignment < 4 ? 4 : alignment;
    return Qon::kSuccess;
}

unsigned long long qxBlockMemoryPool::getTotalFreeSize()
{
    unsigned long long sum = 0;
    for (int i = 0; i < getDescriptorCount(); ++i)
        if (!(descriptors()[i] & kInUse))
            sum += descriptors()[i];
    return sum;
}

unsigned long long qxBlockMemoryPool::getTotalAllocatedSize()
{
    unsigned long long sum = 0;
    for (int i = 0; i < getDescriptorCount(); ++i)
        if (descriptors()[i] & kInUse)
            sum += descriptors()[i] & kLengthMask;
    return sum;
}

unsigned long long qxBlockMemoryPool::getTotalAllocatedSizeWithOverhead()
{
    unsigned long long sum = 0;
    for (int i = 0; i < getDescriptorCount(); ++i)
        if (descriptors()[i] & kInUse)
            sum += (descriptors()[i] & kLengthMask) + 4;
    return sum;
}

unsigned long long qxBlockMemoryPool::getLargestAvailableAllocationSize()
{
    unsigned int largest = 0;
    for (int i = 0; i < getDescriptorCount(); ++i)
        if (!(descriptors()[i] & kInUse) && descriptors()[i] > largest)
            largest = descriptors()[i];
    return largest;
}

unsigned int qxBlockMemoryPool::getMemorySize(const void* block)
{
    int index = getDescriptorIndex(block);
    return index < 0 ? 0 : descriptors()[index] & kLengthMask;
}

// ---- Allocation

qxMemory* qxBlockMemoryPool::reallocAligned(void* block, unsigned int size, unsigned short alignment)
{
    unsigned int a = alignment > _defaultAlignment ? alignment : _defaultAlignment;
    if (a == 0)
        a = 1;
    unsigned int oldSize = 0;
    int merged = -1;
    unsigned int precedingFree = 0;
    if (block)
    {
        int index = getDescriptorIndex(block);
        if (index < 0)
            return nullptr;
        oldSize = descriptors()[index] & kLengthMask;
        freeBlock(index, &merged, &precedingFree);
    }
    if (size == 0)
        return nullptr;
    if (size > kLengthMask || !reserveDescriptors(2))
    {
        if (block)
            allocateBlock(merged, oldSize, precedingFree);
        return nullptr;
    }

    // Scores are computed in signed 32-bit arithmetic with wrap-around, as squares of piece sizes.
    auto square = [](unsigned int v) { return v * v; };
    int32_t best = 0x7FFFFFFF;
    int winner = -1;
    unsigned int winnerGap = 0;
    char* p = _block;
    for (int i = 0; i < getDescriptorCount(); p += descriptors()[i] & kLengthMask, ++i)
    {
        unsigned int d = descriptors()[i];
        if (d & kInUse)
            continue;
        unsigned int lead = (unsigned int)((a - reinterpret_cast<uintptr_t>(p) % a) % a);
        if (d < size + lead)
            continue;
        unsigned int after = d - size - lead;
        int32_t atStart = (int32_t)(square(d) - square(lead) - square(after));
        if (atStart < best)
        {
            best = atStart;
            winner = i;
            winnerGap = lead;
        }
        unsigned int endAfter = (d - lead - size) % a;
        unsigned int endBefore = d - size - endAfter;
        int32_t atEnd = (int32_t)(square(d) - square(endAfter) - square(endBefore));
        if (atEnd < best)
        {
            best = atEnd;
            winner = i;
            winnerGap = endBefore;
        }
    }
    if (winner < 0)
    {
        if (block)
            allocateBlock(merged, oldSize, precedingFree);
        return nullptr;
    }
    char* result = pieceAddress(winner) + winnerGap;
    allocateBlock(winner, size, winnerGap);
    if (block && result != block && oldSize)
        std::memmove(result, block, oldSize < size ? oldSize : size);
    return reinterpret_cast<qxMemory*>(result);
}

qxResult qxBlockMemoryPool::gangAlloc(unsigned short count, const unsigned int* sizes, qxMemory** blocks)
{
    for (unsigned short i = 0; i < count; ++i)
    {
        blocks[i] = malloc(sizes[i]);
        if (!blocks[i])
        {
            gangFree(i, blocks);
            return Qon::kFailure;
        }
    }
    return Qon::kSuccess;
}

qxResult qxBlockMemoryPool::gangAllocAligned(unsigned short count, const unsigned int* sizes,
                                             qxMemory** blocks, const unsigned short* alignments)
{
    for (unsigned short i = 0; i < count; ++i)
    {
        blocks[i] = mallocAligned(sizes[i], alignments[i]);
        if (!blocks[i])
        {
            gangFree(i, blocks);
            return Qon::kFailure;
        }
    }
    return Qon::kSuccess;
}

void qxBlockMemoryPool::gangFree(unsigned short count, qxMemory** blocks)
{
    for (unsigned short i = 0; i < count; ++i)
        free(blocks[i]);
}

void qxBlockMemoryPool::free(void* block)
{
    if (!block)
        return;
    int index = getDescriptorIndex(block);
    if (index >= 0 && (descriptors()[index] & kInUse))
        freeBlock(index, nullptr, nullptr);
}

} // namespace Qon::Core
