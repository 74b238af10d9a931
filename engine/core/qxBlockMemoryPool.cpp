#include "engine/core/qxBlockMemoryPool.h"

#include "engine/core/qxEventTracker.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

// The pieces by their offset in the region. Free pieces are kept in address order because the best
// fit scores them in that order (ties keep the lower address); used pieces are only ever looked up.
struct qxBlockMemoryPool::Pieces
{
    std::map<unsigned int, unsigned int> free;
    std::unordered_map<unsigned int, unsigned int> used;
    bool listStale = false;
};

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
    syncDescriptors();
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

void qxBlockMemoryPool::syncDescriptors() const
{
    if (!_pieces || !_pieces->listStale || !_descriptors)
        return;
    _pieces->listStale = false;
    std::vector<std::pair<unsigned int, unsigned int>> all(_pieces->used.begin(), _pieces->used.end());
    for (auto& piece : all)
        piece.second |= kInUse;
    all.insert(all.end(), _pieces->free.begin(), _pieces->free.end());
    std::sort(all.begin(), all.end());
    _descriptors->resizeAndSetCount((int)all.size(), (int)sizeof(qxMemoryDescriptor));
    for (size_t i = 0; i < all.size() && (int)i < _descriptors->getCount(); ++i)
        descriptors()[i] = all[i].second;
}

void qxBlockMemoryPool::indexDescriptors()
{
    if (!_pieces)
        _pieces = new Pieces;
    _pieces->free.clear();
    _pieces->used.clear();
    _pieces->listStale = false;
    unsigned int offset = 0;
    for (int i = 0; _descriptors && i < _descriptors->getCount(); ++i)
    {
        const unsigned int d = descriptors()[i];
        if (d & kInUse)
            _pieces->used.emplace(offset, d & kLengthMask);
        else
            _pieces->free.emplace(offset, d);
        offset += d & kLengthMask;
    }
}

long long qxBlockMemoryPool::offsetOf(const void* address) const
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    const uintptr_t base = reinterpret_cast<uintptr_t>(_block);
    if (!_block || at < base || at - base >= _size)
        return -1;
    return (long long)(at - base);
}

// As freeBlock, by offset: the piece at the offset becomes free and absorbs its free neighbours.
void qxBlockMemoryPool::freeAt(unsigned int offset, unsigned int* mergedOffset, unsigned int* mergedLength,
                               unsigned int* precedingFreeLength)
{
    auto& free = _pieces->free;
    unsigned int length = 0;
    if (auto used = _pieces->used.find(offset); used != _pieces->used.end())
    {
        length = used->second;
        _pieces->used.erase(used);
    }
    else if (auto piece = free.find(offset); piece != free.end())
    {
        length = piece->second;
        free.erase(piece);
    }
    const unsigned int end = offset + length;
    unsigned int start = offset;
    unsigned int preceding = 0;
    auto next = free.lower_bound(offset);
    auto merged = free.end();
    // The free pieces on either side grow or shrink in place: no node is made or dropped for them.
    if (next != free.begin())
    {
        auto before = std::prev(next);
        if (before->first + before->second == offset)
        {
            preceding = before->second;
            start = before->first;
            before->second += length;
            merged = before;
        }
    }
    if (merged == free.end())
        merged = free.emplace_hint(next, offset, length);
    if (next != free.end() && next->first == end)
    {
        merged->second += next->second;
        free.erase(next);
    }
    _pieces->listStale = true;
    *mergedOffset = start;
    *mergedLength = merged->second;
    *precedingFreeLength = preceding;
}

// As allocateBlock, by offset: the free piece at the offset becomes a leading gap, the used piece and
// the rest.
void qxBlockMemoryPool::allocateAt(unsigned int offset, unsigned int length, unsigned int size,
                                   unsigned int gapBefore)
{
    auto& free = _pieces->free;
    auto piece = free.find(offset);
    const unsigned int gapAfter = length - size - gapBefore;
    _pieces->used.emplace(offset + gapBefore, size);
    if (gapBefore)
    {
        piece->second = gapBefore;
        if (gapAfter)
            free.emplace_hint(std::next(piece), offset + gapBefore + size, gapAfter);
    }
    else if (gapAfter)
    {
        // The piece's node moves to the rest, which keeps its place among the free pieces.
        auto node = free.extract(piece++);
        node.key() = offset + size;
        node.mapped() = gapAfter;
        free.insert(piece, std::move(node));
    }
    else
    {
        free.erase(piece);
    }
    _pieces->listStale = true;
}

// Room for the two descriptors that a split may add is reserved before a piece is chosen.
void qxBlockMemoryPool::allocateBlock(int index, unsigned int size, unsigned int gapBefore)
{
    syncDescriptors();
    unsigned int length = descriptors()[index] & kLengthMask;
    unsigned int gapAfter = length - size - gapBefore;
    descriptors()[index] = size | kInUse;
    if (gapAfter)
        insertDescriptor(index + 1, gapAfter);
    if (gapBefore)
        insertDescriptor(index, gapBefore);
    indexDescriptors();
}

void qxBlockMemoryPool::freeBlock(int index, int* mergedIndex, unsigned int* precedingFreeLength)
{
    syncDescriptors();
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
    while (index + 1 < _descriptors->getCount() && !(descriptors()[index + 1] & kInUse))
    {
        descriptors()[index] += descriptors()[index + 1];
        removeDescriptor(index + 1);
    }
    if (mergedIndex)
        *mergedIndex = index;
    if (precedingFreeLength)
        *precedingFreeLength = preceding;
    indexDescriptors();
}

