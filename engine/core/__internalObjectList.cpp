/*
 * Implements a growable array of raw object pointers in one memory block. Slots below _count are
 * the entries; the capacity is not stored but worked out from the size of the block. Adding or
 * setting an entry goes through fit, which may replace the block, so a pointer into _data must not
 * be kept across such calls. Removal closes the gap and keeps the order.
 */
#include "engine/core/__internalObjectList.h"

#include <cstring>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

QX_IMPLEMENT_BOOTSTRAP_CLASS(__internalObjectList, qxObject, &__internalObjectList::dazRegisterInitialize,
                             nullptr, nullptr)

__internalObjectList::__internalObjectList(qxMetaObject* meta, bool) : qxObject(meta, true)
{
    _data = reinterpret_cast<qxObject**>(calloc(4, sizeof(qxObject*)));
    _count = 0;
}

qxObject* __internalObjectList::instanceFunction(qxMemoryPool* pool)
{
    if (!pool)
        pool = qxMemoryPool::_CurrentMemoryPool;
    if (_Meta && _Meta->hasInternals())
    {
        // With internals, _runTimeSize bytes come first and the list is built behind them, so the
        // returned pointer is not the start of the block.
        char* block = reinterpret_cast<char*>(
            pool->malloc((unsigned int)(_Meta->_runTimeSize + sizeof(__internalObjectList))));
        return block ? constructInPlace(block + _Meta->_runTimeSize, _Meta) : nullptr;
    }
    void* memory = allocateInstanceMemory(sizeof(__internalObjectList), 0, pool);
    return memory ? ::new (memory) __internalObjectList(_Meta, true) : nullptr;
}

void __internalObjectList::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(__internalObjectList, _data, qxMemoryRefMetaField),
        QX_FIELD(__internalObjectList, _count, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxMemoryRefMetaField* data = declared.as<qxMemoryRefMetaField>(0);
    data->_memSize = 12 * (int)sizeof(qxObject*);
    data->_construct = data->_destruct = true;
    data->_memType = qxObjectRefMetaField::_MetaField;
    data->_releaseOnCopy = data->_releaseOnReset = true;
    data->_refCounted = false;
    declared.complete();
}

int __internalObjectList::getCapacity() const
{
    return _data ? (int)(reinterpret_cast<qxMemory*>(_data)->getSize() / sizeof(qxObject*)) : 0;
}

void __internalObjectList::userRelease()
{
    if (_Meta && _Meta->hasInternals())
        return;
    free(_data);
    _data = nullptr;
}

void __internalObjectList::clean()
{
    int capacity = getCapacity();
    for (int i = _count; i < capacity; ++i)
        _data[i] = nullptr;
}

void __internalObjectList::expandToIndex(int index)
{
    int capacity = getCapacity();
    if (index < capacity)
        return;
    int grown = capacity ? capacity : 4;
    // Doubles up to 512, then adds 512 at a time: from capacity 4, index 4 gives 8 and index 600
    // gives 1024.
    while (grown <= index)
        grown = grown <= 511 ? grown * 2 : grown + 512;
    qxMemory* block = realloc(_data, (unsigned int)(grown * sizeof(qxObject*)));
    if (!block)
        return;
    _data = reinterpret_cast<qxObject**>(block);
    // Read back from the new block, so that every slot it reports beyond the old capacity is
    // nulled.
    int now = getCapacity();
    for (int i = capacity; i < now; ++i)
        _data[i] = nullptr;
}

void __internalObjectList::fit(int index)
{
    if (getCapacity() <= index)
        expandToIndex(index);
}

int __internalObjectList::append(qxObject* object)
{
    fit(_count);
    _data[_count] = object;
    return _count++;
}

void __internalObjectList::insert(int position, qxObject* object)
{
    // The extra slot must exist before the memmove shifts the tail up into it. Position runs from
    // 0 to _count; at _count nothing moves and the result is an append.
    fit(_count);
    std::memmove(_data + position + 1, _data + position, (size_t)(_count - position) * sizeof(qxObject*));
    _data[position] = object;
    ++_count;
}

// Leaves _count alone: an entry stored at or beyond it is not seen by find or releaseAll until the
// count is raised.
void __internalObjectList::set(int index, qxObject* object)
{
    fit(index);
    _data[index] = object;
}

int __internalObjectList::remove(int index)
{
    if (index < 0 || index >= _count)
        return -1;
    // With 4 entries, removing index 1 moves 2 pointers down. The old last slot keeps its pointer
    // until it is overwritten or clean nulls it.
    std::memmove(_data + index, _data + index + 1, (size_t)(_count - index - 1) * sizeof(qxObject*));
    --_count;
    return index;
}

// Searches from the end, so the last duplicate goes: in A, B, A it removes index 2, whereas
// findAndRemove removes index 0.
int __internalObjectList::remove(qxObject* object)
{
    for (int i = _count - 1; i >= 0; --i)
        if (_data[i] == object)
            return remove(i);
    return -1;
}

int __internalObjectList::findAndRemove(qxObject* object)
{
    int i = find(object);
    return i < 0 ? -1 : remove(i);
}

int __internalObjectList::find(const qxObject* object) const
{
    for (int i = 0; i < _count; ++i)
        if (_data[i] == object)
            return i;
    return -1;
}

// Entries and _count stay as they were. Not for lists filled through appendFunction, whose entries
// are functions, not objects.
void __internalObjectList::releaseAll(int from)
{
    for (int i = from; i < _count; ++i)
        if (_data[i])
            _data[i]->release();
}

qxObject* __internalObjectList::searchMetas(qxStringMetaField* field, const char* text) const
{
    for (int i = 0; i < _count; ++i)
    {
        const char* value = reinterpret_cast<qxStringRef*>(field->fieldAddress(_data[i]))->c_str();
        if (value && text && std::strcmp(value, text) == 0)
            return _data[i];
    }
    return nullptr;
}

qxObject* __internalObjectList::searchMetas(qxUnsignedIntMetaField* field, const char* text) const
{
    for (int i = 0; i < _count; ++i)
    {
        const char* value;
        // The bytes of the field are taken as a pointer to text, not as a number.
        std::memcpy(&value, field->fieldAddress(_data[i]), sizeof value);
        if (value && text && std::strcmp(value, text) == 0)
            return _data[i];
    }
    return nullptr;
}

} // namespace Qon::Core
