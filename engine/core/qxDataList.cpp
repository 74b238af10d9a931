#include "engine/core/qxDataList.h"

#include <cstring>

#include "engine/core/qxCompoundMetaField.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

namespace
{
// Position of _data among qxDataList's fields; every list class keeps its own _data there.
int dataFieldIndex = -1;
} // namespace

QX_IMPLEMENT_CLASS(qxDataList, qxObject, &qxDataList::dazRegisterInitialize, nullptr, nullptr)

void qxDataList::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxDataList, _count, qxIntMetaField),
        QX_FIELD(qxDataList, _capacity, qxIntMetaField),
        QX_FIELD(qxDataList, _data, qxMemoryRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxMemoryRefMetaField* data = declared.as<qxMemoryRefMetaField>(2);
    data->_memType = qxUnsignedCharMetaField::_MetaField;
    data->_destruct = true;
    data->_releaseOnCopy = true;
    data->_releaseOnReset = true;
    declared.complete();
    dataFieldIndex = declared.first() + 2;
}

qxMemoryRefMetaField* qxDataList::redeclareData(qxMetaObject* meta, qxMetaField** handle,
                                                qxMetaField* elementType, bool refCounted)
{
    if (dataFieldIndex < 0 || dataFieldIndex >= meta->getMetaFieldCount())
        return nullptr;
    auto* inherited = static_cast<qxMemoryRefMetaField*>(meta->getIndexedMetaField(dataFieldIndex));
    qxMemoryRefMetaField* field = qxMemoryRefMetaField::_instantiateFromPool(DazCore->_metaObjectMemoryPool);
    if (!field)
        return nullptr;
    field->_persistent = inherited->_persistent;
    field->_construct = inherited->_construct;
    field->_destruct = inherited->_destruct;
    field->_releaseOnCopy = inherited->_releaseOnCopy;
    field->_releaseOnReset = inherited->_releaseOnReset;
    field->_refCounted = refCounted;
    field->_memType = elementType;
    field->_memSize = 0;
    field->setBasicProperties("_data", handle, inherited->_offset, meta);
    meta->validateAndSetMetaField(dataFieldIndex, field);
    return field;
}

int qxDataList::getElementSize() const
{
    return -1;
}

void qxDataList::userDeallocateFields()
{
    qxObject::userDeallocateFields();
    _count = 0;
    _capacity = 0;
}

int qxDataList::growCapacity(int capacity, int required)
{
    if (capacity < _InitialCapacity)
        capacity = _InitialCapacity;
    while (capacity < required)
        capacity = capacity < _MaxDoubleCapacity ? capacity * 2 : capacity + _MaxDoubleCapacity;
    return capacity;
}

qxDataList* qxDataList::setCapacity(int capacity, int elementSize)
{
    if (capacity <= 0)
    {
        qxMemory::qxFree(_data);
        _data = nullptr;
        _capacity = 0;
        return this;
    }
    auto* field = static_cast<qxMemoryRefMetaField*>(_meta->getIndexedMetaField(dataFieldIndex));
    unsigned long long bytes = (unsigned long long)capacity * (unsigned)elementSize;
    unsigned int typeSize = (unsigned)field->elementSize();
    qxMemory* old = _data;
    // On failure the field keeps the old buffer, and the list its count and capacity.
    if (bytes > 0xFFFFFFFFull ||
        field->allocateFieldMemory(this, (unsigned)(bytes / typeSize), getMemoryPool()) != Qon::kSuccess)
        return this;
    if (old)
    {
        int kept = _capacity < capacity ? _capacity : capacity;
        std::memcpy(_data, old, (size_t)kept * (size_t)elementSize);
        qxMemory::qxFree(old);
    }
    _capacity = capacity;
    return this;
}

bool qxDataList::reserve(int required, int elementSize)
{
    if (required <= _capacity)
        return true;
    setCapacity(growCapacity(_capacity, required), elementSize);
    return required <= _capacity;
}

qxDataList* qxDataList::resizeAndSetCount(int count, int elementSize)
{
    int capacity = _capacity;
    if (capacity < count)
        capacity = growCapacity(capacity, count);
    // The buffer is always replaced, also when it was large enough.
    setCapacity(capacity, elementSize);
    if (count <= _capacity)
        _count = count;
    return this;
}

int qxDataList::resizeAndSetCount4For1(int value)
{
    int capacity = _capacity < _count + 1 ? growCapacity(_capacity, _count + 1) : _capacity;
    setCapacity(capacity, 4);
    if (_count + 1 > _capacity)
        return value;
    std::memcpy(elementAt(_count, 4), &value, 4);
    ++_count;
    return value;
}

void qxDataList::place(int index, int n, const void* source, int elementSize)
{
    if (n <= 0)
        return;
    size_t bytes = (size_t)n * (size_t)elementSize;
    const char* begin = reinterpret_cast<const char*>(_data);
    const char* from = static_cast<const char*>(source);
    qxMemory* copy = nullptr;
    if (begin && from >= begin && from < begin + (size_t)_capacity * (size_t)elementSize)
    {
        copy = qxMemory::qxMalloc((unsigned)bytes, getMemoryPool());
        if (!copy)
            return;
        std::memcpy(copy, source, bytes);
        from = reinterpret_cast<const char*>(copy);
    }
    if (reserve(_count + n, elementSize))
    {
        int oldCount = _count;
        _count += n;
        if (index != oldCount)
            std::memmove(elementAt(index + n, elementSize), elementAt(index, elementSize),
                         (size_t)(oldCount - index) * (size_t)elementSize);
        std::memcpy(elementAt(index, elementSize), from, bytes);
    }
    qxMemory::qxFree(copy);
}