bool qxBlockMemoryPool::sanityCheck() const
{
    syncDescriptors();
    unsigned long long total = 0;
    for (int i = 0; i < getDescriptorCount(); ++i)
    {
        total += descriptors()[i] & kLengthMask;
        if (i > 0 && !(descriptors()[i] & kInUse) && !(descriptors()[i - 1] & kInUse))
            return false;
    }
    return total == _size;
}

void qxBlockMemoryPool::userDestruct()
{
    delete _pieces;
    _pieces = nullptr;
    qxMemoryPool::userDestruct();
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
    indexDescriptors();
    _isActive = true;
}

void qxBlockMemoryPool::deactivate()
{
    if (_descriptors)
        _descriptors->resizeAndSetCount(0, (int)sizeof(qxMemoryDescriptor));
    if (_pieces)
        indexDescriptors();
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
    if (!_pieces)
        return 0;
    for (const auto& piece : _pieces->free)
        sum += piece.second;
    return sum;
}

unsigned long long qxBlockMemoryPool::getTotalAllocatedSize()
{
    unsigned long long sum = 0;
    if (!_pieces)
        return 0;
    for (const auto& piece : _pieces->used)
        sum += piece.second;
    return sum;
}

unsigned long long qxBlockMemoryPool::getTotalAllocatedSizeWithOverhead()
{
    unsigned long long sum = 0;
    if (!_pieces)
        return 0;
    for (const auto& piece : _pieces->used)
        sum += piece.second + 4;
    return sum;
}

unsigned long long qxBlockMemoryPool::getLargestAvailableAllocationSize()
{
    unsigned int largest = 0;
    if (!_pieces)
        return 0;
    for (const auto& piece : _pieces->free)
        largest = std::max(largest, piece.second);
    return largest;
}

unsigned int qxBlockMemoryPool::getMemorySize(const void* block)
{
    const long long offset = offsetOf(block);
    if (offset < 0 || !_pieces)
        return 0;
    if (auto used = _pieces->used.find((unsigned int)offset); used != _pieces->used.end())
        return used->second;
    auto piece = _pieces->free.find((unsigned int)offset);
    return piece == _pieces->free.end() ? 0 : piece->second;
}

bool qxBlockMemoryPool::contains(const void* block)
{
    const long long offset = offsetOf(block);
    return offset >= 0 && _pieces &&
           (_pieces->used.count((unsigned int)offset) || _pieces->free.count((unsigned int)offset));
}

// ---- Allocation

qxMemory* qxBlockMemoryPool::reallocAligned(void* block, unsigned int size, unsigned short alignment)
{
    unsigned int a = alignment > _defaultAlignment ? alignment : _defaultAlignment;
    if (a == 0)
        a = 1;
    if (!_pieces)
        return nullptr;
    unsigned int oldSize = 0;
    unsigned int mergedOffset = 0, mergedLength = 0;
    unsigned int precedingFree = 0;
    if (block)
    {
        if (!contains(block))
            return nullptr;
        oldSize = getMemorySize(block);
        freeAt((unsigned int)offsetOf(block), &mergedOffset, &mergedLength, &precedingFree);
    }
    if (size == 0)
        return nullptr;
    if (size > kLengthMask)
    {
        if (block)
            allocateAt(mergedOffset, mergedLength, oldSize, precedingFree);
        return nullptr;
    }

    // Scores are computed in signed 32-bit arithmetic with wrap-around, as squares of piece sizes.
    auto square = [](unsigned int v) { return v * v; };
    int32_t best = 0x7FFFFFFF;
    unsigned int winner = 0, winnerLength = 0;
    bool bFound = false;
    unsigned int winnerGap = 0;
    for (const auto& [offset, d] : _pieces->free)
    {
        const char* p = _block + offset;
        unsigned int lead = (unsigned int)((a - reinterpret_cast<uintptr_t>(p) % a) % a);
        if (d < size + lead)
            continue;
        unsigned int after = d - size - lead;
        int32_t atStart = (int32_t)(square(d) - square(lead) - square(after));
        if (atStart < best)
        {
            best = atStart;
            winner = offset;
            winnerLength = d;
            winnerGap = lead;
            bFound = true;
        }
        unsigned int endAfter = (d - lead - size) % a;
        unsigned int endBefore = d - size - endAfter;
        int32_t atEnd = (int32_t)(square(d) - square(endAfter) - square(endBefore));
        if (atEnd < best)
        {
            best = atEnd;
            winner = offset;
            winnerLength = d;
            winnerGap = endBefore;
            bFound = true;
        }
    }
    if (!bFound)
    {
        if (block)
            allocateAt(mergedOffset, mergedLength, oldSize, precedingFree);
        return nullptr;
    }
    char* result = _block + winner + winnerGap;
    allocateAt(winner, winnerLength, size, winnerGap);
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
    const long long offset = block ? offsetOf(block) : -1;
    if (offset < 0 || !_pieces || !_pieces->used.count((unsigned int)offset))
        return;
    unsigned int mergedOffset, mergedLength, precedingFree;
    freeAt((unsigned int)offset, &mergedOffset, &mergedLength, &precedingFree);
}

} // namespace Qon::Core
