/*
 * Stores vertex indices of 16 or 32 bits, and the 32-bit lengths of strips and fans, in byte
 * blocks accessed with memcpy, so no alignment is assumed. Element access is bounded by _count,
 * which postFileRead cuts to what the block holds and configure sets once the block is resized.
 * configure, setIndex and lock take a new revision number, by which a holder of copied indices
 * sees that its copy is old.
 */
#include "engine/gfx/qxIndexArray.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxGfxMemory.h"
#include "engine/gfx/qxGfxRegister.h"

namespace Qon::Gfx
{

QX_IMPLEMENT_GFX_CLASS(qxIndexArray, Core::qxObject, &qxIndexArray::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_GFX_CLASS(qxPrimLengthArray, Core::qxObject, &qxPrimLengthArray::dazRegisterInitialize, nullptr,
                       nullptr)

void qxIndexArray::dazRegisterInitialize()
{
    using namespace Core;
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxIndexArray, _count, qxUnsignedIntMetaField),
        QX_FIELD(qxIndexArray, _flags, qxUnsignedIntMetaField),
        QX_FIELD(qxIndexArray, _width, qxIntMetaField),
        QX_FIELD(qxIndexArray, _data, qxMemoryRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxGfxDeclareByteBlock(declared.field(3));
    declared.complete();
}

void qxPrimLengthArray::dazRegisterInitialize()
{
    using namespace Core;
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxPrimLengthArray, _count, qxUnsignedIntMetaField),
        QX_FIELD(qxPrimLengthArray, _flags, qxUnsignedIntMetaField),
        QX_FIELD(qxPrimLengthArray, _data, qxMemoryRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxGfxDeclareByteBlock(declared.field(2));
    declared.complete();
}

// ---- Indices

namespace
{
// The number of elements of `size` bytes the object's block holds.
unsigned int heldElements(const Core::qxObject* object, Core::qxMetaField* field, unsigned int size)
{
    const Core::qxMemory* block = static_cast<Core::qxMemoryRefMetaField*>(field)->get(object);
    // A partial element at the end does not count: 10 bytes hold two elements of 4. No block gives
    // 0.
    return block && size ? block->getSize() / size : 0;
}
} // namespace

void qxIndexArray::postFileRead()
{
    // The base class goes first; the fields are then checked before other methods rely on _count.
    Core::qxObject::postFileRead();
    const unsigned int held =
        _width == k16Bit || _width == k32Bit ? heldElements(this, k_data, (unsigned int)getIndexSize()) : 0;
    if (_count > held)
        _count = held;
}

void qxPrimLengthArray::postFileRead()
{
    Core::qxObject::postFileRead();
    const unsigned int held = heldElements(this, k_data, 4);
    if (_count > held)
        _count = held;
}

void qxIndexArray::edited()
{
    // Taken from one count for all arrays: an array made where a freed one was never looks unchanged.
    static std::atomic<unsigned long long> edits{0};
    // The atomic increment hands out different numbers even when arrays are edited on different
    // threads.
    _revision = ++edits;
}

int qxIndexArray::configure(unsigned int count, unsigned int flags, int width, qxVisualContext*)
{
    // Taken before the checks, so a refused call counts as an edit too; the cost is at most one
    // more copy for a cache.
    edited();
    if (width != k16Bit && width != k32Bit)
        return 0;
    const unsigned long long size = width == k32Bit ? 4 : 2;
    // Values survive only at the same width, as two 16-bit indices would otherwise read as one
    // 32-bit index. Growing 100 indices of 16 bits to 150 keeps 200 bytes of the new 300.
    const unsigned long long oldBytes = width == _width ? (unsigned long long)_count * size : 0;
    if (!qxGfxResizeBlock(this, k_data, oldBytes, (unsigned long long)count * size))
        return 0;
    _count = count;
    _flags = flags;
    _width = width;
    return 1;
}

const unsigned char* qxIndexArray::getData() const
{
    return qxGfxBlock(this, k_data);
}

void qxIndexArray::setIndex(unsigned int i, unsigned int value)
{
    edited();
    unsigned char* data = qxGfxBlock(this, k_data);
    if (!data || i >= _count)
        return;
    if (_width == k32Bit)
        std::memcpy(data + 4 * (size_t)i, &value, 4);
    else
    {
        // A 16-bit array keeps the low half of the value: 65537 is stored as 1.
        unsigned short v = (unsigned short)value;
        std::memcpy(data + 2 * (size_t)i, &v, 2);
    }
}

unsigned int qxIndexArray::getIndex(unsigned int i) const
{
    const unsigned char* data = getData();
    // Answers 0 outside the array, which is also a valid index, so callers that must tell the two
    // apart check getCount.
    if (!data || i >= _count)
        return 0;
    if (_width == k32Bit)
    {
        unsigned int v;
        std::memcpy(&v, data + 4 * (size_t)i, 4);
        return v;
    }
    unsigned short v;
    std::memcpy(&v, data + 2 * (size_t)i, 2);
    return v;
}

namespace
{
// The largest of n indices of type T from data, which may be unaligned; -1 when n is 0.
template <typename T> long long largestIndex(const unsigned char* data, size_t n)
{
    if (n == 0)
        return -1;
    T most = 0;
    for (size_t i = 0; i < n; ++i)
    {
        T v;
        std::memcpy(&v, data + i * sizeof(T), sizeof(T));
        most = std::max(most, v);
    }
    return (long long)most;
}
} // namespace

// Every draw from indices asks this of the whole range, each frame: the block is found once and its
// indices scanned in place rather than looked up one by one.
long long qxIndexArray::getMaxIndex(unsigned int first, unsigned int count) const
{
    const unsigned char* data = getData();
    if (!data || first >= _count)
        return -1;
    // Clips the range to the array: with 10 indices, first 8 and count 5 leave 2.
    const size_t n = std::min<unsigned long long>(count, (unsigned long long)_count - first);
    if (_width == k32Bit)
        return largestIndex<unsigned int>(data + 4 * (size_t)first, n);
    return largestIndex<unsigned short>(data + 2 * (size_t)first, n);
}

qxResult qxIndexArray::lock(qxComponentEditInfo* info)
{
    // The number changes when access is given, since writes through the pointer are not seen here.
    // A copy taken before the last write would look current, so finish writing before drawing.
    edited();
    unsigned char* data = qxGfxBlock(this, k_data);
    if (!info || !data || info->_first >= _count)
        return Qon::kFailure;
    const unsigned int left = _count - info->_first;
    // The caller reads the count actually granted from here: with 10 indices and _first 4, a count
    // of 0 or of 20 becomes 6.
    if (info->_count == 0 || info->_count > left)
        info->_count = left;
    info->_stride = (unsigned int)getIndexSize();
    info->_data = data + (size_t)info->_first * info->_stride;
    return Qon::kSuccess;
}

void qxIndexArray::unlock(qxComponentEditInfo* info, int)
{
    if (info)
        info->_data = nullptr;
}

// ---- Primitive lengths

int qxPrimLengthArray::configure(unsigned int count, unsigned int bits, unsigned int flags)
{
    if (bits != 32)
        return 0;
    // The products are 64-bit, so a large count is not wrapped to a small size.
    if (!qxGfxResizeBlock(this, k_data, (unsigned long long)_count * 4, (unsigned long long)count * 4))
        return 0;
    _count = count;
    _flags = flags;
    return 1;
}

void qxPrimLengthArray::setPrimitiveLength(unsigned int i, unsigned int length)
{
    unsigned char* data = qxGfxBlock(this, k_data);
    if (data && i < _count)
        std::memcpy(data + 4 * (size_t)i, &length, 4);
}

unsigned int qxPrimLengthArray::getPrimitiveLength(unsigned int i) const
{
    const unsigned char* data = qxGfxBlock(this, k_data);
    unsigned int length = 0;
    if (data && i < _count)
        std::memcpy(&length, data + 4 * (size_t)i, 4);
    return length;
}

unsigned long long qxPrimLengthArray::sumLengths(unsigned int first, unsigned int count) const
{
    unsigned long long sum = 0;
    // The counter is 64-bit, so a range whose end passes 4294967295 stops at _count and does not
    // wrap to the start.
    for (unsigned long long i = first; i < (unsigned long long)first + count && i < _count; ++i)
        sum += getPrimitiveLength((unsigned int)i);
    return sum;
}

} // namespace Qon::Gfx