void qxDataList::append(int n, const void* source, int elementSize)
{
    place(_count, n, source, elementSize);
}

void qxDataList::insert(int index, int n, const void* source, int elementSize)
{
    place(index, n, source, elementSize);
}

int qxDataList::remove(int index, int elementSize)
{
    if (index < _count - 1)
        std::memmove(elementAt(index, elementSize), elementAt(index + 1, elementSize),
                     (size_t)(_count - 1 - index) * (size_t)elementSize);
    return --_count;
}

qxDataList* qxDataList::remove(int index, int n, int elementSize)
{
    if (n <= 0)
        return this;
    int following = _count - index - n;
    if (following > 0)
        std::memmove(elementAt(index, elementSize), elementAt(index + n, elementSize),
                     (size_t)following * (size_t)elementSize);
    _count -= n;
    return this;
}

int qxDataList::find(const void* key, qxListComparator compare, int start, int elementSize) const
{
    int count = _count;
    for (int i = start; i < count; ++i)
        if (compare(elementAt(i, elementSize), key) == 0)
            return i;
    return -1;
}

int qxDataList::sortedFind(const void* key, qxListComparator compare, int elementSize) const
{
    return qxListSortedFind(_count, [&](int i) { return compare(elementAt(i, elementSize), key); });
}

int qxDataList::binaryInsert(const void* key, qxListComparator compare, int elementSize) const
{
    return qxListBinaryInsert(_count, [&](int i) { return compare(elementAt(i, elementSize), key); });
}

int qxDataList::findFirstUnsorted(qxListComparator compare, int elementSize) const
{
    for (int i = 1; i < _count; ++i)
        if (compare(elementAt(i, elementSize), elementAt(i - 1, elementSize)) < 0)
            return i;
    return -1;
}

void qxDataList::bubbleSort(qxListComparator compare, int elementSize)
{
    if (_count < 2)
        return;
    qxMemory* swap = qxMemory::qxMalloc((unsigned)elementSize, getMemoryPool());
    if (!swap)
        return;
    int start = 1;
    while (start != 0)
    {
        int from = start;
        start = 0;
        for (int i = from; i < _count; ++i)
        {
            void* a = elementAt(i - 1, elementSize);
            void* b = elementAt(i, elementSize);
            if (compare(a, b) <= 0)
                continue;
            std::memcpy(swap, a, (size_t)elementSize);
            std::memcpy(a, b, (size_t)elementSize);
            std::memcpy(b, swap, (size_t)elementSize);
            if (start == 0)
                start = i == 1 ? 1 : i - 1;
        }
    }
    qxMemory::qxFree(swap);
}

// ---- The registered typed value lists.

namespace
{
// The generic field of an element kind, registering the kind on first use.
template <class Kind> qxMetaField* elementType()
{
    if (!Kind::_MetaField)
        Kind::getClassTypeSafe();
    if (!Kind::_MetaField)
        Kind::dazRegisterMetaValidate();
    return Kind::_MetaField;
}
} // namespace

#define QX_IMPLEMENT_DATA_LIST(Name, ElementField)                                                           \
    QX_IMPLEMENT_CLASS(Name, qxDataList, &Name::dazRegisterInitialize, nullptr, nullptr)                     \
    void Name::dazRegisterInitialize()                                                                       \
    {                                                                                                        \
        redeclareData(_Meta, &Name::k_data, elementType<ElementField>(), true);                              \
    }

QX_IMPLEMENT_DATA_LIST(qxBoolList, qxBoolMetaField)
QX_IMPLEMENT_DATA_LIST(qxCharList, qxCharMetaField)
QX_IMPLEMENT_DATA_LIST(qxUnsignedCharList, qxUnsignedCharMetaField)
QX_IMPLEMENT_DATA_LIST(qxShortList, qxShortMetaField)
QX_IMPLEMENT_DATA_LIST(qxUnsignedShortList, qxUnsignedShortMetaField)
QX_IMPLEMENT_DATA_LIST(qxIntList, qxIntMetaField)
QX_IMPLEMENT_DATA_LIST(qxUnsignedIntList, qxUnsignedIntMetaField)
QX_IMPLEMENT_DATA_LIST(qxLongList, qxLongMetaField)
QX_IMPLEMENT_DATA_LIST(qxUnsignedLongList, qxUnsignedLongMetaField)
QX_IMPLEMENT_DATA_LIST(qxFloatList, qxFloatMetaField)
QX_IMPLEMENT_DATA_LIST(qxDoubleList, qxDoubleMetaField)
QX_IMPLEMENT_DATA_LIST(qxPointerList, qxRawRefMetaField)
QX_IMPLEMENT_DATA_LIST(qxMemoryDescriptorList, qxMemoryDescriptorMetaField)
QX_IMPLEMENT_DATA_LIST(qxDependencyList, qxDependencyMetaField)

} // namespace Qon::Core
