// An object's record in a binary scene file: its size, writing, and reading in both record forms.

#include <cstdint>
#include <cstring>

#include "engine/core/qxDirectory.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaField.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxObject.h"
#include "engine/core/qxObjectList.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

namespace
{

// Reverses the four bytes: 0x11223344 becomes 0x44332211. A second pass restores the word, so
// reading and writing can share it.
uint32_t swapWord(uint32_t w)
{
    return (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
}

void swapWords(void* memory, int count)
{
    char* p = static_cast<char*>(memory);
    for (int i = 0; i < count; ++i, p += 4)
    {
        // Going through a local word with memcpy lets the buffer have any alignment.
        uint32_t w;
        std::memcpy(&w, p, 4);
        w = swapWord(w);
        std::memcpy(p, &w, 4);
    }
}

// The index counts words, so word 2 starts at byte 8. Only the local copy is swapped; the record
// stays unchanged.
int32_t wordAt(const void* record, int i, bool swap)
{
    uint32_t w;
    std::memcpy(&w, static_cast<const char*>(record) + 4 * i, 4);
    return (int32_t)(swap ? swapWord(w) : w);
}

// Sizing, writing and both readers start here, past the fields of qxObject itself. A loop starting
// elsewhere would pair values with the wrong fields.
int firstStoredField()
{
    return qxObject::_Meta ? qxObject::_Meta->getMetaFieldCount() : 0;
}

bool isStored(const qxMetaField* field)
{
    return field->_persistent && !field->_isRunTime;
}

// A field the file holds no value for gets its default; a reference field that constructs its
// object keeps the object that construction made.
void defaultField(qxObject* object, qxMetaField* field)
{
    field->construct(object);
    // The cast stands last because the type test before it is what makes it valid. An unregistered
    // qxRefMetaField class counts as not constructing.
    bool constructs = qxRefMetaField::_Meta && field->_meta &&
                      field->_meta->isOfType(qxRefMetaField::_Meta) &&
                      static_cast<qxRefMetaField*>(field)->_construct;
    if (!constructs)
        field->reset(object);
}

// A file may hold any byte where a bool belongs: only 0 and 1 are bools.
void normaliseBools(qxObject* object, qxMetaField* field)
{
    if (!field->_meta ||
        !((qxBoolMetaField::_Meta && field->_meta->isOfType(qxBoolMetaField::_Meta)) ||
          (qxBoolArrayMetaField::_Meta && field->_meta->isOfType(qxBoolArrayMetaField::_Meta))))
        return;
    // Access goes through unsigned char because reading a bool that holds another value is
    // undefined. A stored 0x40 becomes 1.
    unsigned char* bytes = static_cast<unsigned char*>(field->fieldAddress(object));
    for (int i = 0; i < field->_size; ++i)
        bytes[i] = bytes[i] != 0;
}

} // namespace

// The proxy function may decline by returning null, and the object's own class is then used.
qxMetaObject* qxObject::getWriteClass() const
{
    if (_meta && _meta->_writeProxy)
        if (qxMetaObject* proxy = _meta->_writeProxy())
            return proxy;
    return _meta;
}

int qxObject::getIoSize() const
{
    qxMetaObject* meta = getWriteClass();
    if (!meta || !meta->_persistent)
        return 0;
    // The two head words, class position and size, are part of the total, so an object without
    // further fields still takes 8 bytes.
    int size = 8;
    for (int i = firstStoredField(); i < meta->getMetaFieldCount(); ++i)
        size += meta->getIndexedMetaField(i)->getIoSize(this);
    return size;
}

int qxObject::writeToMemory(void* buffer, qxDirectory* directory, qxMetaObjectList* classes, bool swap)
{
    if (!_meta || !_meta->_persistent)
        return 0;
    // Has to precede getIoSize, since it may change the contents being measured.
    preWrite();
    qxMetaObject* meta = getWriteClass();
    // Without a class list the position is 0. Otherwise it is the number by which readFromMemory
    // looks up the stored field indices.
    int position = classes ? qxMetaObject::appendUniqueMetaObjectToListWithParents(classes, meta) : 0;
    int size = getIoSize();
    int32_t head[2] = {position, size};
    std::memcpy(buffer, head, 8);
    if (swap)
        swapWords(buffer, 2);
    char* place = static_cast<char*>(buffer) + 8;
    for (int i = firstStoredField(); i < meta->getMetaFieldCount(); ++i)
    {
        qxMetaField* field = meta->getIndexedMetaField(i);
        if (isStored(field))
            place += field->writeToMemory(this, place, directory, swap);
    }
    return size;
}

int qxObject::readFromMemory(const void* record, qxDirectory* directory, qxMetaObjectList*, bool swap)
{
    if (!_meta || !_meta->_persistent)
        return 0;
    int classIndex = wordAt(record, 0, swap);
    // The size comes from the record itself and is returned whatever number of bytes the fields
    // consume.
    int result = wordAt(record, 1, swap);
    int count = _meta->getMetaFieldCount();
    qxShortList* stored = nullptr;
    if (directory && directory->_metaFieldPerObjectIndices && classIndex >= 0 &&
        classIndex < directory->_metaFieldPerObjectIndices->getCount())
        stored = directory->_metaFieldPerObjectIndices->get(classIndex);
    int k = 0;
    // Walks the ascending indices of stored fields beside the class's own. With fields 4 to 8 and
    // stored indices 5 and 7, fields 5 and 7 are read and 4, 6 and 8 get defaults. Without a
    // stored list next equals count, and every field is defaulted.
    int next = (stored && stored->getCount() > 0) ? stored->get(0) : count;
    const char* place = static_cast<const char*>(record) + 8;
    for (int i = firstStoredField(); i < count; ++i)
    {
        qxMetaField* field = _meta->getIndexedMetaField(i);
        if (i < next)
        {
            defaultField(this, field);
            continue;
        }
        place += field->readFromMemory(this, place, directory, swap);
        normaliseBools(this, field);
        ++k;
        next = (stored && k < stored->getCount()) ? stored->get(k) : count;
    }
    postRead();
    return result;
}

int qxObject::readFromMemoryVersion3(const void* record, qxDirectory* directory, qxMetaObjectList*, bool swap)
{
    if (!_meta || !_meta->_persistent)
        return 0;
    int result = wordAt(record, 1, swap);
    int storedCount = wordAt(record, 2, swap);
    int runTime = 0;
    int consumed = 0;
    const char* place = static_cast<const char*>(record) + 12;
    for (int i = firstStoredField(); i < _meta->getMetaFieldCount(); ++i)
    {
        qxMetaField* field = _meta->getIndexedMetaField(i);
        if (field->_isRunTime)
        {
            ++runTime;
            defaultField(this, field);
            continue;
        }
        // Once all stored values are consumed there is no further field number to peek at, so this
        // test must come before the copy below.
        if (consumed >= storedCount)
        {
            defaultField(this, field);
            continue;
        }
        uint16_t half;
        std::memcpy(&half, place, 2);
        if (swap)
            half = (uint16_t)((half >> 8) | (half << 8));
        int number = (int16_t)half;
        // Stored numbers leave out run-time fields. If field 5 is run-time, number 5 means index
        // 6, because 5 + 1 is 6; fields before it get defaults.
        if (i < number + runTime)
        {
            defaultField(this, field);
            continue;
        }
        ++consumed;
        // The peek did not advance place, so the field's own reader starts at its number.
        place += field->readFromMemoryVersion3(this, place, directory, swap);
        normaliseBools(this, field);
    }
    postRead();
    return result;
}

void qxObject::constructDerivedFromFile(qxMetaObject* meta)
{
    if (meta->_constructFunction)
        meta->_constructFunction(this);
    _meta = meta;
    // Sets the low 24 bits to a count of one and keeps the top byte.
    _refCount = (_refCount & 0xFF000000u) | 1u;
    qxMemoryPool* holder = qxMemoryPool::getContainingMemoryPool(this);
    setMemoryPoolIndex(holder ? qxMemoryPool::getMemoryPoolIndex(holder) : 0);
    commission();
}

void qxObject::finishConstructDerivedFromFile(qxMetaObject* storedClass)
{
    if (storedClass && storedClass->_abstractProxy)
        makeConcrete(storedClass);
    userAllocateFields(false);
    userResetFields(false);
    userInstantiate(true);
    // Runs after makeConcrete, so the instance is counted under the class _meta names by then.
    ++_meta->_instanceCount;
    _meta->appendInstance(this);
}

} // namespace Qon::Core
